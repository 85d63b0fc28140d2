/*
 * Shows the sheet for deleting an account, which offers a web page for a manual request and a
 * deletion within the app. The latter moves from idle through a countdown to ready, and only then
 * can the button start the deletion. Each change of phase rebuilds the middle part from the
 * members that hold the state. A deletion that succeeds closes the sheet and goes to the login,
 * while one that fails shows a note and allows another try. The countdown and the deletion can
 * outlast the sheet, so both check a lifetime token before touching it.
 */
#include "features/profile/presentation/delete_account_sheet.h"

#include "core/widgets/interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/app_hosts.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/app_router.h"
#include "core/services/account_deletion_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/profile_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::profile {

using platform::async::Task;

// Builds a card of icon square, label and chevron. The icons start without a colour; the theme
// callback at the end sets it. The optional colour replaces the defaults for icon, tint and label,
// but not for the chevron.
ActionTile::ActionTile(QString icon, core::LocalText label, std::function<void()> onTap, std::optional<QColor> color,
                       QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* square = new QLabel;
  square->setFixedSize(40, 40);
  auto* glyph = new core::MaterialIcon(icon, 22, QColor(), square);
  // Centres the 22 pixel glyph in the 40 pixel square: (40 - 22) / 2 = 9.
  glyph->setGeometry(9, 9, 22, 22);
  row->addWidget(square);
  QLabel* text = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  text->setObjectName(QStringLiteral("actionTileLabel"));
  core::bindText(text, std::move(label));
  text->setWordWrap(true);
  // The stretch lets the label take the free width, which pushes the chevron to the right edge.
  row->addWidget(text, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
  row->addWidget(chevron);
  auto* card = new core::DorvCard(body);
  card->setPadding(QMargins(14, 12, 14, 12));
  card->setGuardedTap(true);
  card->setOnTap(std::move(onTap));
  outer->addWidget(card);
  // Captures the colour by value, so a tile given one keeps it through theme changes; an owner
  // whose colour depends on the theme has to build a new tile.
  core::onThemeChange(this, [this, square, glyph, text, chevron, color] {
    const core::AppColors c = core::AppColorsX::col(this);
    QColor tint = color.value_or(QColor::fromRgba(core::kBrandBlue));
    tint.setAlphaF(0.12);
    // The name must include the alpha; the plain form would drop it and make the square solid.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    glyph->setColor(color.value_or(c.accent));
    // Without a colour of its own the label keeps the one from themedLabel.
    if (color) text->setStyleSheet(QStringLiteral("color: %1;").arg(color->name()));
    chevron->setColor(c.textMuted);
  });
}

namespace {

// The warning box: pale red, its border stronger once the button is armed.
class WarningBox final : public QWidget {
 public:
  WarningBox(bool strong, QWidget* parent = nullptr) : QWidget(parent), strong_(strong) {}

 protected:
  // Reads the theme at each paint, so the box stores only whether it is strong.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = core::AppColorsX::isDark(this);
    QColor fill = QColor::fromRgba(kDangerPale);
    // In the dark theme the pale fill gives way to a thin wash of red over the background.
    if (dark) {
      fill = QColor::fromRgba(core::kErrorRed);
      fill.setAlphaF(0.14);
    }
    QColor border = QColor::fromRgba(core::kErrorRed);
    border.setAlphaF(strong_ ? 1.0 : 0.45);
    p.setPen(QPen(border, strong_ ? 2 : 1));
    p.setBrush(fill);
    // The inset of 1 leaves room for half of the pen, which is drawn centred on the outline and
    // would otherwise be clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
  }

 private:
  bool strong_;
};

// The host comes from the app's configuration, so the page follows the site the program is set up
// for.
QString deletePageUrl() {
  return QStringLiteral("https://") + core::AppConfig::webHost() + QStringLiteral("/web/delete-account.html");
}

}  // namespace

// The title, the manual tile and the info link are built once and update themselves on a language
// or theme change. Only the part in phaseBox_ is replaced later.
DeleteAccountSheet::DeleteAccountSheet(platform::state::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("deleteAccountSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(12);
  QLabel* title = new QLabel;
  title->setObjectName(QStringLiteral("deleteAccountTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  core::bindText(title, [](const l10n::AppLocalizations& l) { return l.delete_account(); });
  core::onThemeChange(title, [title] {
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(dangerTextColour(title).name()));
  });
  column->addWidget(title);
  auto* manual = new ActionTile(
      QStringLiteral("open_in_browser"), [](const l10n::AppLocalizations& t) { return t.deleteAccountManualRequest(); },
      [this] { openUrl(); });
  manual->setObjectName(QStringLiteral("deleteAccountManual"));
  column->addWidget(manual);
  // A layout of its own keeps the changing part between the manual tile and the info link each
  // time it is replaced.
  phaseBox_ = new QVBoxLayout;
  phaseBox_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(phaseBox_);
  auto* info = new QPushButton;
  info->setObjectName(QStringLiteral("deleteAccountInfo"));
  info->setFlat(true);
  info->setCursor(Qt::PointingHandCursor);
  core::bindText(info, [](const l10n::AppLocalizations& t) { return t.deleteAccountInfoLink(); });
  core::onThemeChange(info, [info] {
    const core::AppColors c = core::AppColorsX::col(info);
    info->setIcon(platform::ui::Icon(QStringLiteral("info_outline"), 18, c.textSecondary).toQIcon());
    info->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; font-size: 14px; }")
                            .arg(c.textSecondary.name()));
  });
  connect(info, &QPushButton::clicked, this, [this] { openUrl(); });
  column->addWidget(info, 0, Qt::AlignHCenter);
  rebuild();
  // The phase view takes its texts and colours when it is built, so it has to be built anew here.
  // Phase, seconds and the deleting flag are members, so a change in mid-countdown loses nothing.
  core::onLanguageOrThemeChange(this, [this] { rebuild(); });
}

// Ending the lifetime marks the tokens already handed out as dead, so a tick or a deletion that
// resumes later leaves the sheet alone.
DeleteAccountSheet::~DeleteAccountSheet() {
  lifetime_.end();
  timer_.cancel();
}

void DeleteAccountSheet::openUrl() { platform::async::detach(core::openWebLink(this, deletePageUrl())); }

// Runs only from idle, so a second tap cannot start another timer or set the seconds back.
void DeleteAccountSheet::startCountdown() {
  if (phase_ != Phase::idle) return;
  phase_ = Phase::counting;
  secondsLeft_ = kCountdownSeconds;
  // Shows the full number at once; the first tick comes only after a second.
  rebuild();
  platform::async::Scheduler& scheduler = platform::async::defaultScheduler();
  const platform::async::AliveToken alive = lifetime_.token();
  // Each tick takes one second off and rebuilds the view. Started at 3, it would show 3, 2 and 1,
  // and the third tick would stop the timer and arm the button.
  timer_ = platform::async::ScopedTimer(scheduler, scheduler.every(std::chrono::seconds(1), [this, alive] {
    if (!alive) return;
    --secondsLeft_;
    if (secondsLeft_ <= 0) {
      phase_ = Phase::ready;
      timer_.cancel();
    }
    rebuild();
  }));
}

// Replaces the phase view with one built from the current state. Idle gives the tile that starts
// the countdown; counting and ready share the warning box and differ in the lower part. Callers
// must set the members before calling it.
void DeleteAccountSheet::rebuild() {
  // Deleted later, not at once, because the call can come from a tap on this very view, which must
  // survive until its handler returns.
  if (phaseView_) phaseView_->deleteLater();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QColor red = QColor::fromRgba(core::kErrorRed);
  if (phase_ == Phase::idle) {
    // The tile fixes the colour it is given, so the danger colour for a new theme arrives through
    // the rebuild.
    auto* tile = new ActionTile(
        QStringLiteral("delete_forever"), [](const l10n::AppLocalizations& t) { return t.deleteAccountViaApp(); },
        [this] { startCountdown(); }, dangerTextColour(this));
    tile->setObjectName(QStringLiteral("deleteAccountViaApp"));
    phaseView_ = tile;
    phaseBox_->addWidget(phaseView_);
    return;
  }
  // Strong only in the ready phase, which includes a running deletion.
  auto* box = new WarningBox(phase_ == Phase::ready);
  box->setObjectName(QStringLiteral("deleteAccountWarning"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* warning = new QHBoxLayout;
  warning->setSpacing(8);
  warning->addWidget(new core::MaterialIcon(QStringLiteral("warning_amber"), 22, dangerTextColour(this)));
  QLabel* irreversible = new QLabel(l.deleteAccountIrreversible());
  irreversible->setObjectName(QStringLiteral("deleteAccountIrreversible"));
  irreversible->setTextFormat(Qt::PlainText);
  irreversible->setWordWrap(true);
  irreversible->setStyleSheet(
      QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(dangerTextColour(this).name()));
  warning->addWidget(irreversible, 1);
  column->addLayout(warning);
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("deleteAccountConfirm"));
  button->setMinimumHeight(48);
  // While counting, the button is already in place but disabled, so its position and wording are
  // known before it can act.
  if (phase_ == Phase::counting) {
    QLabel* seconds = new QLabel(l.unitSecondsShort(secondsLeft_));
    seconds->setObjectName(QStringLiteral("deleteAccountSeconds"));
    seconds->setTextFormat(Qt::PlainText);
    seconds->setAlignment(Qt::AlignCenter);
    seconds->setStyleSheet(
        QStringLiteral("color: %1; font-size: 48px; font-weight: 800;").arg(dangerTextColour(this).name()));
    column->addWidget(seconds);
    button->setText(l.deleteAccountConfirmBtn());
    button->setEnabled(false);
    QColor light = red;
    light.setAlphaF(0.55);
    // The single colour fills both places marked %1, since arg replaces every occurrence of that
    // marker.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1.5px solid %1; "
                                         "border-radius: 12px; font-size: 15px; font-weight: 600; }")
                              .arg(light.name(QColor::HexArgb)));
  } else {
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: "
                                         "12px; font-size: 15px; font-weight: 700; }")
                              .arg(QColor::fromRgba(kDangerDark).name()));
    button->setCursor(Qt::PointingHandCursor);
    // During the deletion the button gets a spinner and no click handler, so pressing it does
    // nothing.
    if (deleting_) {
      auto* spinner = new core::CircularProgressIndicator(20, 2.5, Qt::white);
      auto* row = new QHBoxLayout(button);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
      button->setText(l.deleteAccountConfirmBtn());
      // The clicked handler cannot await, so the task is detached and reports its own failures.
      connect(button, &QPushButton::clicked, this, [this] { platform::async::detach(deleteAccount()); });
    }
  }
  column->addWidget(button);
  phaseView_ = box;
  phaseBox_->addWidget(phaseView_);
}

// Runs the deletion and handles its outcome. Everything it needs from the container is read before
// the await, because the sign-out during the deletion may rebuild the session.
Task<void> DeleteAccountSheet::deleteAccount() {
  // Repeats the check that the buttons imply, so a deletion can neither overlap another nor start
  // before the countdown has ended.
  if (deleting_ || phase_ != Phase::ready) co_return;
  platform::state::ProviderContainer* c = container_.get();
  if (!c) co_return;
  // Set before the first suspension, so a second call on the same thread stops at the check above.
  deleting_ = true;
  rebuild();
  const platform::async::AliveToken alive = lifetime_.token();
  // Held as a shared pointer, so the repository stays alive across the await even if the container
  // lets go of it.
  const std::shared_ptr<auth::AuthRepository> repository = c->read(auth::authRepositoryProvider);
  auth::AccountsBackend* accounts = c->read(auth::accountsBackendProvider);
  platform::docdb::Database* db = c->read(core::databaseProvider);
  platform::storage::Storage* storage = c->read(core::storageProvider);
  const std::shared_ptr<platform::router::Router> router = c->read(core::routerProvider);
  std::exception_ptr failure;
  try {
    // Thrown inside the try, so a missing backend ends like a failed deletion, with a note and an
    // armed button. The storage is not checked here and is passed on as it is, null included.
    if (!accounts || !accounts->auth || !db || !repository) throw std::runtime_error("No authenticated user");
    // Lives in the coroutine's frame, so it outlasts the deletion awaited below.
    core::AccountDeletionService service(*accounts->auth, *db, storage);
    Task<void> deleting = service.deleteCurrentUser(*repository);
    co_await deleting;
  } catch (...) {
    // The exception is only kept here; it is dealt with after the check that the sheet still
    // exists.
    failure = std::current_exception();
  }
  // No member and no widget may be touched before this check, as the sheet can be destroyed during
  // the await.
  if (!alive) co_return;
  // The deleting flag stays set on success, so the closing sheet cannot start a second deletion.
  if (!failure) {
    // Closes the sheet and leaves nothing to go back to. The sign-out at the end of the deletion
    // may already have rebuilt the session, whose new router leads to the login by itself.
    platform::ui::closeOverlay(this);
    // The router was read before the deletion and may belong to the old session; it is used only
    // while the container still exists.
    if (router && container_.get()) {
      // The account is already gone at this point, so a failed navigation must not be reported as
      // a failed deletion.
      try {
        router->go(QStringLiteral("/login"));
      } catch (const std::exception&) {
      }
    }
    co_return;
  }
  // Cleared before the rebuild, which reads it to choose between spinner and button. The phase
  // stays ready, so the user can try again without another countdown.
  deleting_ = false;
  rebuild();
  const QString text = platform::async::describeError(failure);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Tells the case apart by words in the error's description, so these must match what the
  // deletion service and the auth backend report. A login that is too old then gets its own
  // message instead of the general one.
  const bool reauth =
      text.contains(QStringLiteral("requires-recent-login")) || text.contains(QStringLiteral("Re-authentication"));
  core::showDorvNote(this, reauth ? l.deleteAccountReauth() : l.deleteAccountFailed(),
                     core::DorvNoteOptions{.error = true});
}

// Shows the sheet and finishes when it has closed, so a caller can await it.
Task<void> showDeleteAccountSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  // The root navigator as host puts the sheet above nested pages; without a router it opens on the
  // given widget.
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  // Nothing is shown without a host, which also covers a router that has no root navigator.
  if (!host) co_return;
  platform::ui::SheetOptions options;
  options.maxHeightFraction = 1.0;
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  // The container is looked up from the context and passed in, because the new sheet has no parent
  // yet through which it could find a scope.
  auto* sheet = new DeleteAccountSheet(platform::state::ProviderScope::containerOf(context));
  // Kept in a variable instead of being awaited at once, so that the guard is told before the wait
  // for the closing begins.
  Task<void> closing = core::awaitClosed(platform::ui::showModalSheet(host, sheet, options));
  // The sheet is where the tap led, as a page pushed would be: the guard against double taps does
  // not hold back the next tap on the settings once it is closed (by Escape, say).
  core::TapGuard::navigationHappened();
  co_await closing;
  core::TapGuard::navigationHappened();
}

}  // namespace dorv::profile
