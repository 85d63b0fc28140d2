/*
 * Maps a scorecard's sync state, the time a change has waited and the server connection to one of
 * four looks, and paints that look as a small tappable chip. Each refresh reads both providers,
 * derives the look and stores the icon and colours that painting uses; language and theme changes
 * just schedule another refresh. While a change is pending a ticker refreshes too, since the
 * passing of time alone can alter the look. Activating the chip retries and then opens a dialog
 * for the look last derived.
 */
#include "features/competitions/presentation/widgets/comp_sync_chip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/data/server_connection_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"

namespace dorv::competitions {

using namespace std::chrono_literals;

namespace {

constexpr auto kOfflineAfter = 6s;

struct ChipLook {
  QString icon;
  QColor colour;
  QString label;
};

ChipLook chipLook(SyncChipLook look, const QWidget* context) {
  const l10n::AppLocalizations& l = core::l10nOf(context);
  switch (look) {
    case SyncChipLook::saved:
      return {QStringLiteral("cloud_done"), QColor::fromRgba(kCompGreen), l.commonSaved()};
    case SyncChipLook::error:
      return {QStringLiteral("sync_problem"), QColor::fromRgba(kCompRed), l.compSyncError()};
    case SyncChipLook::offline:
      return {QStringLiteral("phone_android"), QColor::fromRgba(kCompAmber), l.compSyncOffline()};
    case SyncChipLook::saving:
      break;
  }
  return {QStringLiteral("cloud_upload"), core::AppColorsX::col(context).textMuted, l.compSyncSaving()};
}

// How results are saved, with the chip's state of the moment.
void showSyncHowDialog(QWidget* context, SyncChipLook look) {
  // The look is a copy, so the open dialog keeps naming the state it was opened with while the
  // chip goes on changing.
  const ChipLook shown = chipLook(look, context);
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  content->setObjectName(QStringLiteral("compSyncHowDialog"));
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new core::MaterialIcon(shown.icon, 24, shown.colour));
  head->addWidget(core::dialogTitle(context, [](const l10n::AppLocalizations& l) { return l.compSyncHowTitle(); }), 1);
  layout->addLayout(head);
  QLabel* now = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  now->setWordWrap(true);
  now->setObjectName(QStringLiteral("compSyncHowNow"));
  // The state's label is looked up inside the callback, so that the sentence and the name within
  // it are resolved together whenever it runs.
  core::bindText(
      now, [look, context](const l10n::AppLocalizations& l) { return l.compSyncNow(chipLook(look, context).label); });
  layout->addWidget(now);
  layout->addSpacing(12);
  QLabel* body = core::dialogBody(context, [](const l10n::AppLocalizations& l) { return l.compSyncHowBody(); });
  body->setObjectName(QStringLiteral("compSyncHowBody"));
  layout->addWidget(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(core::dialogTextButton([](const l10n::AppLocalizations&) { return core::toolkitOkLabel(); },
                                            QVariant(true), QStringLiteral("compSyncHowOk")));
  layout->addLayout(buttons);
  core::showAppDialog(context, content);
}

}  // namespace

SyncChipLook syncChipLookOf(const ScorecardSyncState& state, const QDateTime& deviceNow, bool connected) {
  switch (state.status) {
    case ScorecardSyncStatus::synced:
      return connected ? SyncChipLook::saved : SyncChipLook::offline;
    case ScorecardSyncStatus::error:
      return SyncChipLook::error;
    case ScorecardSyncStatus::pending:
      // The wait must exceed 6 s: after 6000 ms the chip still says saving, after 6001 ms offline.
      // Without a pendingSince the wait is unknown and the look stays at saving; the connection
      // plays no part here.
      if (state.pendingSince &&
          state.pendingSince->msecsTo(deviceNow) > std::chrono::milliseconds(kOfflineAfter).count())
        return SyncChipLook::offline;
      break;
    case ScorecardSyncStatus::loading:
      if (!connected) return SyncChipLook::offline;
      break;
  }
  return SyncChipLook::saving;
}

SyncChip::SyncChip(ClimberAttemptsArgs args, QWidget* parent) : ConsumerWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("compLiveSyncChip"));
  setFixedSize(36, 30);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  blend_ = new platform::ui::Animation(this);
  // The chip's colour changes through this callback alone: as t runs from 0 to 1, each channel,
  // opacity included, moves from from_ to target_ and is midway between them at 0.5.
  connect(blend_, &platform::ui::Animation::valueChanged, this, [this](double t) {
    colour_ = QColor::fromRgbF(float(from_.redF() + (target_.redF() - from_.redF()) * t),
                               float(from_.greenF() + (target_.greenF() - from_.greenF()) * t),
                               float(from_.blueF() + (target_.blueF() - from_.blueF()) * t),
                               float(from_.alphaF() + (target_.alphaF() - from_.alphaF()) * t));
    update();
  });
  core::onLanguageChange(this, [this] { widgetRef().scheduleRefresh(); });
  core::onThemeChange(this, [this] { widgetRef().scheduleRefresh(); });
}

void SyncChip::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const ScorecardSyncState state = ref.watch(scorecardSyncProvider(args_));
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  const bool pending = state.status == ScorecardSyncStatus::pending;
  // The isSet tests keep repeated refreshes during one pending spell from restarting the 2 s
  // period. With ticks 2 s apart, the offline look can come up to about 2 s after the limit has
  // passed.
  if (pending && !ticker_.isSet())
    ticker_ = platform::async::ScopedTimer(s, s.every(2s, [this] { widgetRef().scheduleRefresh(); }));
  else if (!pending && ticker_.isSet())
    ticker_.cancel();
  // A null pointer means that no connection state is known, which counts as connected, so that the
  // chip does not claim to be offline without an answer.
  const bool* connected = ref.watch(core::serverConnectionProvider).valueOrNull();
  look_ = syncChipLookOf(state, s.now(), !connected || *connected);
  const ChipLook shown = chipLook(look_, this);
  // Comparing with target_, not colour_, keeps a refresh during a blend from restarting it. A new
  // target in mid-blend starts from the colour then showing, so nothing jumps; the first one has
  // no colour before it and blends from itself.
  if (shown.colour != target_) {
    // A change of state blends over 220 ms.
    from_ = target_.isValid() ? colour_ : shown.colour;
    target_ = shown.colour;
    blend_->start(0, 1, 220);
  }
  icon_ = shown.icon;
  setToolTip(shown.label);
  setAccessibleName(shown.label);
  setProperty("chipLook", int(look_));
  update();
}

void SyncChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(core::withOpacity(colour_, 0.12));
  p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 20, 20);
  platform::ui::Icon(icon_, 18, colour_).paint(p, QRect((width() - 18) / 2, (height() - 18) / 2, 18, 18));
}

void SyncChip::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the chip cancels the tap.
  if (rect().contains(event->position().toPoint())) tap();
}

void SyncChip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
    tap();
  else
    ConsumerWidget::keyPressEvent(event);
}

void SyncChip::tap() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  // Sends again before the dialog opens, so the retry does not wait for the reader.
  c->notifier(scorecardSyncProvider(args_)).retry();
  showSyncHowDialog(this, look_);
}

}  // namespace dorv::competitions
