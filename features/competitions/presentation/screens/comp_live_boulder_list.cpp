/*
 * Shows the boulders a climber scores as a lazily built list, or a waiting view when there are
 * none. setInputs is the one entry for data: it compares the new inputs with the stored ones, then
 * either has the rows built again or patches the rows that exist. Rows built later read the stored
 * inputs at that moment, so both paths end with the same values on screen. Row 0 is the summary,
 * which shifts each boulder's row one past its list index. Edits travel the other way, from a tile
 * through the change callback to the owner, and are not stored here.
 */
#include "features/competitions/presentation/screens/comp_live_boulder_list.h"

#include <QHash>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/widgets/adaptive.h"
#include "features/competitions/presentation/screens/comp_live_banners.h"
#include "features/competitions/presentation/widgets/boulder_live_tile.h"
#include "features/competitions/presentation/widgets/comp_status.h"
#include "l10n/app_localizations.h"
#include "platform/async/task.h"
#include "platform/ui/lazy_list.h"

namespace dorv::competitions {

using platform::async::Task;

namespace {

// Order counts: the same boulders in another order are different, because a row finds its boulder
// by index.
bool sameBoulders(const QList<CompetitionBoulder>& a, const QList<CompetitionBoulder>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].toMap() != b[i].toMap()) return false;
  return true;
}

}  // namespace

CompLiveBoulderList::CompLiveBoulderList(Change change, QWidget* parent) : QWidget(parent), change_(std::move(change)) {
  setObjectName(QStringLiteral("compLiveBoulders"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget;
  column->addWidget(stack_);
  empty_ = waitingView(QStringLiteral("compLiveNoBoulders"),
                       [](const l10n::AppLocalizations& l) { return l.compNoBouldersYet(); });
  stack_->addWidget(empty_);
  list_ = new platform::ui::LazyList;
  list_->setObjectName(QStringLiteral("compLiveBoulderList"));
  list_->setLeadingPadding(12);
  list_->setTrailingPadding(120);
  list_->setEstimatedItemExtent(kRowEstimate);
  list_->setBuilder([this](int index) { return buildRow(index); });
  stack_->addWidget(list_);
}

void CompLiveBoulderList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A wider or narrower window moves the side space of the rows.
  if (side_ >= 0 && side_ != int(core::contentSidePadding(this))) list_->refreshAll();
}

// Called by the list for each row it needs, with an index from 0 to the number of boulders. It
// reads inputs_ directly, so setInputs must store the new inputs before it refreshes the list.
QWidget* CompLiveBoulderList::buildRow(int index) {
  auto* row = new QWidget;
  auto* layout = new QVBoxLayout(row);
  const int side = int(core::contentSidePadding(this));
  side_ = side;
  if (index == 0) {
    row->setObjectName(QStringLiteral("compLiveSummaryRow"));
    layout->setContentsMargins(side, 0, side, 12);
    QStringList ids;
    for (const CompetitionBoulder& b : inputs_.boulders) ids.append(b.id);
    QHash<QString, BoulderAttempt> results;
    for (auto it = inputs_.results.cbegin(); it != inputs_.results.cend(); ++it) results.insert(it.key(), it.value());
    layout->addWidget(new CompStatusSummary(CompStatusSummary::count(ids, results)));
    return row;
  }
  // With three boulders the list has four rows, and row 3 shows the boulder at index 2.
  const CompetitionBoulder& boulder = inputs_.boulders.at(index - 1);
  row->setObjectName(QStringLiteral("compLiveRow_") + boulder.id);
  layout->setContentsMargins(side, 0, side, 12);
  BoulderLiveTile::Inputs in;
  in.boulder = boulder;
  // Without a result for this boulder, stored keeps its default.
  if (auto it = inputs_.results.constFind(boulder.id); it != inputs_.results.cend()) in.stored = *it;
  in.competitionId = inputs_.args.competitionId;
  in.uid = inputs_.args.uid;
  in.climberName = inputs_.climberName;
  in.enabled = inputs_.enabled;
  in.showGrades = inputs_.showGrades;
  in.showDescription = inputs_.showDescription;
  in.showTags = inputs_.showTags;
  in.showAuthors = inputs_.showAuthors;
  in.fallbackAuthor = inputs_.creatorName;
  in.highlighted = inputs_.highlighted == boulder.id;
  // The tile's callback gets its own copy of the function and does not capture the list. The tile
  // expects a task, but the body awaits nothing, so it completes as soon as the change is handed
  // over.
  const Change change = change_;
  auto* tile = new BoulderLiveTile(in, [change](BoulderAttempt attempt) -> Task<void> {
    if (change) change(attempt);
    co_return;
  });
  layout->addWidget(tile);
  return row;
}

void CompLiveBoulderList::setInputs(Inputs inputs) {
  // These display settings are handed to a tile only in buildRow, so a change in one needs new
  // rows. Results, climber name, enabled flag and highlight are left out on purpose: they can be
  // patched in place, which spares the tiles a rebuild while the climber is entering results. The
  // count check also catches a list that has not been given its number of rows yet.
  const bool rebuild = !sameBoulders(inputs.boulders, inputs_.boulders) || inputs.showGrades != inputs_.showGrades ||
                       inputs.showDescription != inputs_.showDescription || inputs.showTags != inputs_.showTags ||
                       inputs.showAuthors != inputs_.showAuthors || inputs.creatorName != inputs_.creatorName ||
                       list_->itemCount() != int(inputs.boulders.size()) + 1;
  // Must come after the comparison, which needs the old inputs and the not yet moved new ones.
  inputs_ = std::move(inputs);
  stack_->setCurrentWidget(inputs_.boulders.isEmpty() ? empty_ : static_cast<QWidget*>(list_));
  if (rebuild) {
    list_->setItemCount(int(inputs_.boulders.size()) + 1);
    list_->refreshAll();
    return;
  }
  // The same boulders: the built tiles take the new results, the enabled flag and the highlight.
  if (QWidget* summaryRow = list_->itemWidget(0)) {
    if (auto* summary = summaryRow->findChild<CompStatusSummary*>()) {
      QStringList ids;
      for (const CompetitionBoulder& b : inputs_.boulders) ids.append(b.id);
      QHash<QString, BoulderAttempt> results;
      for (auto it = inputs_.results.cbegin(); it != inputs_.results.cend(); ++it) results.insert(it.key(), it.value());
      summary->setCounts(CompStatusSummary::count(ids, results));
    }
  }
  for (int i = 0; i < int(inputs_.boulders.size()); ++i) {
    QWidget* row = list_->itemWidget(i + 1);
    auto* tile = row ? row->findChild<BoulderLiveTile*>() : nullptr;
    // Rows that are not built are skipped; buildRow gives them the current values when they are
    // needed.
    if (!tile) continue;
    // Starting from the tile's own inputs keeps the fields that only a rebuild changes; just the
    // four below are replaced.
    BoulderLiveTile::Inputs in = tile->inputs();
    const QString& id = inputs_.boulders.at(i).id;
    auto it = inputs_.results.constFind(id);
    // An absent result is written as nullopt, so a result that has gone is also cleared from the
    // tile.
    in.stored = it != inputs_.results.cend() ? std::optional<BoulderAttempt>(*it) : std::nullopt;
    in.climberName = inputs_.climberName;
    in.enabled = inputs_.enabled;
    in.highlighted = inputs_.highlighted == id;
    tile->setInputs(in);
  }
}

// Returns null both for an unknown id and for a boulder whose row is not built, so a caller may
// have to scroll to the row first.
QWidget* CompLiveBoulderList::builtTile(const QString& boulderId) const {
  for (int i = 0; i < int(inputs_.boulders.size()); ++i) {
    if (inputs_.boulders.at(i).id != boulderId) continue;
    QWidget* row = list_->itemWidget(i + 1);
    return row ? row->findChild<BoulderLiveTile*>() : nullptr;
  }
  return nullptr;
}

}  // namespace dorv::competitions
