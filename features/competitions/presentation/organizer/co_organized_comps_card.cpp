/*
 * Shows a card of co-organized competitions that builds its rows from a watched list and hides
 * itself when there is nothing to show. Each refresh reduces the list to the competitions worth
 * showing and joins what their rows display into one key. If the key is the one already shown, the
 * existing card stays; otherwise the whole card is replaced. A tap on a row pushes that
 * competition's organizer location on the router.
 */
#include "features/competitions/presentation/organizer/co_organized_comps_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/widgets/accent_icon_mark.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::competitions {

namespace {

// The texts are written once, in the language of the moment, so a row never updates itself: the
// card replaces it instead. `owner` is the card, used for the localization, the shown name and the
// router.
QWidget* coOrganizedRow(const CompetitionEntity& comp, QWidget* owner) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(10);
  row->addWidget(
      new AccentIconMark(QStringLiteral("emoji_events"), {.side = 34, .iconSize = 18, .tint = 0.12, .radius = 9}));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  QLabel* name = core::themedLabel(14, QFont::Bold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("coOrganizedName"));
  // The ignored width lets a long name be narrower than its text instead of widening the card.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QLabel* state = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  state->setObjectName(QStringLiteral("coOrganizedState"));
  texts->addWidget(name);
  texts->addWidget(state);
  row->addLayout(texts, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 20, QColor());
  // The icon is created with an invalid colour and gets its real one from this callback.
  core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textMuted); });
  row->addWidget(chevron);
  const l10n::AppLocalizations& l = core::l10nOf(owner);
  name->setText(compShownName(owner, comp.name));
  // Draft is tested first, so a draft reads as a draft whatever its status. Any status other than
  // running falls through to scheduled.
  state->setText(comp.draft                                  ? l.compDraftBadge()
                 : comp.status == CompetitionStatus::running ? l.compRunning()
                                                             : l.compScheduled());
  const QString location = compOrganizerLocation(comp);
  // The location is captured by value because `comp` is a reference into a list that ends with the
  // refresh. Without a router above the card, the tap does nothing.
  auto* tap = new core::KeyTapDetector(content, [owner, location] {
    if (platform::router::Router* router = platform::router::Router::of(owner)) router->push(location);
  });
  tap->setObjectName(QStringLiteral("coOrganizedRow_") + comp.id);
  return tap;
}

}  // namespace

CoOrganizedCompsCard::CoOrganizedCompsCard(double side, QWidget* parent) : ConsumerWidget(parent), side_(side) {
  setObjectName(QStringLiteral("coOrganizedCompsCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(int(side_), 0, int(side_), 0);
  outer->setSpacing(0);
  hide();
  // The key does not contain the language, so it has to be emptied here; otherwise the next
  // refresh would find it unchanged and keep the old texts.
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

void CoOrganizedCompsCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto comps = ref.watch(coAuthoredCompetitionsProvider);
  const QList<CompetitionEntity>* list = comps.valueOrNull();
  // No value yet, as during the first load, counts as an empty list and leaves the card hidden.
  const QList<CompetitionEntity> shown = list ? coOrganizedCardList(*list) : QList<CompetitionEntity>{};
  // A draft with id a, name Cup and status number 1 adds "a|Cup|1d;". Anything new that a row
  // displays must be added here too, or its changes will not reach the screen.
  QString key;
  for (const CompetitionEntity& comp : shown)
    key += comp.id + QLatin1Char('|') + comp.name + QLatin1Char('|') + QString::number(int(comp.status)) +
           (comp.draft ? QStringLiteral("d") : QString()) + QLatin1Char(';');
  // An empty list gives an empty key, equal to the initial one, and needs no body. A list with
  // rows also needs a body to exist before the rebuild can be skipped.
  if (key == shownKey_ && (body_ || shown.isEmpty())) return;
  shownKey_ = key;
  shownIds_.clear();
  if (body_) {
    // Deletion waits for the event loop, so a row that is still handling its tap is not destroyed
    // under its own handler.
    body_->deleteLater();
    body_ = nullptr;
  }
  if (shown.isEmpty()) {
    hide();
    return;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* heading = core::themedLabel(16, QFont::Bold, &core::AppColors::text);
  heading->setObjectName(QStringLiteral("coOrganizedHeading"));
  heading->setText(core::l10nOf(this).homeCoOrganizedComps());
  column->addWidget(heading);
  for (const CompetitionEntity& comp : shown) {
    shownIds_ << comp.id;
    column->addWidget(coOrganizedRow(comp, this));
  }
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 12, 10));
  body_ = card;
  layout()->addWidget(card);
  show();
}

}  // namespace dorv::competitions
