/*
 * Shows the sign-in page and runs a sign-in from the click to its result. The constructor builds
 * the widgets, refresh() gives them translated texts and colours, and resizeEvent() sizes the logo
 * and lays out the column, which the entrance animation fades and moves. signIn() is the path for
 * every attempt: running_ keeps it to one at a time and updateBusy() shows that on the button.
 * When the account exists with another method, offerAccountLink() asks the user and calls signIn()
 * again with the pending credential. Both check a lifetime token before touching the page after a
 * wait.
 */
#include "features/auth/presentation/login_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_picker_screen.h"
#include "core/assets/assets.h"
#include "core/diagnostics/stack_trace.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/logo_view.h"
#include "core/widgets/material_icon.h"
#include "features/auth/presentation/account_link_dialog.h"
#include "features/auth/presentation/auth_failure_message.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/google_mark.h"
#include "l10n/app_localizations.h"
#include "platform/device/url_launcher.h"
#include "platform/ui/animation_driver.h"

namespace dorv::auth {

using platform::async::Task;

namespace {

constexpr int kEntranceMs = 1200;
constexpr int kContentWidth = 460;  // the column of the logo, texts and buttons at most

// Makes a button that looks like a text link. Its text and colour are left to refresh(), which
// runs with the language and theme at hand.
QPushButton* linkButton(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  QFont f = b->font();
  f.setPixelSize(13);
  f.setUnderline(true);
  b->setFont(f);
  return b;
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("loginScreen"));
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("loginContent"));
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);

  logoFrame_ = new QWidget(content_);
  logoFrame_->setObjectName(QStringLiteral("loginLogo"));
  logoFrame_->setAccessibleName(QStringLiteral("Dorv"));
  column->addWidget(logoFrame_, 0, Qt::AlignHCenter);
  column->addSpacing(32);

  addTitles(column);
  column->addWidget(buildGoogleButton());
  column->addSpacing(24);
  addLegalLinks(column);

  language_ = new QPushButton(this);
  language_->setObjectName(QStringLiteral("loginLanguageButton"));
  language_->setFixedSize(44, 44);
  language_->setFont(core::materialIconFont(22));
  // The icon font draws this word as a single symbol, so it is a glyph name and not a text to
  // translate.
  language_->setText(QStringLiteral("language"));
  language_->setCursor(Qt::PointingHandCursor);
  connect(language_, &QPushButton::clicked, this, [this] { showLanguages(); });

  // The effect has to exist before the animation starts, because the handler below writes to it.
  fade_ = new QGraphicsOpacityEffect(content_);
  content_->setGraphicsEffect(fade_);
  anim_ = new platform::ui::Animation(this);
  connect(anim_, &platform::ui::Animation::valueChanged, this, [this](double) {
    // The animation runs linearly from 0 to 1 and each use bends the value itself: the opacity
    // here with OutQuad, the position in placeContent() with OutCubic. Halfway through, the
    // opacity is 0.75 and 0.125 of the slide is left.
    fade_->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(anim_->value()));
    placeContent();
  });
  connect(anim_, &platform::ui::Animation::finished, this, [this] {
    // paintEvent() uses the cached picture only while the animation runs, so it can be freed here;
    // the update then draws the page without it.
    background_ = QPixmap();
    update();
  });
  anim_->start(0, 1, kEntranceMs, QEasingCurve::Linear);
  // Sets the opacity for the first frame, since a new opacity effect starts at 0.7 and not at the
  // animation's value.
  fade_->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(anim_->value()));
}

// Coroutines still waiting see their token die here and stay away from the page.
LoginScreen::~LoginScreen() { lifetime_.end(); }

// The title and the subtitle above the sign-in button.
void LoginScreen::addTitles(QVBoxLayout* column) {
  title_ = new QLabel(content_);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("loginTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  QFont tf = title_->font();
  tf.setPixelSize(28);
  tf.setWeight(QFont::Bold);
  title_->setFont(tf);
  column->addWidget(title_);
  column->addSpacing(10);
  subtitle_ = new QLabel(content_);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setObjectName(QStringLiteral("loginSubtitle"));
  subtitle_->setAlignment(Qt::AlignCenter);
  subtitle_->setWordWrap(true);
  QFont sf = subtitle_->font();
  sf.setPixelSize(15);
  subtitle_->setFont(sf);
  column->addWidget(subtitle_);
  column->addSpacing(36);
}

// The sign-in button with the progress it shows while a sign-in runs.
QPushButton* LoginScreen::buildGoogleButton() {
  google_ = new QPushButton(content_);
  google_->setObjectName(QStringLiteral("loginGoogleButton"));
  google_->setFixedHeight(56);
  google_->setCursor(Qt::PointingHandCursor);
  google_->setIcon(googleMarkIcon(22, kGoogleMarkGap));
  // The transparent gap is part of the icon, so the icon size has to include it: 22 + 12 gives 34
  // by 22. With 22 by 22 the mark would be scaled down.
  google_->setIconSize(QSize(22 + kGoogleMarkGap, 22));
  QFont gf = google_->font();
  gf.setPixelSize(16);
  gf.setWeight(QFont::DemiBold);
  google_->setFont(gf);
  // A layout on the button itself keeps the progress centred in it; updateBusy() takes away the
  // text and the icon while it shows.
  auto* progressRow = new QHBoxLayout(google_);
  progressRow->setContentsMargins(0, 0, 0, 0);
  googleProgress_ = new core::CircularProgressIndicator(22, 2.4, QColor(), google_);
  googleProgress_->setObjectName(QStringLiteral("loginGoogleProgress"));
  progressRow->addWidget(googleProgress_, 0, Qt::AlignCenter);
  googleProgress_->hide();
  // A click starts without a pending credential; only offerAccountLink() passes one on.
  connect(google_, &QPushButton::clicked, this,
          [this] { platform::async::detach(signIn(AuthProviderKind::google, std::nullopt)); });
  return google_;
}

// The terms notice under the button and its two links.
void LoginScreen::addLegalLinks(QVBoxLayout* column) {
  notice_ = new QLabel(content_);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setObjectName(QStringLiteral("loginEulaNotice"));
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);
  QFont nf = notice_->font();
  nf.setPixelSize(12);
  notice_->setFont(nf);
  column->addWidget(notice_);
  column->addSpacing(6);
  auto* links = new QHBoxLayout;
  links->setSpacing(16);
  terms_ = linkButton(content_, QStringLiteral("loginTermsLink"));
  privacy_ = linkButton(content_, QStringLiteral("loginPrivacyLink"));
  connect(terms_, &QPushButton::clicked, this, [this] { openPage(QStringLiteral("/web/terms.html")); });
  connect(privacy_, &QPushButton::clicked, this, [this] { openPage(QStringLiteral("/web/privacy-policy.html")); });
  links->addStretch();
  links->addWidget(terms_);
  links->addWidget(privacy_);
  links->addStretch();
  column->addLayout(links);
}

// Sets what depends on the language or the theme. It can run again in the middle of a sign-in, so
// the button's text follows running_ here as well.
void LoginScreen::refresh(platform::state::WidgetRef& ref) {
  (void)ref;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors& c = core::AppColorsX::col(this);
  title_->setText(t.loginTitle());
  subtitle_->setText(t.loginSubtitle());
  notice_->setText(t.loginEulaNotice());
  terms_->setText(t.loginEulaLink());
  privacy_->setText(t.privacyPolicyTitle());
  google_->setText(running_ == AuthProviderKind::google ? QString() : t.loginWithGoogle());
  const QString textColor = c.text.name();
  title_->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(textColor));
  subtitle_->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(c.textSecondary.name()));
  // The small print stands on the page's gradient: the secondary text colour and, in the light
  // theme, a deeper accent keep it at 4.5:1 over the gradient's lightest stop.
  notice_->setStyleSheet(QStringLiteral("color:%1;background:transparent").arg(c.textSecondary.name()));
  const QColor linkColour = core::AppTheme::at(this).dark ? c.accent : c.accent.darker(112);
  for (QPushButton* link : {terms_, privacy_})
    link->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;border:none;background:transparent;padding:2px}").arg(linkColour.name()));
  // Focused from the keyboard, the border thickens in the text colour: it stands out from the
  // card-coloured fill and from the page in both themes (the hover's accent border would not).
  google_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:16px;padding:0 16px}"
                     "QPushButton:hover{border-color:%4}QPushButton:disabled{color:%5}"
                     "QPushButton:focus{border:3px solid %2}")
          .arg(c.card.name(), textColor, c.divider.name(), c.accent.name(), c.textMuted.name()));
  language_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:22px}")
                               .arg(c.card.name(), c.text.name(), c.divider.name()));
  updateBusy();
  // The texts of another language wrap to another height.
  if (testAttribute(Qt::WA_Resized)) layoutContent();
}

// Derives the button's state from running_ alone, so callers change running_ first and then call
// this. An attempt of either kind disables the button, but only a Google one replaces its text and
// icon with the progress; an Apple attempt, started from the account question, leaves them in
// place.
void LoginScreen::updateBusy() {
  google_->setEnabled(!running_);
  googleProgress_->setVisible(running_ == AuthProviderKind::google);
  if (running_ == AuthProviderKind::google) {
    google_->setText(QString());
    google_->setIcon(QIcon());
  } else {
    google_->setText(core::l10nOf(this).loginWithGoogle());
    google_->setIcon(googleMarkIcon(22, kGoogleMarkGap));
  }
}

void LoginScreen::resizeEvent(QResizeEvent*) {
  const int shorter = std::min(width(), height());
  // The logo's square takes 42% of the shorter edge within 120 to 190: an edge of 390 gives 163,
  // one of 800 stops at 190.
  const int side = std::clamp(int(shorter * 0.42), 120, 190);
  // The content is laid out again only when its width or the logo's size changes: a page that
  // only grows taller (or wider than the column) moves the laid-out content.
  const bool relayout =
      logoFrame_->width() != side || content_->width() != std::min(width(), kContentWidth) || contentHeight_ == 0;
  if (logoFrame_->width() != side) {
    logoFrame_->setFixedSize(side, side);
    // The old logo has the old size and is replaced. On the first pass there is none, and deleting
    // a null pointer does nothing.
    delete logoFrame_->findChild<core::LogoView*>();
    // The wordmark keeps its proportions inside the square; its shape comes from the file's
    // header (the view below decodes it).
    const QString asset = QStringLiteral("assets/images/logo-dorv-blue.png");
    // Without an asset directory or a readable file the size is empty, and the logo's box falls
    // back to a square.
    const QSize natural = core::assetDirectory().isEmpty() ? QSize() : QImageReader(core::assetFilePath(asset)).size();
    // A side of 190 gives a width of 136; a picture of 400 by 100 would then be 34 high.
    // Multiplying before dividing keeps the integer division from losing the proportion.
    const int logoWidth = int(side * 0.72);
    const int logoHeight = natural.isEmpty() ? logoWidth : logoWidth * natural.height() / natural.width();
    auto* logo = new core::LogoView(asset, logoWidth, logoHeight, 0, logoFrame_);
    logo->move((side - logo->width()) / 2, (side - logo->height()) / 2);
    // A child added to a page that is already visible stays hidden until it is shown.
    logo->show();
  }
  if (relayout)
    layoutContent();
  else
    placeContent();
  language_->move(16, 16);
  // Kept on top, since the column can reach under this corner in a small window.
  language_->raise();
}

// Laid out when the page's size or its texts change; the entrance's frames only move it.
void LoginScreen::layoutContent() {
  const int w = std::min(width(), kContentWidth);
  // The width is fixed before the height is taken, because the wrapped labels grow taller as the
  // column gets narrower.
  content_->setFixedWidth(w);
  content_->adjustSize();
  // Kept for placeContent(), which runs on every animation frame and should not measure again.
  // resizeEvent() reads 0 as not laid out yet.
  contentHeight_ = content_->sizeHint().height();
  placeContent();
}

void LoginScreen::placeContent() {
  const int h = contentHeight_;
  // Goes from 1 at the start of the entrance to 0 at its end, so the column rises from a quarter
  // of its height below its resting place.
  const double slide = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(anim_->value());
  // With a page 800 high and a column of 600 the column starts at 250 and comes to rest at 100. A
  // column taller than the page rests at the top edge, so its beginning stays visible.
  content_->move((width() - content_->width()) / 2, std::max(0, (height() - h) / 2) + int(slide * 0.25 * h));
}

void LoginScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const core::AppColors& c = core::AppColorsX::col(this);
  // The gradient covers the whole page and takes the raster engine's slow path for every pixel.
  // While the entrance fades and moves the column over it, each frame repaints a large part of
  // the page: the gradient is then drawn once per size, theme and density and the frames copy
  // their part of it. The picture is let go when the entrance ends; a later repaint, of a small
  // part, draws the gradient there.
  const qreal dpr = devicePixelRatioF();
  if (anim_->isRunning()) {
    if (background_.isNull() || background_.devicePixelRatio() != dpr || background_.size() != size() * dpr ||
        backgroundBase_ != c.background) {
      // Allocated in device pixels; with the ratio set below, painting into it uses the same
      // coordinates as painting on the page.
      background_ = QPixmap(size() * dpr);
      background_.setDevicePixelRatio(dpr);
      background_.fill(c.background);
      QPainter picture(&background_);
      paintTint(picture);
      backgroundBase_ = c.background;
      ++backgroundRenders_;
    }
    p.drawPixmap(0, 0, background_);
  } else {
    p.fillRect(rect(), c.background);
    paintTint(p);
  }
  // The logo's white rounded square.
  const QRect logo(logoFrame_->mapTo(this, QPoint(0, 0)), logoFrame_->size());
  p.setRenderHint(QPainter::Antialiasing);
  // The fade effect works on content_ only, while this square is painted by the page beneath it.
  // Taking over the opacity makes the square appear together with the logo.
  p.setOpacity(fade_->opacity());
  p.setPen(Qt::NoPen);
  // The faint black copy 4 px lower shows below the white square as its shadow.
  p.setBrush(QColor(0, 0, 0, 18));
  p.drawRoundedRect(logo.translated(0, 4), logo.width() * 0.22, logo.width() * 0.22);
  p.setBrush(Qt::white);
  p.drawRoundedRect(logo, logo.width() * 0.22, logo.width() * 0.22);
}

// The brand's tint over the page's colour, fading in from the top left corner and, fainter, from
// the bottom right one.
void LoginScreen::paintTint(QPainter& p) const {
  QColor tint = QColor(core::kBrandBlue);
  tint.setAlphaF(0.10);
  QLinearGradient accent(rect().topLeft(), rect().bottomRight());
  accent.setColorAt(0, tint);
  // The same colour with no opacity, so that along the gradient only the strength of the tint
  // changes and not its hue.
  QColor clear = tint;
  clear.setAlphaF(0.0);
  // Along the diagonal the tint falls from 10% at the start to nothing at 60% of the way, then
  // rises to 6% at the end.
  accent.setColorAt(0.6, clear);
  tint.setAlphaF(0.06);
  accent.setColorAt(1, tint);
  p.fillRect(rect(), accent);
}

// Marks the two notices as pending for a session about to start, or takes both marks back when
// `starting` is false. A notice dismissed earlier is not marked again: with welcome_dismissed set,
// welcome_pending is written as false in either case.
Task<void> LoginScreen::setSessionNotices(bool starting) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
  const bool trustDismissed = prefs->getBool(QStringLiteral("trust_disclaimer_dismissed")).value_or(false);
  const bool welcomeDismissed = prefs->getBool(QStringLiteral("welcome_dismissed")).value_or(false);
  // From the first wait on, only the store and the local values are used and no member of the
  // page.
  Task<void> a = prefs->setBool(QStringLiteral("trust_disclaimer_pending"), starting && !trustDismissed);
  co_await a;
  Task<void> b = prefs->setBool(QStringLiteral("welcome_pending"), starting && !welcomeDismissed);
  co_await b;
}

Task<void> LoginScreen::signIn(AuthProviderKind kind, std::optional<platform::auth::AuthCredential> pending) {
  if (running_) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // Set before the first wait, so that a second click during it is turned away by the check above.
  running_ = kind;
  updateBusy();
  const platform::async::AliveToken alive = lifetime_.token();
  // Both are fetched before the first wait, because the page may be gone after it. The shared
  // pointer keeps the repository alive until the sign-in is done.
  AccountsBackend* backend = c->read(accountsBackendProvider);
  const std::shared_ptr<AuthRepository> repository = c->read(authRepositoryProvider);

  // The notices are marked before the sign-in begins and taken back below if it fails or brings no
  // user while the page still exists.
  Task<void> noting = setSessionNotices(true);
  co_await noting;
  std::exception_ptr failure;
  std::optional<AppUser> user;
  try {
    Task<std::optional<AppUser>> signing = repository->signIn(kind, pending);
    user = co_await signing;
  } catch (...) {
    // Only stored here: taking the notices back needs co_await, which C++ does not allow inside a
    // catch block.
    failure = std::current_exception();
  }
  if (!failure) {
    // No user and no exception means the attempt ended without a sign-in: it is neither recorded
    // nor followed by a note.
    if (user) {
      if (backend->recordLoginSuccess) backend->recordLoginSuccess();
    } else if (alive) {
      Task<void> clearing = setSessionNotices(false);
      co_await clearing;
    }
  } else {
    if (alive) {
      Task<void> clearing = setSessionNotices(false);
      co_await clearing;
    }
    std::optional<AuthAccountExistsFailure> exists;
    QString message;
    try {
      // Rethrown to sort it by type. The handler for AuthAccountExistsFailure has to stay ahead of
      // the one for AuthFailure, which would take it too.
      std::rethrow_exception(failure);
    } catch (const AuthAccountExistsFailure& f) {
      // Copied out, because the question to the user needs co_await and has to wait until the
      // handlers are left. This case is not recorded as a login failure.
      exists = f;
    } catch (const AuthFailure& f) {
      const bool high =
          dynamic_cast<const AuthTooManyRequestsFailure*>(&f) || dynamic_cast<const AuthUserDisabledFailure*>(&f);
      // Recorded whether or not the page still exists; the text after it needs the page for its
      // language and stays empty without it.
      if (backend->recordLoginFailure) backend->recordLoginFailure(f.typeName(), high);
      if (alive) message = authFailureMessage(this, f);
    } catch (const std::exception&) {
      // The readable type name ("std::runtime_error"), not the compiler's mangled one.
      if (backend->recordLoginFailure)
        backend->recordLoginFailure(core::exceptionTypeName(std::current_exception()), false);
      if (alive) message = core::l10nOf(this).authErrorUnknown();
    } catch (...) {
      if (backend->recordLoginFailure) backend->recordLoginFailure(QStringLiteral("unknown"), false);
      if (alive) message = core::l10nOf(this).authErrorUnknown();
    }
    // The recording is done; what follows needs the page.
    if (!alive) co_return;
    if (exists) {
      // Released before the offer, because offerAccountLink() calls signIn(), which returns at
      // once while running_ is set.
      running_.reset();
      updateBusy();
      Task<void> offering = offerAccountLink(*exists);
      co_await offering;
    } else if (!message.isEmpty()) {
      showAuthNote(this, message, true);
    }
  }
  // Checked again, because the page may have gone while the account question was open.
  if (alive) {
    running_.reset();
    updateBusy();
  }
}

Task<void> LoginScreen::offerAccountLink(AuthAccountExistsFailure failure) {
  // A provider id that matches no known kind is treated as Google.
  const AuthProviderKind existing =
      authProviderKindFromId(failure.existingProviderId).value_or(AuthProviderKind::google);
  const QString name = existing == AuthProviderKind::apple ? QStringLiteral("Apple") : QStringLiteral("Google");
  const platform::async::AliveToken alive = lifetime_.token();
  Task<bool> asking = AccountLinkDialog::ask(this, failure.email.value_or(QString()), name);
  const bool proceed = co_await asking;
  // Declining ends here without a note, and the pending credential is dropped.
  if (!proceed || !alive) co_return;
  // The second attempt uses the method the account already has and carries the credential of the
  // first one along.
  Task<void> again = signIn(existing, failure.pendingCredential);
  co_await again;
}

// Opens a page of the backend's web site in the launcher. Without a provider scope or a launcher
// the click does nothing.
void LoginScreen::openPage(const QString& path) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  AccountsBackend* backend = c->read(accountsBackendProvider);
  if (!backend->launcher) return;
  QUrl url = backend->webSite;
  // The part after the first "#" is set as the fragment, because setPath() would encode the sign
  // as part of the path: "/web/terms.html#a" becomes the path "/web/terms.html" and the fragment
  // "a".
  url.setPath(path.section(QLatin1Char('#'), 0, 0));
  if (path.contains(QLatin1Char('#'))) url.setFragment(path.section(QLatin1Char('#'), 1));
  platform::async::detach(backend->launcher->launch(url));
}

void LoginScreen::showLanguages() { core::LanguagePickerScreen::open(this); }

}  // namespace dorv::auth
