// QR codes: encoding a text to a module matrix and an image, decoding codes found in an image,
// and the camera scanner (which this desktop build does not have).
#pragma once

#include "platform/async/stream.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace dorv::platform::device {

enum class QrErrorCorrection { low, medium, quartile, high };

// The dark (true) and light modules of a code, row by row, without the quiet zone.
struct QrMatrix {
  int size = 0;
  std::vector<bool> modules;
  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x]; }
};

// Encodes the text as UTF-8 bytes in the smallest version that holds it. Throws
// std::invalid_argument for an empty text or one too long for any version.
QrMatrix encodeQr(const QString& text, QrErrorCorrection level = QrErrorCorrection::low);

// Draws the matrix with `modulePixels` per module and a quiet zone of `quietModules` modules.
QImage renderQr(const QrMatrix& matrix, int modulePixels, int quietModules = 4, QColor dark = Qt::black,
                QColor light = Qt::white);

// The texts of every QR code found in the image, in reading order; empty when there is none.
QStringList decodeQr(const QImage& image);

// A camera scanner of QR codes.
class QrScanner {
 public:
  virtual ~QrScanner() = default;
  virtual bool isSupported() const = 0;
  // Starts the camera; throws UnsupportedError without one.
  virtual async::Task<void> start() = 0;
  virtual void stop() = 0;
  // The texts of detected codes (broadcast).
  virtual async::Stream<QString> detections() const = 0;
};

// The desktop build's scanner: no camera plugin, so it reports unsupported and never detects.
class UnsupportedQrScanner final : public QrScanner {
 public:
  bool isSupported() const override { return false; }
  async::Task<void> start() override;
  void stop() override {}
  async::Stream<QString> detections() const override { return {}; }
};

}  // namespace dorv::platform::device
