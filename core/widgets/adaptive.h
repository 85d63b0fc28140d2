// Layout that adapts to the width a page really has: the desktop frame (from 900 px the main
// shell's navigation rail at the left, the page beside it seeing only the room it has), the wide
// test, side padding that centres content, and card grids.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace dorv::core {

// The screen metrics the view tree hands down; inside the desktop frame, the content area's.
struct ScreenMetrics {
  QSizeF size;
  bool operator==(const ScreenMetrics&) const = default;
};

// The marker of the content area of the desktop arrangement.
struct DesktopLayoutMarker {
  bool active = false;
  bool operator==(const DesktopLayoutMarker&) const = default;
};

struct Adaptive {
  static constexpr double kWideWidth = 700;
  // The screen width at the widget: the handed-down metrics, else its window's width.
  static double screenWidth(const QWidget* widget);
  static bool isWide(const QWidget* widget);
};

// (screen width − max content width) / 2, at least 16.
double contentSidePadding(double screenWidth, double maxContentWidth = 1100);
double contentSidePadding(const QWidget* widget, double maxContentWidth = 1100);

// Keeps the left and right margins of `layout` at contentSidePadding of `measured`, measured again
// on every resize of `measured`: a window that narrows never keeps the inset of its wider past.
// Owned by `measured`; the layout's top and bottom margins are left as they are.
class SidePadding final : public QObject {
 public:
  SidePadding(QWidget* measured, QLayout* layout, double maxContentWidth = 1100);
  int side() const { return side_; }
  void apply();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* measured_;
  QPointer<QLayout> layout_;
  double maxContentWidth_;
  int side_ = -1;
};

struct AdaptiveContext {
  static double sideFor(const QWidget* widget, double maxContentWidth) {
    return contentSidePadding(widget, maxContentWidth);
  }
  // The padding for a content width of 3000: 16 px on any screen narrower than 3032 px.
  static double sideWide(const QWidget* widget) { return contentSidePadding(widget, 3000); }
};

// A card grid: columns = floor((width + 16) / 376), at least 1; 16 px between rows and columns;
// every cell exactly the item height.
struct CardGridLayout {
  int columns = 1;
  double spacing = 16;
  double itemHeight = 0;
  double cellWidth = 0;
  QRectF cellRect(int index) const;
  double heightFor(int itemCount) const;
};
CardGridLayout cardGrid(double availableWidth, double itemHeight);

struct DesktopLayout {
  // True inside the content area of the desktop arrangement.
  static bool of(const QWidget* widget);
};

// The desktop frame's way back to the product's web site, at the foot of the navigation rail. The
// desktop window has no site page to return to, so the view keeps its place in the rail and shows
// nothing.
class BackToSiteButton final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  explicit BackToSiteButton(QWidget* parent = nullptr);
};

// The layout frame of the desktop arrangement around the application's page stack.
class WebFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesktopWidth = 900;
  static constexpr int kRailWidth = 92;

  explicit WebFrame(QWidget* child = nullptr, QWidget* parent = nullptr);
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }
  // The navigation rail shown beside the page while the main shell publishes its navigation state.
  void setRail(QWidget* rail);
  // Makes the rail of every frame made from now on, when the frame first shows one (the main
  // shell's AppNavRail registers itself).
  static void setRailFactory(std::function<QWidget*()> factory);
  QWidget* rail() const { return rail_; }
  // Whether the main shell's navigation state is present (shellNavProvider holds a value).
  void setShellNavPresent(bool present);
  bool isDesktop() const { return desktop_; }
  // The rail's width beside the page: 0 in the phone arrangement, without the main shell, and
  // while a full-screen page covers the rail; else kRailWidth, or more for a rail that asks for more
  // (its minimum width: labels that need it).
  int railWidth() const;
  // The rail asks for another width: the page beside it is placed again.
  void railSizeChanged() { relayout(); }
  // While `page` (inside a frame) is shown, it takes the whole window, the rail's strip included:
  // the full-screen photo viewers. Nothing happens for a page outside any frame.
  static void coverRailWhileShown(QWidget* page);
  QWidget* contentArea() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static std::function<QWidget*()>& railFactory();
  bool covered() const;
  void relayout();
  QWidget* content_;
  QWidget* child_ = nullptr;
  QWidget* rail_ = nullptr;
  bool navPresent_ = false;
  bool desktop_ = false;
  QList<QPointer<QWidget>> covers_;
};

// The desktop frame the application root places around every page.
class DesktopFrame : public WebFrame {
  Q_OBJECT
 public:
  using WebFrame::WebFrame;
};

}  // namespace dorv::core
