// Icons of the Material icon font, drawn by ligature name ("push_pin"), optionally rotated.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QIcon;

namespace dorv::platform::ui {

// The icon font's family, loaded on first use from the application's assets or the system's copy.
// Empty when no copy could be loaded (icons then draw nothing).
QString iconFontFamily();

// Keeps the compressed web copies of the icon font (.woff, .woff2, installed beside the .ttf) out
// of the system's font list, so that the toolkit opens the plain face instead of inflating the
// whole font on its first icon. Takes effect when called before the first font is looked up; a
// no-op where the system has no font configuration library. True when the list was narrowed.
bool preferUncompressedIconFont();

// One icon: a name of the font's ligatures, a size in logical pixels, a colour and a rotation.
class Icon {
 public:
  Icon() = default;
  Icon(QString name, int size = 24, QColor colour = Qt::black, double rotationRadians = 0.0);

  const QString& name() const { return name_; }
  int size() const { return size_; }
  QColor colour() const { return colour_; }
  double rotation() const { return rotation_; }
  bool isNull() const { return name_.isEmpty(); }

  Icon withColour(QColor colour) const;
  Icon withSize(int size) const;

  // Draws the icon centred in the rectangle.
  void paint(QPainter& painter, const QRectF& rect) const;
  QPixmap pixmap(qreal devicePixelRatio = 1.0) const;
  QIcon toQIcon() const;

 private:
  QString name_;
  int size_ = 24;
  QColor colour_ = Qt::black;
  double rotation_ = 0.0;
};

// A widget that shows one icon at its size.
class IconView : public QWidget {
  Q_OBJECT
 public:
  explicit IconView(Icon icon = {}, QWidget* parent = nullptr);
  void setIcon(Icon icon);
  const Icon& icon() const { return icon_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Icon icon_;
};

// A round icon button with a tooltip, keyboard focus ring and Enter / Space activation.
class IconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit IconButton(Icon icon, const QString& tooltip = {}, QWidget* parent = nullptr);
  void setIcon(Icon icon);
  const Icon& icon() const { return icon_; }
  void setBoxSize(int size);  // the square tap area; default icon size + 16
  void setFocusRingColour(QColor colour) {
    ring_ = colour;
    update();
  }
  void setHoverColour(QColor colour) {
    hover_ = colour;
    update();
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  Icon icon_;
  int box_ = 0;
  QColor ring_{0x17, 0x69, 0xCC};
  QColor hover_{0, 0, 0, 20};
};

// Paints the keyboard focus ring used by every focusable control of the toolkit.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);

// Whether a key press should activate the focused control (Enter, numpad Enter or Space; no repeats).
bool isActivationKey(const QKeyEvent* event);

}  // namespace dorv::platform::ui
