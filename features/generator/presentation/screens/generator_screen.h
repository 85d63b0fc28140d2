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
#include "features/generator/presentation/screens/generator_screen_state.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider.h"

namespace dorv::core {
class FrostedAppBar;
}
namespace dorv::platform::state {
class ProviderContainer;
}
namespace dorv::platform::ui {
class PageController;
class PageView;
}  // namespace dorv::platform::ui

namespace dorv::generator {

// How the screen runs attempts: on Qt's worker pool unless overridden.
extern const platform::state::Provider<AttemptExecutor> generatorExecutorProvider;

// The size a photo of `aspect` (width / height) takes in `box` less `margin` on every side:
// the largest such rectangle, centred.
QRectF fitRect(QSizeF box, double aspect, double margin);
// The template photo's aspect: 0.75 when a side is unknown.
double templateAspect(const WallTemplate& tpl);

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

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  class Browser;
  void start(platform::state::WidgetRef& ref);
  void showBody(Shown kind, const WallTemplate* tpl, bool canEdit);
  void updateBrowser();
  void cycleMode();
  void setPeek(bool peek);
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
  bool reportOpen_ = true;
};

}  // namespace dorv::generator
