// Pages side by side that snap into place: dragged by mouse or touch (or moved only by code), the
// neighbours of the current page kept built, with a controller that reads the fractional page and
// offset and animates to any offset, and a dots indicator.
#pragma once

#include "platform/ui/built_widgets.h"
#include "platform/ui/scrollable.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace dorv::platform::ui {

class PageController;

class PageView : public Scrollable {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(int index)>;

  explicit PageView(Qt::Orientation axis = Qt::Horizontal, QWidget* parent = nullptr);

  void setBuilder(Builder builder);
  void setPageCount(int count);
  int pageCount() const { return count_; }
  // Pages built on each side of the visible ones (default 1).
  void setKeepNeighbours(int count);

  // Fractional; before the view has its width (or its pages), the page asked for.
  double page() const;
  int currentPage() const;
  QWidget* pageWidget(int index) const;
  int builtCount() const { return int(built_.size()); }

  // A page asked for before the view is laid out with its pages is kept and shown as soon as it
  // is, whatever comes first: the page count, the builder or the width.
  void animateToPage(int index, int durationMs = 300, QEasingCurve curve = QEasingCurve::OutCubic);
  void jumpToPage(int index);

  static constexpr double kFlingVelocity = 300.0;

 signals:
  void pageChanged(double page);
  void currentPageChanged(int index);

 protected:
  double contentExtent() const override;
  void layoutContent() override;
  void settle(double velocity) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void snapToNearest();
  bool laidOut() const { return laidOutExtent_ > 0 && count_ > 0; }
  void applyPending();
  void notifyPage();

  Builder builder_;
  BuiltWidgets built_;
  int count_ = 0;
  int keep_ = 1;
  int current_ = 0;
  // The extent the position was last laid out against (0 before the first resize): a hidden view
  // is resized without an old size, so the page is measured against this one.
  double laidOutExtent_ = 0;
  std::optional<int> pending_;
};

// Reads and moves a page view. Animations stop where they are when the user takes over.
class PageController : public QObject {
  Q_OBJECT
 public:
  explicit PageController(QObject* parent = nullptr);

  void attach(PageView* view);
  bool isAttached() const { return view_ != nullptr; }
  PageView* view() const { return view_; }

  double page() const;
  double offset() const;
  double viewportExtent() const;
  bool isAnimating() const;

  void animateTo(double offset, int durationMs, QEasingCurve curve = QEasingCurve::OutCubic);
  void animateToPage(int index, int durationMs = 300, QEasingCurve curve = QEasingCurve::OutCubic);
  void jumpTo(double offset);
  void jumpToPage(int index);
  void stop();

 signals:
  void pageChanged(double page);
  void userInteracted();  // a press or wheel turn on the view

 private:
  QPointer<PageView> view_;
};

// A row of dots, one per page; the current one is highlighted, in between pages the highlight
// blends. Clicking (or Enter / Space on the focused row with arrows to move) asks for a page.
// The highlight can also widen the current dot into a pill, move over a while when the page is
// set, switch its colour at half-way, cast a soft shadow and stand on a rounded backdrop:
//
//   dots->setDotSize(8, 6);
//   dots->setActiveDotWidth(12);
//   dots->setChangeDuration(220);
class Animation;

class PageIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit PageIndicator(QWidget* parent = nullptr);

  void setCount(int count);
  int count() const { return count_; }
  void setPage(double page);
  double page() const { return page_; }
  void setColours(QColor active, QColor inactive);
  void setDotSize(int size, int spacing);
  // The current page's dot is this wide (the others stay `size` wide), widening as its page comes
  // near, as its colour does. By default as wide as the others.
  void setActiveDotWidth(int width);
  // A page given to setPage is highlighted over this long (0, the default: at once, as when the
  // row follows a dragged view). Each dot goes from how it looked to how it will look.
  void setChangeDuration(int ms, QEasingCurve curve = QEasingCurve::OutCubic);
  // The highlight's colour switches at half-way instead of blending (the width still blends).
  void setColourSwitches(bool switches);
  // A soft shadow under each dot; none while invalid (the default).
  void setDotShadow(QColor colour);
  // A fully rounded backdrop behind the row, reaching `padX` and `padY` beyond the dots; none while
  // invalid (the default).
  void setBackdrop(QColor colour, int padX, int padY);
  // How highlighted dot `index` is drawn now (0 to 1).
  double highlightOf(int index) const;
  void attach(PageController* controller);  // follows and moves its view
  QSize sizeHint() const override;
  QRect dotRect(int index) const;

 signals:
  void pageRequested(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double closeness(int index) const;
  QRectF dotRectF(int index) const;
  double rowWidth() const;

  int count_ = 0;
  double page_ = 0;
  int dot_ = 8;
  int spacing_ = 8;
  int activeWidth_ = -1;  // as wide as the others
  int changeMs_ = 0;
  QEasingCurve changeCurve_{QEasingCurve::OutCubic};
  bool colourSwitches_ = false;
  QColor shadow_;
  QColor backdrop_;
  int backdropX_ = 0, backdropY_ = 0;
  QColor active_{0x17, 0x69, 0xCC};
  QColor inactive_{0, 0, 0, 60};
  // While a change is shown: each dot's highlight before it, and the change's progress.
  std::vector<double> from_;
  Animation* change_ = nullptr;
};

}  // namespace dorv::platform::ui
