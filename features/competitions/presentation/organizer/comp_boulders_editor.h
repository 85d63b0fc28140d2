// The boulders of one competition as its organizers set them: the rows in their stored order,
// reordered by dragging a row's handle, each with an edit and a delete button, and the button that
// adds a boulder. Both the wizard's boulders step and the console's boulders tab show it: embedded
// (inside the wizard's own scrolling page) the list does not scroll, takes the height of its rows
// and has its add button below them; in the console it fills the tab, scrolls and has a floating
// add button. Edit and add open the boulder editor as a full page over everything.
//
//   auto* boulders = new CompBouldersEditor(competition, /*embedded=*/true);
#pragma once

#include <QList>
#include <QStringList>

#include <exception>
#include <optional>

#include "features/competitions/domain/competition_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace dorv::core {
class PageStack;
}
namespace dorv::platform::ui {
class ReorderableList;
}

namespace dorv::competitions {

// The boulder ids after the row at `from` was dropped at `to`, where `to` counts the rows before
// the row was taken out (dropping row 0 after row 2 of four is (0, 3): 2, 3, 1, 4).
QStringList boulderIdsAfterDrop(QStringList ids, int from, int to);

class CompBouldersEditor final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  CompBouldersEditor(const CompetitionEntity& competition, bool embedded, QWidget* parent = nullptr);
  ~CompBouldersEditor() override;

  bool embedded() const { return embedded_; }
  // "loading", "error", "empty" or "list".
  QString state() const;
  // The ids of the rows shown, in order.
  const QStringList& shownIds() const { return shownIds_; }
  platform::ui::ReorderableList* list() const { return list_; }

  // Opens the editor for a new boulder, last in the list. When the boulders could never be read,
  // nothing opens and the reading's error goes on to the application's error hooks.
  platform::async::Task<void> add();
  // Opens the boulder editor over everything; completes when it is closed.
  platform::async::Task<void> openSheet(int defaultIndex = 0, std::optional<CompetitionBoulder> editing = std::nullopt);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildRow(int index);
  QVBoxLayout* rowTexts(const CompetitionBoulder& boulder);
  QHBoxLayout* rowFacts(const CompetitionBoulder& boulder);
  void dropped(int from, int to);
  void fitEmbeddedHeight();
  void placeFab();

  CompetitionEntity comp_;
  bool embedded_;
  core::PageStack* pages_;
  platform::ui::ReorderableList* list_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QList<CompetitionBoulder> boulders_;
  bool received_ = false;
  std::exception_ptr streamError_;
  QStringList shownIds_;
  QString shownKey_;
  bool fitQueued_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::competitions
