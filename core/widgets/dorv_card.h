// The standard card, the decorative page background, the text root, and the frosted top bar.
#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorv::platform::ui {
class TextView;
}

namespace dorv::core {

// A rounded card (radius 20) in the card colour with the card shadow and, in the light theme, a
// 1 px outline; a tap action goes through TapGuard unless guarded tap is off.
class DorvCard : public QWidget {
  Q_OBJECT
 public:
  explicit DorvCard(QWidget* child = nullptr, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  void setPadding(QMargins padding);
  void setMargin(QMargins margin);
  void setOnTap(std::function<void()> onTap);
  void setColour(std::optional<QColor> colour) {
    colour_ = colour;
    update();
  }
  void setShadow(bool shadow) {
    shadow_ = shadow;
    update();
  }
  void setGuardedTap(bool guarded) { guarded_ = guarded; }
  static constexpr double kRadius = 20;

  // The rectangle of the card inside its margin.
  QRect cardRect() const;
  bool hasOutline() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void activate();
  bool keyboardFocus_ = false;
  QWidget* child_ = nullptr;
  QMargins padding_;
  QMargins margin_;
  std::function<void()> onTap_;
  std::optional<QColor> colour_;
  bool shadow_ = true;
  bool guarded_ = true;
  bool pressed_ = false;
};

// Fills its area behind the child with the page gradient and a glow at the top-right corner.
class DorvBackground : public QWidget {
  Q_OBJECT
 public:
  explicit DorvBackground(QWidget* child = nullptr, QWidget* parent = nullptr);
  // The background of `context`'s theme over `area` (what paintEvent draws), for a painter on any
  // device: a picture of it is drawn this way, never by grabbing the widget inside its own paint.
  static void paintBackground(QPainter& painter, const QRect& area, const QWidget* context);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A transparent root under its child that gives the subtree the theme's default text colour.
class DorvTextRoot : public QWidget {
  Q_OBJECT
 public:
  explicit DorvTextRoot(QWidget* child = nullptr, QWidget* parent = nullptr);
};

// The fill of the frosted bars: the glass colour at 97 % opacity (no blur behind it).
class FrostedBackdrop : public QWidget {
  Q_OBJECT
 public:
  explicit FrostedBackdrop(QWidget* parent = nullptr);
  static QColor color(const QWidget* context);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The frosted top bar: leading view or an automatic back (or close) button, the title, the actions,
// and an optional bottom view; a 0.5 px hairline along its bottom edge.
class FrostedAppBar : public FrostedBackdrop {
  Q_OBJECT
 public:
  explicit FrostedAppBar(const QString& title = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setTitleWidget(QWidget* title);
  void setActions(const QList<QWidget*>& actions);
  void setLeading(QWidget* leading);
  void setToolbarHeight(int height);
  void setBottom(QWidget* bottom, int preferredHeight);
  void setCloseStyle(bool close);
  // For pages a location can open directly: the back arrow is shown also when there is nothing
  // to go back to, and then goes to `location` (SafeNavigation::popOrGo).
  void setBackFallback(const QString& location);
  // Whether the automatic back button is shown (the page can go back).
  bool showsBackButton() const;
  QSize sizeHint() const override;
  int preferredHeight() const { return toolbarHeight_ + bottomHeight_ + 1; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void rebuildLeading();
  QWidget* toolbar_;
  QWidget* leadingSlot_;
  QWidget* leading_ = nullptr;
  QWidget* autoBack_ = nullptr;
  platform::ui::TextView* title_;
  QWidget* titleWidget_ = nullptr;
  QWidget* actions_;
  QWidget* bottom_ = nullptr;
  int toolbarHeight_ = 56;
  int bottomHeight_ = 0;
  bool close_ = false;
  QString fallback_;
};

}  // namespace dorv::core
