/*
 * Shows three chips of which one is selected, and keeps that choice in step with
 * climbScopeProvider. A click writes the scope to the provider and restyles the row at once; a
 * change from elsewhere arrives through refresh(), which watches the provider and ends in the same
 * restyle(). The bar starts hidden, and refresh() shows it only while outdoorAllowedProvider is
 * true.
 */
#include "features/outdoor/presentation/widgets/climb_scope.h"

#include <QVBoxLayout>

#include <iterator>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/outdoor_switch.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_container.h"
#include "platform/ui/controls.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"

namespace dorv::outdoor {
using routes::ClimbScope;

namespace {

// This order is shared by index with chipList_: chipOf(), restyle() and the label texts at 0, 1
// and 2 all rely on it, so a new or moved scope must be changed there too.
constexpr ClimbScope kScopes[] = {ClimbScope::all, ClimbScope::indoor, ClimbScope::outdoor};
constexpr int kChipHeight = 36;
constexpr int kIconSize = 18;

QString iconOf(ClimbScope scope) {
  switch (scope) {
    case ClimbScope::indoor:
      return QStringLiteral("business");
    case ClimbScope::outdoor:
      return QStringLiteral("landscape");
    case ClimbScope::all:
      break;
  }
  // Reached by "all" through the break; the switch has no default, so a compiler can warn when a
  // new scope is not handled.
  return QStringLiteral("all_inclusive");
}

}  // namespace

ClimbScopeBar::ClimbScopeBar(QMargins padding, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("climbScopeBar"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(padding);
  chips_ = new QWidget;
  auto* flow = new platform::ui::FlowLayout(chips_, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const ClimbScope scope : kScopes) {
    auto* chip = new platform::ui::Chip(QString());
    chip->setObjectName(QStringLiteral("climbScope_") + routes::climbScopeName(scope));
    chip->setCheckable(true);
    chip->setAutoExclusive(false);
    chip->setFixedHeight(kChipHeight);
    chip->setLeadingIcon(platform::ui::Icon(iconOf(scope), kIconSize));
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QAbstractButton::clicked, this, [this, scope] {
      // Without a container the choice is not stored, but the row still shows it.
      if (platform::state::ProviderContainer* c = widgetRef().container())
        c->notifier(ascents::climbScopeProvider).set(scope);
      scope_ = scope;
      // A click has already toggled the checkable chip, so clicking the selected one unchecks it;
      // restyle() sets the checks again from scope_.
      restyle();
    });
    flow->addWidget(chip);
    chipList_.append(chip);
  }
  outer->addWidget(chips_);
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    chipList_.at(0)->setText(l.scopeAll());
    chipList_.at(1)->setText(l.outdoorScopeWalls());
    chipList_.at(2)->setText(l.scopeOutdoor());
    // A text in another language has another width, so the layout is told to measure the chips
    // again.
    for (platform::ui::Chip* chip : chipList_) chip->updateGeometry();
  });
  core::onThemeChange(this, [this] { restyle(); });
  // Nothing until the switch says outdoor areas are on.
  hide();
}

platform::ui::Chip* ClimbScopeBar::chipOf(ClimbScope scope) const {
  for (int i = 0; i < int(std::size(kScopes)); ++i)
    if (kScopes[i] == scope) return chipList_.at(i);
  return nullptr;
}

void ClimbScopeBar::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const bool outdoor = ref.watch(core::outdoorAllowedProvider);
  setVisible(outdoor);
  // While the switch is off the scope is not watched and scope_ keeps its last value; it is read
  // again once the switch turns on.
  if (!outdoor) return;
  scope_ = ref.watch(ascents::climbScopeProvider);
  restyle();
}

// Derives the whole look from scope_ and the current theme, so it can be called at any time and as
// often as needed.
void ClimbScopeBar::restyle() {
  const core::AppColors c = core::AppColorsX::col(this);
  for (int i = 0; i < chipList_.size(); ++i) {
    platform::ui::Chip* chip = chipList_.at(i);
    const bool selected = kScopes[i] == scope_;
    chip->setChecked(selected);
    platform::ui::ControlColours colours;
    colours.accent = c.accent;
    colours.surface = c.card;
    colours.border = c.border;
    colours.muted = c.textMuted;
    colours.text = selected ? c.accent : c.textMuted;
    chip->setColours(colours);
    QFont f = chip->font();
    f.setPixelSize(14);
    f.setWeight(selected ? QFont::Bold : QFont::Medium);
    chip->setFont(f);
  }
}

}  // namespace dorv::outdoor
