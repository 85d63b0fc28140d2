// The route generator on one ready wall template: one generated route per page on the template
// photo, the next routes generated ahead on background workers, the panel with the route's name,
// grade, notes and the settings and next-route buttons. While the template loads, cannot be
// loaded, is gone or is not finished, the page says so.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

#include "core/photo_look/photo_look.h"
#include "features/generator/presentation/screens/drawing_pad.h"
#include "features/generator/presentation/screens/generator_save.h"
#include "features/generator/presentation/screens/generator_screen_state.h"
#include "features/generator/presentation/screens/swipe_detector.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider.h"

namespace dorv::core {
class FrostedAppBar;
}
namespace dorv::platform::router {
class PopScope;
}
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::platform::ui {
class PageController;
class PageView;
}  // namespace dorv::platform::ui

namespace dorv::generator {

class FullscreenView;

// How the screen runs attempts: on Qt's worker pool unless overridden.
extern const platform::state::Provider<AttemptExecutor> generatorExecutorProvider;

class GeneratorScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { none, loading, failed, gone, notReady, ready };

  GeneratorScreen(QString wallId, QString templateId, QWidget* parent = nullptr);
  ~GeneratorScreen() override;

  struct NoteAction {
    QString label;
    std::function<void()> run;
  };
  // A note for 3 seconds with a close button (also when it has an action), replacing the one shown,
  // in the window of `messenger` (captured by work that may outlive the screen) or of the screen.
  void note(const QString& text, std::optional<NoteAction> action = std::nullopt, QWidget* messenger = nullptr);
  // A plain note for the usual time, replacing the one shown.
  void snack(const QString& text);

  Shown shown() const { return shown_; }
  GeneratorScreenState* state() const { return state_.get(); }
  bool isFullscreen() const { return fullscreenOn_; }
  bool isDrawing() const { return drawing_; }
  bool isPeeking() const { return peek_; }
  bool isEditingName() const { return editingName_; }
  bool isZoomed() const { return fullscreenOn_ ? fullZoomed_ : zoomed_; }
  FullscreenView* fullscreenView() const { return fullscreen_; }
  DrawingPad* drawingPad() const { return pad_; }

  // Keeping a route (the save button): see generator_save.h.
  void save(const EntryPtr& entry);
  void startEditName(const EntryPtr& entry);
  // Takes the name field's text as the edited entry's name (blank: the old name stays).
  void commitName();
  platform::async::Task<void> pickGrade(EntryPtr entry);

  void openFullscreen();
  void closeFullscreen();
  // Drawing mode: the pad replaces the route browser until a stroke is taken or it is left.
  void startDrawing();
  void stopDrawing();
  void finishDrawing(const QList<QPointF>& drawn);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  class Browser;
  void start(platform::state::WidgetRef& ref);
  void showBody(Shown kind, const WallTemplate* tpl, bool canEdit);
  void updateBrowser();
  void cycleMode();
  void setPeek(bool peek);
  void onPage(int page);
  void onSwipe(SwipeDetector::Swipe swipe);
  void onBackRefused();
  platform::async::Task<void> openOptions();
  platform::async::Task<void> openEditor();

  QString wallId_;
  QString templateId_;
  core::FrostedAppBar* bar_;
  QWidget* body_ = nullptr;
  Browser* browser_ = nullptr;
  Shown shown_ = Shown::none;
  QString shownKey_;
  platform::state::ProviderContainer* container_ = nullptr;
  std::unique_ptr<GeneratorScreenState> state_;
  std::optional<WallTemplate> template_;
  core::PhotoView mode_ = core::PhotoView::route;
  bool insights_ = false;
  bool canEdit_ = false;
  bool peek_ = false;
  bool zoomed_ = false;
  bool fullZoomed_ = false;
  bool fullscreenOn_ = false;
  bool drawing_ = false;
  bool editingName_ = false;
  EntryPtr editingEntry_;
  bool reportOpen_ = true;
  FullscreenView* fullscreen_ = nullptr;
  DrawingPad* pad_ = nullptr;
  platform::router::PopScope* popScope_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator
