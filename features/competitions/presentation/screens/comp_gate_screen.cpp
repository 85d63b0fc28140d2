/*
 * Decides what stands between opening a competition and its live screen: a loader, an error, a
 * notice or the password form. refresh() picks one from the watched providers, top to bottom, and
 * leaves through goLive() when no password is needed. The button, the return key and a link's
 * password lead to join(), which tries the typed text against the repository and ends in goLive()
 * or a message under the field. The two share unconfirmedJoin_, which stops a participant document
 * from counting while its join is unsettled, and wentLive_, which lets the navigation happen once.
 * Deferred steps ask the lifetime_ token whether the screen still exists.
 */
#include "features/competitions/presentation/screens/comp_gate_screen.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/updater/update_views.h"
#include "core/utils/dorv_link.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "core/widgets/transitional_screens.h"
#include "features/competitions/domain/competition_entity.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "l10n/app_localizations.h"
#include "platform/async/errors.h"
#include "platform/async/timeout.h"
#include "platform/device/haptics.h"
#include "platform/docdb/error.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/scroll_view.h"

namespace dorv::competitions {

using platform::async::Task;

namespace {

// The trophy in a 64 px circle filled with the accent at 8 %.
class TrophyMark final : public QWidget {
 public:
  // The 32 px icon sits at 16, since (64 - 32) / 2 = 16 centres it in the circle. It starts
  // without a valid colour and gets one from the theme callback.
  TrophyMark() {
    setFixedSize(64, 64);
    icon_ = new core::MaterialIcon(QStringLiteral("emoji_events"), 32, QColor(), this);
    icon_->setGeometry(16, 16, 32, 32);
    icon_->setAlignment(Qt::AlignCenter);
    core::onThemeChange(this, [this] {
      icon_->setColor(core::AppColorsX::col(this).accent);
      // The circle's colour is looked up while painting, so a repaint is enough to change it.
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(core::AppColorsX::col(this).accent, 0.08));
    p.drawEllipse(rect());
  }

 private:
  core::MaterialIcon* icon_;
};

// The box tinted with the accent at 6 % that says who joins.
class TintedBox final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(core::AppColorsX::col(this).accent, 0.06));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// Takes the colour as a pointer to a member of AppColors, not as a value, so the label is tied to
// a role that can be looked up again in another theme. Plain text keeps markup in a competition's
// location or a climber's name from being rendered, which QLabel would otherwise detect by itself.
QLabel* gateLabel(int pixelSize, QFont::Weight weight, QColor core::AppColors::*role) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  core::followTextColour(label, role);
  return label;
}

void gateHaptic(const QWidget* context, platform::device::HapticCue cue) {
  if (const auto haptics = core::hapticsOf(context)) haptics->perform(cue);
}

}  // namespace

// The passwords to try, in order: the trimmed text as typed, then its lower-case form if that
// differs. " Rock7 " gives "Rock7" and "rock7", while "rock7" gives just itself. Blank input gives
// an empty list, on which join() does nothing.
QStringList joinCandidates(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  QStringList out{text};
  const QString lower = text.toLower();
  if (lower != text) out.append(lower);
  return out;
}

// Builds the stack with the loader and an empty gate page. The form is left to buildForm(), so a
// climber who is passed straight on never causes it to be made.
CompGateScreen::CompGateScreen(QString compId, std::optional<QString> password, bool fromLink, QWidget* parent)
    : ConsumerWidget(parent), compId_(std::move(compId)), password_(std::move(password)), fromLink_(fromLink) {
  setObjectName(QStringLiteral("compGateScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* host = new QWidget;
  stack_ = new QStackedLayout(host);
  outer->addWidget(host);
  loading_ = core::centredLoader();
  stack_->addWidget(loading_);

  // The gate page itself: the bar above the form.
  page_ = new QWidget;
  // The page fills itself with its palette's Window colour, which the theme callback below sets to
  // the app's background.
  page_->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::FrostedAppBar;
  bar_->setObjectName(QStringLiteral("compGateBar"));
  bar_->setBackFallback(QStringLiteral("/home"));
  column->addWidget(bar_);
  core::onThemeChange(page_, [this] {
    QPalette pal = page_->palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(page_).background);
    page_->setPalette(pal);
  });
  stack_->addWidget(page_);
  // Must come after stack_ and loading_ are set, as it uses both.
  showLoading();
}

// Ends the token first, so that queued callbacks and a join still waiting see that the screen is
// gone.
CompGateScreen::~CompGateScreen() { lifetime_.end(); }

QString CompGateScreen::state() const { return state_; }

void CompGateScreen::showLoading() {
  state_ = QStringLiteral("loading");
  stack_->setCurrentWidget(loading_);
}

// Keeps at most one extra page: the previous one leaves the stack and is deleted later, from the
// event loop, because one of its own signals may still be running. Callers compare state_ first,
// so a repeated refresh does not rebuild the page already shown.
void CompGateScreen::showOther(const QString& state, QWidget* page) {
  if (other_) {
    stack_->removeWidget(other_);
    other_->deleteLater();
  }
  other_ = page;
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  state_ = state;
}

// Each early return below settles what is shown, so the order of the checks matters: climber,
// competition, scoring version, then participation.
void CompGateScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<QString> uid = ref.watch(climberUidProvider);
  const std::optional<QString> name = ref.watch(climberNameProvider);
  if (!uid) {
    showLoading();
    return;
  }
  const auto comp = ref.watch(competitionByIdProvider(compId_));
  const std::optional<CompetitionEntity>* found = comp.valueOrNull();
  if (!found) {
    // Reached just when there is no value at all: an error that comes with an earlier value does
    // not replace the page. While a retry is loading the loader shows, which also changes state_,
    // so a second failure builds a new page with the new error.
    if (comp.hasError() && !comp.isLoading()) {
      if (state_ == QStringLiteral("error")) return;
      auto* errorPage = new QWidget;
      auto* column = new QVBoxLayout(errorPage);
      column->setContentsMargins(0, 0, 0, 0);
      auto* bar = new core::FrostedAppBar;
      bar->setBackFallback(QStringLiteral("/home"));
      column->addWidget(bar);
      column->addWidget(new core::AsyncErrorView(comp.error(),
                                                 [this] {
                                                   if (platform::state::ProviderContainer* c = widgetRef().container())
                                                     c->invalidate(competitionByIdProvider(compId_));
                                                 }),
                        1);
      showOther(QStringLiteral("error"), errorPage);
    } else {
      showLoading();
    }
    return;
  }
  // Two levels of absence: a null found means nothing has loaded yet, an empty optional inside it
  // means the competition does not exist.
  if (!*found) {
    if (state_ != QStringLiteral("missing")) showOther(QStringLiteral("missing"), new core::NotAvailableScaffold);
    return;
  }
  const CompetitionEntity& c = **found;
  // Just version 2 goes on to the password check: 3 and above ask for an update, 1 and below go
  // live without joining.
  if (c.scoringVersion > 2) {
    if (state_ != QStringLiteral("update")) showOther(QStringLiteral("update"), new core::UpdateRequiredScaffold);
    return;
  }
  if (c.scoringVersion <= 1) {
    goLive();
    showLoading();
    return;
  }
  const auto participant = ref.watch(isParticipantProvider(ClimberAttemptsArgs{compId_, *uid}));
  const bool* joined = participant.valueOrNull();
  if (!joined) {
    showLoading();
    return;
  }
  // Once the document reads as not joined, the device holds no copy of a refused write, so a later
  // joined reading may count again.
  if (!*joined) unconfirmedJoin_ = false;
  // Finished and migrated competitions open without a password, whether or not the climber joined.
  if ((*joined && !unconfirmedJoin_) || c.status == CompetitionStatus::finished ||
      c.status == CompetitionStatus::migrated) {
    goLive();
    showLoading();
    return;
  }
  // The navigation is already queued, so the form must not flash up before it.
  if (wentLive_) {
    showLoading();
    return;
  }
  const QString climber = name.value_or(core::l10nOf(this).roleClimber());
  if (fromLink_ && !autoJoined_ && password_ && !password_->isEmpty()) {
    // Set before scheduling, so further refreshes queue no second attempt and a refused link
    // password is not sent again and again; the climber can still correct it in the field.
    autoJoined_ = true;
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    // Deferred because join() reads the password from field_, which showForm() below may only now
    // create. The uid and name are captured by value, as refresh() has returned by then.
    s.after(std::chrono::milliseconds(0), [this, alive = lifetime_.token(), user = *uid, climber] {
      if (alive) platform::async::detach(join(user, climber));
    });
  }
  showForm(c, *uid, climber);
}

// Runs once, from showForm(), which takes a set form_ as the sign that the widgets exist. uid_ and
// name_ must be set before, since the callbacks here read them.
void CompGateScreen::buildForm() {
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("compGateScroll"));
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(content);
  const int side = int(core::contentSidePadding(this));
  outer->setContentsMargins(side, 16, side, 24);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new TrophyMark, 0, Qt::AlignHCenter);
  QLabel* title = gateLabel(22, QFont::ExtraBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("compGateTitle"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  location_ = gateLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  location_->setObjectName(QStringLiteral("compGateLocation"));
  location_->setAlignment(Qt::AlignCenter);
  location_->setWordWrap(true);
  column->addWidget(location_);

  auto* who = new TintedBox;
  auto* whoRow = new QVBoxLayout(who);
  whoRow->setContentsMargins(12, 10, 12, 10);
  loggedInAs_ = gateLabel(14, QFont::Normal, &core::AppColors::text);
  loggedInAs_->setObjectName(QStringLiteral("compGateLoggedInAs"));
  loggedInAs_->setWordWrap(true);
  whoRow->addWidget(loggedInAs_);
  column->addWidget(who);

  // Filled with the password the screen was opened with, which is how a link's password reaches
  // join().
  field_ = new core::DorvTextField(password_.value_or(QString()));
  field_->setObjectName(QStringLiteral("compGatePassword"));
  field_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                              Qt::ImhHiddenText);
  field_->addAction(platform::ui::Icon(QStringLiteral("lock"), 20, QColor(0x80, 0x80, 0x80)).toQIcon(),
                    QLineEdit::LeadingPosition);
  eye_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  eye_->setObjectName(QStringLiteral("compGateEye"));
  connect(eye_, &QAction::triggered, this, [this] {
    obscure_ = !obscure_;
    showEye();
  });
  // textEdited fires for the user's typing but not for setText(), so the message goes away as soon
  // as the password is corrected.
  connect(field_, &QLineEdit::textEdited, this, [this] { setError({}); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { platform::async::detach(join(uid_, name_)); });
  formField_ = new core::DorvFormField(field_);
  formField_->setObjectName(QStringLiteral("compGatePasswordField"));
  column->addWidget(formField_);

  joinButton_ = new core::GradientButton(QString());
  joinButton_->setObjectName(QStringLiteral("compGateJoin"));
  joinButton_->setOnPressed([this] { platform::async::detach(join(uid_, name_)); });
  column->addWidget(joinButton_);

  auto* card = new core::DorvCard(inner);
  card->setPadding(QMargins(20, 20, 20, 20));
  outer->addWidget(card);
  outer->addStretch(1);
  scroll->setWidget(content);
  // The cast relies on the constructor having given page_ a QVBoxLayout.
  static_cast<QVBoxLayout*>(page_->layout())->addWidget(scroll, 1);
  form_ = scroll;

  core::onLanguageChange(page_, [this, title] {
    const l10n::AppLocalizations& l = core::l10nOf(page_);
    title->setText(l.compJoin());
    joinButton_->setText(l.compJoin());
    field_->setPlaceholderText(l.compEnterPassword());
    loggedInAs_->setText(l.loggedInAs() + QStringLiteral(": ") + name_);
    // error_ holds a function and not a text, so calling it again gives the message in the new
    // language.
    if (error_) formField_->setErrorText(error_());
    showEye();
  });
  core::onThemeChange(page_, [this] { showEye(); });
  // With a password already supplied there is nothing to type, so the field does not take the
  // focus.
  if (!password_) field_->setFocus();
}

// Sets echo mode, icon and labels together from obscure_, so they cannot disagree. Icon and
// tooltip name what a press will do: a hidden password shows "visibility".
void CompGateScreen::showEye() {
  if (!field_) return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  field_->setEchoMode(obscure_ ? QLineEdit::Password : QLineEdit::Normal);
  const QColor colour = core::AppColorsX::col(this).textSecondary;
  eye_->setIcon(
      platform::ui::Icon(obscure_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 20, colour)
          .toQIcon());
  eye_->setToolTip(obscure_ ? l.compShowPassword() : l.compHidePassword());
  eye_->setText(eye_->toolTip());
}

// Called again on later refreshes, so it updates the texts around the password field but leaves
// the field alone; what the climber has typed survives.
void CompGateScreen::showForm(const CompetitionEntity& comp, const QString& uid, const QString& name) {
  uid_ = uid;
  name_ = name;
  if (!form_) buildForm();
  bar_->setTitle(core::CensorContext::censor(this, comp.name));
  location_->setText(comp.location);
  // Hidden when empty, so that the column leaves no gap for it.
  location_->setVisible(!comp.location.isEmpty());
  loggedInAs_->setText(core::l10nOf(this).loggedInAs() + QStringLiteral(": ") + name_);
  state_ = QStringLiteral("form");
  stack_->setCurrentWidget(page_);
}

// Needs the form to be built. busy_ is what join() checks; disabling the widgets merely shows it
// and stops input.
void CompGateScreen::setBusy(bool busy) {
  busy_ = busy;
  joinButton_->setBusy(busy);
  joinButton_->setEnabled(!busy);
  field_->setEnabled(!busy);
}

// Stores how to produce the message so that it can be produced again; an empty function clears it.
void CompGateScreen::setError(std::function<QString()> error) {
  error_ = std::move(error);
  if (formField_) formField_->setErrorText(error_ ? std::optional<QString>(error_()) : std::nullopt);
}

// Takes uid and name by value, because showForm() may reassign uid_ and name_ while the coroutine
// waits.
Task<void> CompGateScreen::join(QString uid, QString name) {
  if (!field_) co_return;
  const QStringList candidates = joinCandidates(field_->text());
  // Nothing is awaited between this check and setBusy(true), so a second press on the UI thread
  // cannot slip in between.
  if (busy_ || candidates.isEmpty() || uid.isEmpty()) co_return;
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  setBusy(true);
  setError({});
  // Set before the write starts: the device's own copy of it may make the participant document
  // read as joined before the server has answered, and refresh() would then go live too early.
  unconfirmedJoin_ = true;
  const std::shared_ptr<CompetitionRepository> repository = container->read(competitionRepositoryProvider);
  bool joined = false;
  std::exception_ptr failure;
  // Only a denial moves on to the next candidate; a timeout or other error ends the loop, as it
  // says nothing about the password. The wait applies to each candidate, so "Rock7" can take up to
  // twice kJoinWait.
  for (const QString& candidate : candidates) {
    try {
      co_await platform::async::withTimeout(repository->join(uid, compId_, name, hashPassword(candidate)), kJoinWait);
      joined = true;
      break;
    } catch (const CompetitionJoinDenied&) {
      failure = std::current_exception();
    } catch (...) {
      failure = std::current_exception();
      break;
    }
  }
  // The screen may have been destroyed during the wait. The token lives in the coroutine's own
  // frame, so it can be asked without touching the screen.
  if (!alive) co_return;
  setBusy(false);
  bool refused = false;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const CompetitionJoinDenied&) {
    refused = true;
  } catch (...) {
  }
  // A refused join keeps the device's copy of its write from counting until the device drops it;
  // when it already has, or the join ended otherwise, the participant document counts again.
  unconfirmedJoin_ = refused;
  if (platform::state::ProviderContainer* now = widgetRef().container(); refused && now) {
    const auto participant = now->read(isParticipantProvider(ClimberAttemptsArgs{compId_, uid}));
    if (const bool* member = participant.valueOrNull(); member && !*member) unconfirmedJoin_ = false;
  }
  if (joined) {
    gateHaptic(this, platform::device::HapticCue::mediumImpact);
    goLive();
    co_return;
  }
  try {
    // failure is set here: there was at least one candidate and none succeeded, so a catch above
    // stored its exception.
    std::rethrow_exception(failure);
  } catch (const CompetitionJoinDenied&) {
    gateHaptic(this, platform::device::HapticCue::heavyImpact);
    setError([this] { return core::l10nOf(this).compPasswordWrong(); });
  } catch (const platform::async::TimeoutError&) {
    setError([this] { return core::l10nOf(this).compJoinOffline(); });
  } catch (const platform::docdb::DocdbError&) {
    setError([this, failure] { return core::friendlyErrorMessage(this, failure); });
  }
  // Anything else goes on to the application's error hooks.
}

// Latched by wentLive_, as both refresh() and join() may ask for the same navigation. The push is
// deferred so that the screen is not replaced in the middle of the refresh that called for it.
void CompGateScreen::goLive() {
  if (wentLive_) return;
  wentLive_ = true;
  platform::async::Scheduler& s = platform::async::defaultScheduler();
  s.after(std::chrono::milliseconds(0), [this, alive = lifetime_.token()] {
    if (!alive) return;
    // Replaced, so that going back from the live screen does not return here.
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->pushReplacement(core::compLiveLocation(compId_));
  });
}

// Splits the token into competition and password and hands both to the gate with fromLink set,
// which lets it join by itself when the password is not empty. A token that does not parse shows
// the not-available page instead.
CompJoinLinkScreen::CompJoinLinkScreen(const QString& token, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("compJoinLinkScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const std::optional<std::pair<QString, QString>> parts = core::DorvLink::parseCompetitionToken(token);
  if (!parts) {
    column->addWidget(new core::NotAvailableScaffold);
    return;
  }
  column->addWidget(new CompGateScreen(parts->first, parts->second, true));
}

}  // namespace dorv::competitions
