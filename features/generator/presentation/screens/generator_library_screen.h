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

class QVBoxLayout;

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
  // How many template cards were built so far: a change of one template builds its card alone.
  int cardBuilds() const { return cardBuilds_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* buildCard(const WallTemplate& t);
  // Replaces the cards whose template changed; false when the list itself changed.
  bool updateCards();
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
  // The list's cards by template id, in the list's order, with what each shows.
  struct Card {
    QString id;
    QString key;
    QWidget* widget = nullptr;
  };
  QList<Card> cards_;
  QVBoxLayout* cardColumn_ = nullptr;
  int cardBuilds_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::generator
