// The generator screen's routes over the whole window: one zoomable route photo per page, a header
// with the back button, the route's name, the photo look button and the grade badge that fades
// away while the user peeks, and sideways flicks between routes (the page view itself does not
// follow drags).
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "core/photo_look/photo_look.h"
#include "features/generator/domain/wall_template.h"
#include "features/generator/presentation/screens/generator_screen_state.h"
#include "features/generator/presentation/screens/swipe_detector.h"

namespace dorv::core {
class ClimberLoader;
class HoldToPeekDetector;
}  // namespace dorv::core
namespace dorv::platform::ui {
class AnimatedOpacity;
class IconButton;
class PageController;
class PageView;
class ZoomPanView;
}  // namespace dorv::platform::ui

class QLabel;

namespace dorv::generator {

class GradeBadge;
class RoutePhoto;

// One full-screen page: the route photo fitted without a margin, zoomable up to 6 times (the wheel
// zooms, a drag pans); a tap cycles the photo view and a held press peeks at the plain photo.
class ZoomPage final : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void()> onCycleMode;
    std::function<void(bool)> onPeek;
    std::function<void(bool)> onZoomChanged;
  };
  static constexpr double kMaxScale = 6;

  explicit ZoomPage(Hooks hooks, QWidget* parent = nullptr);
  void set(const WallTemplate& tpl, EntryPtr entry, core::PhotoView mode, bool peek);
  const EntryPtr& entry() const { return entry_; }
  platform::ui::ZoomPanView* zoom() const { return zoom_; }
  RoutePhoto* photo() const { return photo_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void layoutParts();

  Hooks hooks_;
  EntryPtr entry_;
  double aspect_ = 0.75;
  platform::ui::ZoomPanView* zoom_;
  RoutePhoto* photo_;
  core::HoldToPeekDetector* peek_;
  core::ClimberLoader* loader_;
};

class FullscreenView final : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void()> onBack;
    std::function<void()> onCycleMode;
    std::function<void(bool)> onPeek;
    std::function<void(bool)> onZoomChanged;
    std::function<void(int)> onPage;
    std::function<void()> onPickGrade;
    std::function<bool()> zoomed;
    std::function<int()> index;
    std::function<void(SwipeDetector::Swipe)> onSwipe;
  };

  FullscreenView(Hooks hooks, int initialPage, QWidget* parent = nullptr);
  platform::ui::PageController* pager() const { return pager_; }
  platform::ui::PageView* pages() const { return pages_; }
  SwipeListener* swipes() const { return swipes_; }

  void refresh(const WallTemplate& tpl, const QList<EntryPtr>& entries, int index, core::PhotoView mode, bool peek);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  Hooks hooks_;
  WallTemplate template_;
  QList<EntryPtr> entries_;
  int index_ = 0;
  core::PhotoView mode_ = core::PhotoView::route;
  bool peek_ = false;
  platform::ui::PageView* pages_;
  platform::ui::PageController* pager_;
  SwipeListener* swipes_;
  platform::ui::AnimatedOpacity* headerFade_;
  QWidget* header_;
  platform::ui::IconButton* back_;
  QLabel* name_;
  GradeBadge* grade_;
};

}  // namespace dorv::generator
