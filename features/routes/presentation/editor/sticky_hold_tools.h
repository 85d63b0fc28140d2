// The hold tools pinned under the app bar of a long route form: once the form's type chooser has
// scrolled up under the top line while the photo can still be on screen, the bar repeats the type
// chooser, and also the tool bar while the form's own is still below the screen. The user can fold
// it away to a small arrow. It re-checks only when the form scrolls (a resize alone changes
// nothing until the next scroll).
//
// The form places it over its scroll view (a child of the same stack, not of the scroll content),
// only while the route has a photo, between the side insets, 8 px under the top line:
//
//   auto* sticky = new StickyHoldTools({.scroll = scroll, .typesAnchor = types, .toolsAnchor = bar,
//                                       .topLine = 56, .sideInset = 28, .typeChooser = stickyTypes,
//                                       .toolBar = stickyBar}, stack);
#pragma once

#include "platform/async/lifetime_guard.h"
#include "features/routes/domain/sticky_tools_rules.h"

#include <QPointer>

#include <optional>
#include <QWidget>

class QHBoxLayout;

namespace dorv::platform::ui {
class Animation;
class IconButton;
class Scrollable;
class ScrollView;
}  // namespace dorv::platform::ui

namespace dorv::routes::editor {

// A row that scrolls sideways and fades out an end over 22 px where more content is hidden.
class EdgeFade : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of `content`.
  explicit EdgeFade(QWidget* content, QWidget* parent = nullptr);
  ~EdgeFade() override;
  platform::ui::ScrollView* scroll() const { return scroll_; }
  QWidget* content() const { return content_; }
  EdgeFadeEnds ends() const { return ends_; }
  // How many times the fade ends changed (each change redraws once).
  int redraws() const { return redraws_; }
  // Switches the faded ends off and on: Qt cannot draw this effect inside an ancestor's effect
  // (each tries to paint the same offscreen picture), so an ancestor that fades switches it off.
  void setEdgeMaskEnabled(bool enabled);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Mask;
  void updateEnds();
  void updateAfterFrame();
  platform::ui::ScrollView* scroll_;
  QWidget* content_;
  Mask* mask_;
  EdgeFadeEnds ends_;
  int redraws_ = 0;
  bool updateQueued_ = false;
  platform::async::LifetimeGuard lifetime_;
};

class StickyHoldTools : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinHeight = 40;
  static constexpr int kSlideMs = 220;
  static constexpr int kFadeMs = 150;
  static constexpr int kFoldMs = 220;
  static constexpr int kBelowTopLine = 8;

  struct Params {
    platform::ui::Scrollable* scroll = nullptr;  // the form's vertical scroll view
    QWidget* typesAnchor = nullptr;              // the form's type chooser
    QWidget* toolsAnchor = nullptr;              // the form's tool bar
    double topLine = 56;                         // in the bar's parent, the line content shows under
    double sideInset = 12;                       // the form's side margin plus 12
    QWidget* typeChooser = nullptr;              // the bar's own type chooser (filled row); owned
    QWidget* toolBar = nullptr;                  // the bar's own tool bar (neither boxed nor spread); owned
  };

  explicit StickyHoldTools(Params params, QWidget* parent = nullptr);
  ~StickyHoldTools() override;

  // A new scroll view moves the listening to it; the anchors, lines and children may change too.
  void setParams(Params params);
  const Params& params() const { return params_; }

  // What the bar shows now (not to be confused with QWidget::show).
  StickyShow showing() const { return show_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Where an anchor stands now (none, not laid out or not shown: in view).
  AnchorPlace where(QWidget* anchor) const;
  // The check the form's scrolling runs.
  void check();
  // How many times the scrolling ran the check (never a resize).
  int checks() const { return checks_; }

  EdgeFade* typesRow() const { return typesRow_; }
  platform::ui::IconButton* foldButton() const { return fold_; }
  platform::ui::IconButton* unfoldButton() const { return unfold_; }
  // Places the bar in its parent between the side insets under the top line.
  void place();
  // The lower edge of what the bar covers once it has slid into place (in global coordinates):
  // the panel, or the small unfold button while folded; none while the bar is hidden.
  std::optional<int> coveredDownTo() const;

 signals:
  // The bar came or went, or folded or unfolded: what it covers changed.
  void coverChanged();

 public:
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Panel;
  // The bar's opacity; its fade effect is on only while it is below 1, the tools' edge masks only
  // while it is off.
  void applyOpacity(double opacity);
  void listenTo(platform::ui::Scrollable* scroll);
  void applyShow(bool animate);
  void applyFold(bool animate);
  void layoutLayers();

  Params params_;
  QPointer<platform::ui::Scrollable> listened_;
  QMetaObject::Connection scrollConnection_;
  StickyShow show_;
  bool expanded_ = true;
  int checks_ = 0;
  double slide_ = 1;     // 0 at its place, 1 hidden above
  double opacity_ = 0;   // 0 hidden
  double unfold_t_ = 1;  // 1 expanded, 0 folded
  Panel* panel_;
  QWidget* panelClip_;
  EdgeFade* typesRow_;
  QWidget* toolsHolder_;
  QWidget* gap_;
  platform::ui::IconButton* fold_;
  QWidget* unfoldPanel_;
  platform::ui::IconButton* unfold_;
  platform::ui::Animation* slideAnimation_;
  platform::ui::Animation* fadeAnimation_;
  platform::ui::Animation* foldAnimation_;
};

}  // namespace dorv::routes::editor
