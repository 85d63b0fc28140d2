// The entry to the route generator for one wall: its templates (one part of the wall each) as
// cards to open in the generator, edit or delete (edit and delete for their author or an
// administrator), the button that creates a new one, and, with no template yet, an introduction
// to the six steps of preparing one.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "features/generator/domain/wall_template.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

namespace dorv::core {
class DorvButton;
class FrostedAppBar;
}  // namespace dorv::core

namespace dorv::generator {

class GeneratorLibraryScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { none, loading, failed, intro, list };

  explicit GeneratorLibraryScreen(QString wallId, QWidget* parent = nullptr);
  ~GeneratorLibraryScreen() override;
  Shown shown() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeCreateButton();
  void openTemplate(const WallTemplate& tpl);
  void createTemplate();
  platform::async::Task<void> editTemplate(WallTemplate tpl);
  platform::async::Task<void> deleteTemplate(WallTemplate tpl);

  QString wallId_;
  core::FrostedAppBar* bar_;
  QWidget* body_ = nullptr;
  core::DorvButton* create_;
  Shown shown_ = Shown::none;
  std::optional<QList<WallTemplate>> templates_;
  QString uid_;
  bool admin_ = false;
  QString shownKey_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator
