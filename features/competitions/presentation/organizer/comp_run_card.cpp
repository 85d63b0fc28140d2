/*
 * Shows where a competition stands in its run and offers the actions that fit. The constructor
 * shows the status of the competition it is handed; refresh then takes over the live document and
 * the organizer role, and rebuild derives the buttons from them. Buttons are recreated only when
 * their keys or the language change. A click detaches runCompAction and alters nothing in the card
 * itself: the new state comes back through the watched document.
 */
#include "features/competitions/presentation/organizer/comp_run_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/organizer/comp_run_actions.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"

namespace dorv::competitions {

namespace {

// Both fills are used twice: compRunButtons puts them on buttons, and inkOn recognises them by
// equality to choose the label colour.
const QColor kRunGreen = QColor::fromRgba(kCompGreen);
const QColor kRunAmber = QColor::fromRgba(kCompAmber);

// The label on a fill: white on dark fills; on the light green and amber a dark ink keeps the
// label readable (white on them stays under 3:1).
QColor inkOn(const QColor& fill) {
  // Compares the exact colour, so another light fill would get white until it has a line of its
  // own here.
  if (fill == kRunGreen) return QColor::fromRgba(kRunInkOnGreen);
  if (fill == kRunAmber) return QColor::fromRgba(kRunInkOnAmber);
  return Qt::white;
}

// A filled run button in its own colour, following the theme for its disabled look.
class RunFilledButton final : public QPushButton {
 public:
  RunFilledButton(const QString& label, QString icon, std::optional<QColor> fill)
      : QPushButton(label), icon_(std::move(icon)), fill_(fill) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    // Colours and icon are set in restyle alone; the constructor leaves them to this hook.
    core::onThemeChange(this, [this] { restyle(); });
  }

 private:
  void restyle() {
    const core::AppColors c = core::AppColorsX::col(this);
    // A button without a fill of its own takes the competitions' blue.
    const QColor fill = fill_.value_or(QColor::fromRgba(kCompBlue));
    const QColor ink = inkOn(fill);
    // The enabled colours come from the fill and do not depend on the theme; the two disabled ones
    // are read from the theme on each run.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                 " padding: 16px 32px; font-size: 16px; font-weight: 600; }"
                                 "QPushButton:disabled { background: %3; color: %4; }")
                      .arg(fill.name(), ink.name(), c.border.name(), c.textMuted.name()));
    // The palette gets the same ink as the style sheet, so code that asks the palette for the text
    // colour finds the one on screen.
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, ink);
    setPalette(p);
    // The icon is rendered as a picture in one colour, so it has to be made with the ink and does
    // not follow the style sheet.
    setIcon(platform::ui::Icon(icon_, 18, ink).toQIcon());
    setIconSize(QSize(18, 18));
  }
  QString icon_;
  std::optional<QColor> fill_;
};

}  // namespace

// For an organizer, a paused competition gives resume, stop and duplicate; a finished one gives
// reopen, migrate and duplicate; a migrated one gives duplicate alone. A draft is tested first, so
// a scheduled draft offers continuing and not starting.
QList<CompRunButton> compRunButtons(const CompetitionEntity& comp, bool organizer) {
  QList<CompRunButton> buttons;
  if (comp.draft)
    buttons.append({QStringLiteral("continue_draft"), QStringLiteral("edit_note"), true, std::nullopt});
  else if (comp.status == CompetitionStatus::scheduled)
    buttons.append({QStringLiteral("start"), QStringLiteral("play_arrow"), true, kRunGreen});
  // Pause and resume exclude each other through pausedAt, while stop below is offered in both
  // cases.
  if (comp.status == CompetitionStatus::running && !comp.pausedAt)
    buttons.append({QStringLiteral("pause"), QStringLiteral("pause"), false, std::nullopt});
  if (comp.status == CompetitionStatus::running && comp.pausedAt)
    buttons.append({QStringLiteral("resume"), QStringLiteral("play_arrow"), true, kRunGreen});
  if (comp.status == CompetitionStatus::running)
    buttons.append({QStringLiteral("stop"), QStringLiteral("stop"), true, kRunAmber});
  if (comp.status == CompetitionStatus::finished) {
    buttons.append({QStringLiteral("reopen"), QStringLiteral("replay"), false, std::nullopt});
    buttons.append({QStringLiteral("migrate"), QStringLiteral("archive"), true, std::nullopt});
  }
  if (organizer) buttons.append({QStringLiteral("duplicate"), QStringLiteral("content_copy"), false, std::nullopt});
  return buttons;
}

QString compRunStatusText(const l10n::AppLocalizations& l, const CompetitionEntity& comp) {
  // Being a draft comes before the status, matching the order in compRunButtons.
  if (comp.draft) return l.compDraftBadge();
  switch (comp.status) {
    case CompetitionStatus::scheduled:
      return l.compScheduled();
    case CompetitionStatus::running:
      return comp.pausedAt ? l.compPausedStatus() : l.compRunning();
    case CompetitionStatus::finished:
      return l.compFinished();
    case CompetitionStatus::migrated:
      return l.compMigrated();
  }
  // Reached only by a value outside the four cases. The switch has no default, so compilers that
  // check enum switches can point out a status added later.
  return {};
}

QString compRunButtonLabel(const l10n::AppLocalizations& l, const QString& key) {
  if (key == QLatin1String("continue_draft")) return l.compContinue();
  if (key == QLatin1String("start")) return l.compStart();
  if (key == QLatin1String("pause")) return l.compPause();
  if (key == QLatin1String("resume")) return l.compResume();
  if (key == QLatin1String("stop")) return l.compStop();
  if (key == QLatin1String("reopen")) return l.compReopen();
  if (key == QLatin1String("migrate")) return l.compMigrateToWall();
  if (key == QLatin1String("duplicate")) return l.compDuplicate();
  // A key without a label is shown as it is. Any key added to compRunButtons needs a line above.
  return key;
}

CompRunCard::CompRunCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compRunCard"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  status_ = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
  status_->setObjectName(QStringLiteral("compRunStatus"));
  status_->setWordWrap(true);
  column->addWidget(status_);
  buttons_ = new QVBoxLayout;
  buttons_->setSpacing(10);
  column->addLayout(buttons_);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 16, 16, 16));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // The status can be shown before any provider is read; the buttons wait for refresh, because
  // they also depend on the organizer role.
  status_->setText(compRunStatusText(core::l10nOf(this), comp_));
}

QStringList CompRunCard::shownKeys() const {
  QStringList keys;
  for (const CompRunButton& b : shown_) keys << b.key;
  return keys;
}

QString CompRunCard::statusText() const { return status_->text(); }

// Runs again whenever one of the watched values changes, which is how a finished action reaches
// the card.
void CompRunCard::refresh(platform::state::WidgetRef& ref) {
  // Without a container nothing can be watched, and the card keeps what the constructor showed.
  if (!ref.container()) return;
  const bool organizer = ref.watch(core::isOrganizerProvider);
  // The live document when it has arrived; the handed value until then.
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  // The pointer is null while no value has arrived, and the optional behind it is empty when there
  // is no such document. In both cases the last known competition stays.
  if (const std::optional<CompetitionEntity>* value = live.valueOrNull(); value && value->has_value()) comp_ = **value;
  rebuild(organizer);
}

void CompRunCard::rebuild(bool organizer) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QList<CompRunButton> buttons = compRunButtons(comp_, organizer);
  status_->setText(compRunStatusText(l, comp_));
  // The language and the button keys form a signature, such as "en;pause;stop;duplicate". Icon,
  // fill and rank need no place in it, since each key has fixed ones in compRunButtons.
  QString key = l.localeName();
  for (const CompRunButton& b : buttons) key += QLatin1Char(';') + b.key;
  // Most document changes leave the buttons alone. Without this return each of them would replace
  // the widgets, and a button could vanish while it is being pressed or has the focus.
  if (key == shownKey_) return;
  shownKey_ = key;
  shown_ = buttons;
  // takeAt gives up the layout item but not its widget, so both are disposed of. The widget is
  // hidden at once and deleted later, because this may run while one of its signals is still being
  // handled.
  while (QLayoutItem* item = buttons_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (const CompRunButton& b : buttons) {
    const QString label = compRunButtonLabel(l, b.key);
    QPushButton* button = nullptr;
    if (b.primary) {
      button = new RunFilledButton(label, b.icon, b.fill);
    } else {
      auto* outlined = new core::DorvOutlinedButton(label);
      outlined->setIconName(b.icon);
      button = outlined;
    }
    button->setObjectName(QStringLiteral("compRun_") + b.key);
    // The lambda outlives the loop, so it needs its own copy of the key.
    const QString actionKey = b.key;
    // The competition is read at the click, so the action gets the newest one received, not the
    // one from when the button was made. Double taps are left to runCompAction, which ignores a
    // second action while one runs.
    connect(button, &QPushButton::clicked, this, [this, actionKey] {
      platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
      if (!container) return;
      platform::async::detach(runCompAction(this, *container, comp_, actionKey));
    });
    buttons_->addWidget(button);
  }
}

}  // namespace dorv::competitions
