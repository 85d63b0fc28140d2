// The one QR code view of the application (route sharing, friend codes, competition invites):
// the module matrix of the device layer's encoder drawn with square or round finder eyes and data
// modules, in any colour, on a light tile with its quiet zone, so that scanners read it.
//
//   auto* code = new QrView(link, {.eyes = QrShape::round, .modules = QrShape::round,
//                                  .foreground = accent, .background = Qt::white});
//   code->setCodeSize(220);
#pragma once

#include "platform/device/qr_code.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

class QPainter;

namespace dorv::core {

enum class QrShape { square, round };

struct QrStyle {
  QrShape eyes = QrShape::square;     // the three 7 x 7 finder patterns
  QrShape modules = QrShape::square;  // every other dark module
  QColor foreground = Qt::black;
  // The tile behind the code and its quiet zone; scanners need it lighter than the foreground.
  QColor background = Qt::white;
  int quietModules = 2;     // the light margin around the code, in modules
  double cornerRadius = 0;  // of the tile, in pixels
  bool operator==(const QrStyle&) const = default;
};

// Whether (x, y) is a module of one of the three finder patterns.
bool isFinderModule(int size, int x, int y);

// Draws the tile and the code scaled into the square `box` (the tile fills it).
void paintQr(QPainter& painter, const QRectF& box, const platform::device::QrMatrix& matrix, const QrStyle& style);
// The tile of `pixels` x `pixels` device pixels as an image.
QImage renderQrImage(const platform::device::QrMatrix& matrix, int pixels, const QrStyle& style);

class QrView : public QWidget {
  Q_OBJECT
 public:
  // An empty or too long text shows the bare tile.
  explicit QrView(const QString& data = {}, QrStyle style = {}, QWidget* parent = nullptr);
  void setData(const QString& data);
  const QString& data() const { return data_; }
  void setStyle(const QrStyle& style);
  const QrStyle& style() const { return style_; }
  // The side of the square view in logical pixels.
  void setCodeSize(int pixels);
  const std::optional<platform::device::QrMatrix>& matrix() const { return matrix_; }
  // What the view shows, at `scale` device pixels per logical pixel.
  QImage render(double scale = 1) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString data_;
  QrStyle style_;
  std::optional<platform::device::QrMatrix> matrix_;
  int size_ = 220;
};

}  // namespace dorv::core
