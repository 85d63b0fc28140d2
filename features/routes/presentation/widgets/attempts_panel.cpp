/*
 * Shows a route's attempt count and send status for the current user and writes changes through
 * the ascent repository. refresh copies the watched user and record into members, and updateView
 * draws everything from these and from counter_. A tap goes into counter_ and onto the screen
 * first; flushPending then writes the queued changes in the background, one write at a time.
 * Sending and cancelling wait for an answer from the user and then for a write, and check after
 * each wait that the panel still exists. A confirmed send or a written increase also tries to
 * publish a route marked hidden.
 */
#include "features/routes/presentation/widgets/attempts_panel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/ascents/presentation/widgets/send_colours.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/ascents/presentation/providers/ascent_provider.h"
#include "features/ascents/presentation/widgets/send_route_sheet.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/docdb/error.h"
#include "platform/state/provider_container.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"

namespace dorv::routes {
using ascents::AscentRepository;
using ascents::ascentRepositoryProvider;
using ascents::kClimbedNote;
using ascents::kFlashButton;
using ascents::kFlashOrange;
using ascents::kSendBlue;
using ascents::kSentGreen;
using ascents::routeStatProvider;
using ascents::SendRouteSheet;

namespace {

using platform::async::Task;

constexpr int kCounterRadius = 12;
constexpr int kCounterIcon = 24;
constexpr int kCounterPad = 12;
// The fixed width keeps the minus and plus tiles in place when the count gains a digit.
constexpr int kCountWidth = 96;
constexpr int kCountPixels = 40;
constexpr int kStatusRadius = 14;
constexpr int kSendHeight = 52;

// An exception_ptr reveals its type only by being thrown again. The pointer must not be null, so
// callers ask only after a failure; every other kind of error answers false and gets the general
// message.
bool isPermissionDenied(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return e.code() == platform::docdb::ErrorCode::PermissionDenied;
  } catch (...) {
  }
  return false;
}

// The minus and plus tiles: filled in the accent while they have an action, faint and inert
// without one.
class CounterBtn final : public QAbstractButton {
 public:
  CounterBtn(QString icon, QString name) : icon_(std::move(icon)) {
    setObjectName(std::move(name));
    // 24 for the icon plus 12 on each side makes a square of 48 pixels.
    setFixedSize(kCounterIcon + 2 * kCounterPad, kCounterIcon + 2 * kCounterPad);
    setFocusPolicy(Qt::StrongFocus);
    core::onThemeChange(this, [this] { update(); });
  }
  // A disabled button emits no clicked signal, so this also keeps the tap handler from running,
  // besides changing the look.
  void setAction(bool enabled) {
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const core::AppColors c = core::AppColorsX::col(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Three strengths of the same blue tell the states apart: 0.05 without an action, 0.12 at rest
    // and 0.22 while pressed.
    QColor fill = core::withOpacity(kSendBlue, isEnabled() ? 0.12 : 0.05);
    if (isEnabled() && isDown()) fill = core::withOpacity(kSendBlue, 0.22);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), kCounterRadius, kCounterRadius);
    if (hasFocus() && isEnabled()) {
      p.setPen(QPen(c.accent, 2));
      p.setBrush(Qt::NoBrush);
      // The ring is inset by half its pen width and its radius lowered by the same 1 pixel, so it
      // stays inside the tile and follows the corner.
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCounterRadius - 1, kCounterRadius - 1);
    }
    const QColor ink = isEnabled() ? c.accent : core::withOpacity(c.textMuted, 0.5);
    platform::ui::Icon(icon_, kCounterIcon, ink).paint(p, QRectF(kCounterPad, kCounterPad, kCounterIcon, kCounterIcon));
  }

 private:
  QString icon_;
};

// The rounded fill behind the sent status.
class StatusBox final : public QWidget {
 public:
  StatusBox() { setObjectName(QStringLiteral("attemptsStatus")); }
  void setFill(QColor fill) {
    fill_ = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), kStatusRadius, kStatusRadius);
  }

 private:
  QColor fill_;
};

}  // namespace

// Creates every widget once; later changes only alter texts, colours, visibility and enabled state
// in updateView.
RouteAttemptsPanel::RouteAttemptsPanel(ClimbingRoute route, QWidget* parent)
    : ConsumerWidget(parent), route_(std::move(route)) {
  setObjectName(QStringLiteral("routeAttemptsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  QLabel* title = core::themedLabel(17, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("attemptsTitle"));
  column->addWidget(title);

  auto* counterRow = new QHBoxLayout;
  counterRow->setSpacing(16);
  counterRow->addStretch(1);
  minus_ = new CounterBtn(QStringLiteral("remove"), QStringLiteral("attemptsMinus"));
  // Both tiles use the same handler and differ only in the sign of the change.
  connect(minus_, &QAbstractButton::clicked, this, [this] { handleAttemptsTap(-1); });
  counterRow->addWidget(minus_);
  count_ = core::themedLabel(kCountPixels, QFont::Bold, &core::AppColors::text);
  count_->setObjectName(QStringLiteral("attemptsCount"));
  count_->setAlignment(Qt::AlignCenter);
  count_->setFixedWidth(kCountWidth);
  counterRow->addWidget(count_);
  plus_ = new CounterBtn(QStringLiteral("add"), QStringLiteral("attemptsPlus"));
  connect(plus_, &QAbstractButton::clicked, this, [this] { handleAttemptsTap(+1); });
  counterRow->addWidget(plus_);
  counterRow->addStretch(1);
  column->addLayout(counterRow);

  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  // The divider is also the context of the callback, which looks up the border colour for the
  // divider itself.
  core::onThemeChange(divider, [divider] {
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(core::AppColorsX::col(divider).border.name()));
  });
  column->addWidget(divider);

  auto* status = new StatusBox;
  status_ = status;
  auto* statusRow = new QHBoxLayout(status_);
  statusRow->setContentsMargins(16, 12, 16, 12);
  statusRow->setSpacing(8);
  statusRow->addStretch(1);
  statusIcon_ = new QLabel;
  statusIcon_->setTextFormat(Qt::PlainText);
  statusRow->addWidget(statusIcon_);
  statusText_ = new QLabel;
  statusText_->setTextFormat(Qt::PlainText);
  statusText_->setObjectName(QStringLiteral("attemptsStatusText"));
  QFont sf = statusText_->font();
  sf.setPixelSize(16);
  sf.setBold(true);
  statusText_->setFont(sf);
  statusRow->addWidget(statusText_);
  statusRow->addStretch(1);
  column->addWidget(status_);

  cancel_ = new QPushButton;
  cancel_->setObjectName(QStringLiteral("attemptsCancelSend"));
  cancel_->setFlat(true);
  QFont cf = cancel_->font();
  cf.setPixelSize(13);
  cancel_->setFont(cf);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelSend(); });
  column->addWidget(cancel_, 0, Qt::AlignHCenter);

  send_ = new QPushButton;
  send_->setObjectName(QStringLiteral("attemptsSend"));
  send_->setFixedHeight(kSendHeight);
  QFont bf = send_->font();
  bf.setPixelSize(16);
  bf.setBold(true);
  send_->setFont(bf);
  send_->setIcon(platform::ui::Icon(QStringLiteral("flag"), 20, Qt::white).toQIcon());
  connect(send_, &QPushButton::clicked, this, [this] { send(); });
  column->addWidget(send_);

  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 16, 16));
  outer->addWidget(card);

  // The callbacks are registered only after all widgets exist, because updateView touches every
  // one of them.
  core::onLanguageChange(this, [this, title] {
    title->setText(core::l10nOf(this).ascentAttempts());
    updateView();
  });
  core::onThemeChange(this, [this] { updateView(); });
  updateView();
}

// Ends the lifetime before any member is destroyed, so a coroutine that resumes later sees a dead
// token and returns without touching the panel.
RouteAttemptsPanel::~RouteAttemptsPanel() { lifetime_.end(); }

void RouteAttemptsPanel::setRoute(ClimbingRoute route) {
  route_ = std::move(route);
  updateView();
}

void RouteAttemptsPanel::refresh(platform::state::WidgetRef& ref) {
  // Without a container nothing can be watched, and the last known user and record stay.
  if (!ref.container()) return;
  user_ = ref.watch(auth::currentUserProvider);
  const auto stat = ref.watch(routeStatProvider(route_.id));
  // There are two kinds of absence: a null pointer when the provider has no value, and an empty
  // optional when the value says there is no record. Both leave record_ empty.
  const std::optional<RouteStat>* value = stat.valueOrNull();
  record_ = value ? *value : std::nullopt;
  updateView();
}

// Draws from the members alone and starts no write, so it may be called after any change. It must
// follow the change, since nothing here observes the members.
void RouteAttemptsPanel::updateView() {
  const bool signedIn = user_.has_value();
  const qint64 stored = storedCount();
  // The number goes through counter_ instead of straight from the record, so taps show before
  // their write is finished.
  const qint64 shown = counter_.shown(stored);
  const bool sent = isSent();
  const core::AppColors c = core::AppColorsX::col(this);
  const l10n::AppLocalizations& l = core::l10nOf(this);

  count_->setText(QString::number(shown));
  // Minus also needs a count above 0, so at 0 only plus is active; signed out, both are inert. The
  // casts hold because the constructor puts CounterBtn objects into these members; a different
  // widget there would make them undefined.
  static_cast<CounterBtn*>(minus_)->setAction(signedIn && shown > 0 && counter_.canTap(-1, stored));
  static_cast<CounterBtn*>(plus_)->setAction(signedIn && counter_.canTap(+1, stored));
  // The tiles paint an icon and carry no text, so assistive tools need these names.
  minus_->setAccessibleName(QStringLiteral("−"));
  plus_->setAccessibleName(QStringLiteral("+"));

  // The status with its cancel button and the send button exclude each other: exactly one of the
  // two groups is shown.
  status_->setVisible(sent);
  cancel_->setVisible(sent);
  send_->setVisible(!sent);
  if (sent) {
    // A send with 0 attempts before it is a flash: a count of 0 gives the flash text in the
    // warning colour, a count of 3 the sent text in the success colour.
    const bool flash = shown == 0;
    const QColor ink = flash ? c.warning : c.success;
    static_cast<StatusBox*>(status_)->setFill(core::withOpacity(flash ? kFlashOrange : kSentGreen, 0.10));
    // Rendered for the screen's pixel ratio, or the icon would look blurred on a high-density
    // display.
    statusIcon_->setPixmap(platform::ui::Icon(QStringLiteral("check_circle"), 22, ink).pixmap(devicePixelRatioF()));
    statusText_->setText(flash ? l.ascentFlash() : l.ascentSent());
    QPalette pal = statusText_->palette();
    pal.setColor(QPalette::WindowText, ink);
    statusText_->setPalette(pal);
    cancel_->setText(l.cancel_climb());
    cancel_->setIcon(platform::ui::Icon(QStringLiteral("close"), 16, c.textMuted).toQIcon());
    cancel_->setEnabled(signedIn);
    cancel_->setCursor(signedIn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    cancel_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }")
            .arg(c.textMuted.name()));
  } else {
    // Uses the same limit as the sent status: at 0 the button offers a flash, from 1 on a normal
    // send.
    const QColor fill = shown > 0 ? kSendBlue : kFlashButton;
    send_->setText(shown > 0 ? l.ascentSend() : l.ascentFlash());
    send_->setEnabled(signedIn);
    send_->setCursor(signedIn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The disabled fill is written as #AARRGGBB because the plain colour name drops the alpha, and
    // the button would then look enabled.
    send_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }"
                       "QPushButton:disabled { background: %2; color: white; }")
            .arg(fill.name(), core::withOpacity(fill, 0.45).name(QColor::HexArgb)));
  }
}

// A change that counter_ refuses causes neither a redraw nor a write. An accepted one is drawn
// before the write starts, so the number answers at once even on a slow connection.
void RouteAttemptsPanel::handleAttemptsTap(qint64 change) {
  if (!user_) return;
  if (!counter_.tap(change, storedCount())) return;
  updateView();
  platform::async::detach(flushPending());
}

Task<void> RouteAttemptsPanel::flushPending() {
  // Only one loop runs at a time. A tap during a write is turned away here, but its change is
  // already queued and the running loop takes it on a later turn.
  if (counter_.flushing() || !user_) co_return;
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  // Marked before the first wait, so a second call cannot slip in between.
  counter_.beginFlush();
  // The token is copied into the coroutine's frame, where it can still be asked after the panel is
  // gone. User id and route are fixed here as well, so every write of this run goes to the same
  // user and route.
  const platform::async::AliveToken alive = lifetime_.token();
  const std::shared_ptr<AscentRepository> repository = container->read(ascentRepositoryProvider);
  const QString uid = user_->uid;
  const RouteKey route{route_.wallId, route_.id};
  while (true) {
    const qint64 change = counter_.takeQueued();
    // Zero means the queue is empty, and the loop ends.
    if (change == 0) break;
    std::exception_ptr failure;
    try {
      Task<void> writing = repository->updateAttempts(uid, route, change);
      co_await writing;
    } catch (...) {
      // The error is only stored here; showing it touches the panel and has to wait for the check
      // below.
      failure = std::current_exception();
    }
    // The panel went while the write ran: nothing of it is left to update.
    if (!alive) co_return;
    if (failure) {
      // A failure ends this run. The counter is told first so that the redraw shows its corrected
      // state, and the next accepted tap starts a new run.
      counter_.failed();
      updateView();
      const l10n::AppLocalizations& l = core::l10nOf(this);
      core::showDorvNote(this, isPermissionDenied(failure) ? l.routeNoPermissionAttempts() : l.attempts_save_failed(),
                         {.error = true});
      break;
    }
    counter_.written();
    // Only added attempts count as climbing; a correction downwards publishes nothing.
    if (change > 0) publishAfterClimb();
  }
  // Reached by both ways out of the loop, so later taps can flush again. The early return for a
  // vanished panel skips it because counter_ went with the panel.
  counter_.endFlush();
}

void RouteAttemptsPanel::send() {
  if (!user_ || isSent()) return;
  core::hapticsOf(this)->perform(platform::device::HapticCue::mediumImpact);
  // The count and the record are passed as copies from the moment of the tap.
  platform::async::detach(handleSend(shownCount(), record_));
}

// The count at the tap decides the closing message, even if the panel's count changes while the
// question is open.
Task<void> RouteAttemptsPanel::handleSend(qint64 shown, std::optional<RouteStat> record) {
  if (!user_ || (record && record->sent)) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  Task<std::optional<QString>> asking =
      SendRouteSheet::show(this, shown, record ? record->difficultyOpinion : std::nullopt, route_.grade);
  const std::optional<QString> result = co_await asking;
  // No result means the question was closed without sending. The user is checked again because a
  // sign-out can happen during the wait.
  if (!alive || !result || !user_) co_return;
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  // An empty answer is a send without an opinion on the grade, so it is passed on as no opinion;
  // only a text such as a grade is recorded.
  const std::optional<QString> opinion = result->isEmpty() ? std::nullopt : result;
  const std::shared_ptr<AscentRepository> repository = container->read(ascentRepositoryProvider);
  // Copied so that the write keeps its own user data if the member changes meanwhile.
  const auth::AppUser user = *user_;
  std::exception_ptr failure;
  try {
    Task<void> writing = repository->confirmSend(user.uid, {route_.wallId, route_.id}, opinion, route_.grade,
                                                 route_.name, user.displayName, user.photoUrl);
    co_await writing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    // Refused within the wait: nothing was recorded, so nothing is published either.
    core::showDorvNote(this, core::userErrorText(this, failure), {.error = true});
    co_return;
  }
  // Comes after the failure check, so a route is published only for a send that went through.
  publishAfterClimb();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // With 0 attempts at the tap the note celebrates a flash, otherwise a climb.
  if (shown == 0)
    showSnack(l.flash_exclamation(), kFlashButton);
  else
    showSnack(l.climbed_exclamation(), kClimbedNote);
}

void RouteAttemptsPanel::cancelSend() {
  if (!user_) return;
  platform::async::detach(handleCancelSend());
}

Task<void> RouteAttemptsPanel::handleCancelSend() {
  if (!user_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  core::ConfirmOptions options;
  // The texts are filled in by a callback from the catalogue it is handed, not fixed here as
  // strings.
  options.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = l.cancel_climb();
    o.body = l.confirm_cancel_climb();
    o.cancelLabel = l.commonCancelLabel();
    o.confirmLabel = l.yes_cancel();
  };
  options.destructive = true;
  options.icon = QStringLiteral("close");
  platform::ui::CompletionPtr question = core::openDorvConfirm(this, options);
  Task<std::optional<QVariant>> asking = core::awaitCompletion(question);
  const std::optional<QVariant> value = co_await asking;
  // Only a real boolean true counts as yes. A dismissed question has no value, and without the
  // type check toBool would also accept things like a non-zero number.
  const bool yes = value && value->typeId() == QMetaType::Bool && value->toBool();
  // Nothing waits between this check and the use of user_ in the write below, so the user cannot
  // vanish in between.
  if (!alive || !yes || !user_) co_return;
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const std::shared_ptr<AscentRepository> repository = container->read(ascentRepositoryProvider);
  std::exception_ptr failure;
  try {
    Task<void> writing = repository->cancelSend(user_->uid, route_.id);
    co_await writing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  // The catalogue is fetched after the waits, so a language chosen meanwhile applies to the
  // messages.
  const l10n::AppLocalizations& now = core::l10nOf(this);
  if (failure) {
    core::showDorvNote(this, isPermissionDenied(failure) ? now.no_permission_cancel_climb() : now.cancel_climb_failed(),
                       {.error = true});
    co_return;
  }
  // Only the counter is reset here, before the redraw that reads it; record_ changes when refresh
  // delivers the new record.
  counter_.reset();
  updateView();
  // The theme's own note, text and ground together: white text belongs only on the coloured fills.
  platform::ui::Note note;
  note.text = now.routeSendCancelled();
  note.style = core::AppTheme::at(this).noteStyle();
  platform::ui::NoteHost::of(this)->show(note);
}

// Does nothing for a route that is already visible, which spares a write for most climbs.
void RouteAttemptsPanel::publishAfterClimb() {
  if (!route_.hidden) return;
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) return;
  const std::shared_ptr<RouteRepository> routes = container->read(routeRepositoryProvider);
  const QString wallId = route_.wallId;
  const QString routeId = route_.id;
  // Not awaited and its failure ignored: offline the route stays hidden until a later climb.
  platform::async::detach([](std::shared_ptr<RouteRepository> repository, QString wall, QString route) -> Task<void> {
    try {
      Task<void> publishing = repository->publishIfHidden(wall, route);
      co_await publishing;
    } catch (...) {
    }
  }(routes, wallId, routeId));
}

// Starts from the theme's note style and replaces only the ground and the text colour; both must
// change together, because the theme's text colour is not chosen for these fills.
void RouteAttemptsPanel::showSnack(const QString& text, const QColor& fill) {
  platform::ui::Note note;
  note.text = text;
  note.style = core::AppTheme::at(this).noteStyle();
  note.style.background = fill;
  note.style.text = Qt::white;
  platform::ui::NoteHost::of(this)->show(note);
}

}  // namespace dorv::routes
