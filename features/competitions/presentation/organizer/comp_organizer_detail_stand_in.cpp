/*
 * Shows one competition by its id: a title bar over a page stack that moves between a loader, an
 * error view, a not-available page and the boulder list. The constructor puts up the loader, and
 * each refresh reads the watched competition and picks the page. The flag listShown_ carries over
 * between refreshes: it keeps the list from being made twice and is cleared when the error or
 * missing page takes its place.
 */
#include "features/competitions/presentation/organizer/comp_organizer_detail_stand_in.h"

#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/transitional_screens.h"
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/providers/competition_providers.h"

namespace dorv::competitions {

CompOrganizerDetailScreen::CompOrganizerDetailScreen(QString compId, QWidget* parent)
    : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("compOrganizerDetailScreen"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compOrganizerDetailBar"));
  bar_->setBackFallback(QStringLiteral("/comp-panel"));
  column->addWidget(bar_);
  pages_ = new core::PageStack;
  column->addWidget(pages_, 1);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

QString CompOrganizerDetailScreen::state() const { return pages_->state(); }

void CompOrganizerDetailScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  // Two kinds of absence meet here: a null pointer means no answer yet or a failed one, while an
  // empty optional is an answer, namely that there is no such competition.
  const std::optional<CompetitionEntity>* value = comp.valueOrNull();
  if (!value) {
    if (comp.hasError() && pages_->state() != QStringLiteral("error")) {
      // With the flag cleared, the list is made again once a value arrives.
      listShown_ = false;
      pages_->showBody(QStringLiteral("error"), new core::AsyncErrorView(comp.error()));
    }
    return;
  }
  if (!value->has_value()) {
    listShown_ = false;
    bar_->setTitle(QString());
    if (pages_->state() != QStringLiteral("missing"))
      pages_->showBody(QStringLiteral("missing"), new core::NotAvailableScaffold);
    return;
  }
  const CompetitionEntity& competition = **value;
  // The title is set ahead of the early return below, so a renamed competition shows its new name
  // while the list stays in place.
  bar_->setTitle(compShownName(this, competition.name));
  // The list follows the boulders by itself; it is made once for the competition.
  if (listShown_) return;
  listShown_ = true;
  auto* list = new CompBouldersEditor(competition, false);
  pages_->showBody(QStringLiteral("boulders"), list);
}

}  // namespace dorv::competitions
