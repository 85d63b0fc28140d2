/*
 * Shows a loader while the account's stored dismissals are looked up, then either tells the router
 * session to look again or reveals a statement the user has to agree to. The constructor only lays
 * out widgets; refresh() gives them texts and colours on each build and starts checkAccount() on
 * the first one. The flags checking_ and saving_, together with the agree box, decide what is
 * visible and pressable, and updateState() turns them into widget state, so it has to run after
 * either flag changes. Both coroutines take a token from lifetime_ and test it after waiting,
 * because the page can be destroyed while they are suspended.
 */
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "core/data/database_provider.h"
#include "core/widgets/buttons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/router/router_session.h"
#include "core/services/account_dismissals.h"
#include "core/theme/app_colors.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/material_icon.h"
#include "features/auth/presentation/auth_providers.h"
#include "l10n/app_localizations.h"
#include "platform/device/url_launcher.h"

namespace dorv::auth {

using platform::async::Task;

namespace {

// A label that answers a click of the primary button.
class TapLabel final : public QLabel {
 public:
  TapLabel(std::function<void()> onTap, QWidget* parent) : QLabel(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The release counts only while the pointer is still over the label, so pressing and then
  // dragging off cancels the tap, as on a real button. An empty callback is skipped because
  // calling an empty std::function throws.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

QLabel* textLabel(QWidget* parent, const QString& name, int px, QFont::Weight weight) {
  auto* l = new QLabel(parent);
  // Keeps characters such as < in a translation literal; by default a QLabel guesses whether its
  // text is rich text.
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(weight);
  l->setFont(f);
  return l;
}

// Links are flat buttons, not rich-text anchors, so they report clicked() and can be reached by
// keyboard. Their colour comes later, from refresh().
QPushButton* link(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  QFont f = b->font();
  f.setPixelSize(12);
  f.setUnderline(true);
  b->setFont(f);
  return b;
}

}  // namespace

TrustDisclaimerScreen::TrustDisclaimerScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("trustDisclaimerScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  loader_ = new core::ClimberLoader(56, this);
  root->addWidget(loader_, 1, Qt::AlignCenter);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("trustDisclaimerScroll"));
  // Lets the page follow the viewport's width, so labels wrap, and its height, so the stretches at
  // both ends of the column centre the content in a tall window. In a short one the page scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("trustDisclaimerPage"));
  auto* outer = new QHBoxLayout(page);
  auto* holder = new QWidget(page);
  // With the 24 pixel side margins below, text is at most 560 - 48 = 512 pixels wide, however wide
  // the window gets.
  holder->setMaximumWidth(560);
  outer->addWidget(holder);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 32, 24, 24);
  column->setSpacing(12);
  column->addStretch(1);
  badge_ = new QLabel(holder);
  badge_->setTextFormat(Qt::PlainText);
  badge_->setObjectName(QStringLiteral("trustDisclaimerBadge"));
  badge_->setFont(core::materialIconFont(36));
  // In the icon font this word is drawn as the symbol of that name, so it is not a text to
  // translate.
  badge_->setText(QStringLiteral("info"));
  badge_->setAlignment(Qt::AlignCenter);
  // Half of 72 is the 36 pixel corner radius set in refresh(), which makes the badge a circle.
  // Change both together.
  badge_->setFixedSize(72, 72);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  title_ = textLabel(holder, QStringLiteral("trustDisclaimerTitle"), 24, QFont::Bold);
  column->addWidget(title_);
  body_ = textLabel(holder, QStringLiteral("trustDisclaimerBody"), 15, QFont::Normal);
  column->addWidget(body_);
  column->addSpacing(8);
  agreeCard_ = new QWidget(holder);
  agreeCard_->setObjectName(QStringLiteral("trustDisclaimerAgreeCard"));
  agreeCard_->setAttribute(Qt::WA_StyledBackground);
  auto* cardRow = new QHBoxLayout(agreeCard_);
  cardRow->setContentsMargins(16, 14, 16, 14);
  agree_ = new QCheckBox(agreeCard_);
  agree_->setObjectName(QStringLiteral("trustDisclaimerAgree"));
  // Keeps the box beside the first line when the statement wraps over several.
  cardRow->addWidget(agree_, 0, Qt::AlignTop);
  // The statement wraps in the card's width (a check box's own text does not wrap, and a long
  // language pushed the page wider than the window); a click on it ticks the box.
  agreeText_ = new TapLabel([this] { agree_->toggle(); }, agreeCard_);
  agreeText_->setObjectName(QStringLiteral("trustDisclaimerAgreeText"));
  agreeText_->setWordWrap(true);
  QFont af = agreeText_->font();
  af.setPixelSize(15);
  af.setWeight(QFont::DemiBold);
  agreeText_->setFont(af);
  cardRow->addWidget(agreeText_, 1);
  column->addWidget(agreeCard_);
  column->addSpacing(4);
  analytics_ = textLabel(holder, QStringLiteral("trustDisclaimerAnalyticsNotice"), 12, QFont::Normal);
  age_ = textLabel(holder, QStringLiteral("trustDisclaimerAgeNotice"), 12, QFont::Normal);
  column->addWidget(analytics_);
  column->addWidget(age_);
  auto* links = new QHBoxLayout;
  ageLink_ = link(holder, QStringLiteral("trustDisclaimerAgeLink"));
  privacyLink_ = link(holder, QStringLiteral("trustDisclaimerPrivacyLink"));
  links->addStretch();
  links->addWidget(ageLink_);
  links->addWidget(privacyLink_);
  links->addStretch();
  column->addLayout(links);
  dontShow_ = new QCheckBox(holder);
  dontShow_->setObjectName(QStringLiteral("trustDontShowAgain"));
  column->addWidget(dontShow_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // The shared gradient button (brand blue, a check icon, the disabled look while not agreed).
  continue_ = new core::GradientButton(QString(), holder);
  continue_->setObjectName(QStringLiteral("trustDisclaimerContinue"));
  continue_->setIconName(QStringLiteral("check"));
  column->addWidget(continue_);
  // The scroll area takes ownership of the page here, which is why the page was created without a
  // parent.
  scroll_->setWidget(page);
  root->addWidget(scroll_, 1);
  // Matches the initial checking_ = true: the loader has the root layout to itself until
  // updateState() swaps the two.
  scroll_->hide();

  // Both a click on the box and a tap on its text end in toggled, so this one connection covers
  // them. The other check box needs none, as it is read only on confirming.
  connect(agree_, &QCheckBox::toggled, this, [this] { updateState(); });
  connect(ageLink_, &QPushButton::clicked, this, [this] { openPage(QStringLiteral("/web/terms.html#vek")); });
  connect(privacyLink_, &QPushButton::clicked, this, [this] { openPage(QStringLiteral("/web/privacy-policy.html")); });
}

// Ends the lifetime before any member goes away, so a coroutine that resumes later sees a dead
// token and leaves the page alone.
TrustDisclaimerScreen::~TrustDisclaimerScreen() { lifetime_.end(); }

// An accepted key event is not passed on to the parent widget, which is what stops the key here;
// other keys take the base class's path.
void TrustDisclaimerScreen::keyPressEvent(QKeyEvent* event) {
  // The back action is blocked: only agreeing leaves this page.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) return event->accept();
  ConsumerWidget::keyPressEvent(event);
}

// Can run many times, so it only sets texts and colours and leaves the user's check marks as they
// are.
void TrustDisclaimerScreen::refresh(platform::state::WidgetRef& ref) {
  (void)ref;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors& c = core::AppColorsX::col(this);
  QPalette pal = palette();
  // The constructor turned on autoFillBackground, which paints this palette role. It also covers
  // the area around the loader while the scroll area is hidden.
  pal.setColor(QPalette::Window, c.background);
  setPalette(pal);
  title_->setText(t.trustDisclaimerTitle());
  body_->setText(t.trustDisclaimerBody());
  agreeText_->setText(t.trustDisclaimerAgree());
  analytics_->setText(t.analyticsNotice());
  age_->setText(t.ageNotice());
  ageLink_->setText(t.ageNoticeLink());
  privacyLink_->setText(t.analyticsNoticeLink());
  dontShow_->setText(t.trustDontShowAgain());
  continue_->setText(t.trustDisclaimerContinue());
  // This sheet cascades to the labels and boxes inside the scroll area; the sheets set on single
  // widgets below override it for them.
  scroll_->setStyleSheet(
      QStringLiteral("QScrollArea,#trustDisclaimerPage{background:%1}QLabel{color:%2;background:transparent}"
                     "QCheckBox{color:%2}")
          .arg(c.background.name(), c.text.name()));
  for (QLabel* muted : {analytics_, age_}) muted->setStyleSheet(QStringLiteral("color:%1").arg(c.textMuted.name()));
  body_->setStyleSheet(QStringLiteral("color:%1").arg(c.textSecondary.name()));
  QColor badgeFill(core::kBrandBlue);
  badgeFill.setAlphaF(0.14);
  // arg() fills the lowest-numbered placeholder first, so %5, though it stands first in the text,
  // receives the last value: the opaque colour for the icon over its 14 percent tint.
  badge_->setStyleSheet(QStringLiteral("color:%5;background:rgba(%1,%2,%3,%4);border-radius:36px")
                            .arg(badgeFill.red())
                            .arg(badgeFill.green())
                            .arg(badgeFill.blue())
                            .arg(badgeFill.alphaF())
                            .arg(QColor::fromRgba(core::kBrandBlue).name()));
  agreeCard_->setStyleSheet(
      QStringLiteral("#trustDisclaimerAgreeCard{background:%1;border:1px solid %2;border-radius:16px}")
          .arg(c.card.name(), c.divider.name()));
  for (QPushButton* l : {ageLink_, privacyLink_})
    l->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent}").arg(c.accent.name()));
  updateState();
  // A later refresh must not start a second lookup. The flag is set before the start, so a rebuild
  // during the check already finds it set.
  if (!started_) {
    started_ = true;
    platform::async::detach(checkAccount());
  }
}

void TrustDisclaimerScreen::updateState() {
  loader_->setVisible(checking_);
  scroll_->setVisible(!checking_);
  // With the box ticked and no save running the button works; once pressed, saving_ turns true and
  // it is disabled and busy until the save ends. Its handler is removed along with the enabled
  // state.
  const bool enabled = agree_->isChecked() && !saving_;
  continue_->setEnabled(enabled);
  continue_->setBusy(saving_);
  if (enabled)
    continue_->setOnPressed([this] { platform::async::detach(confirmAndContinue()); });
  else
    continue_->setOnPressed({});
}

Task<void> TrustDisclaimerScreen::checkAccount() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  const std::optional<AppUser> user = c->read(currentUserProvider);
  AccountsBackend* backend = c->read(accountsBackendProvider);
  platform::docdb::Database* db = c->read(core::databaseProvider);
  platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
  // Without a signed-in user or a database there is nothing to look up, and the statement is shown
  // at once.
  if (user && db) {
    core::AccountDismissals dismissals(*db);
    Task<QSet<QString>> fetching = dismissals.fetch(user->uid);
    const QSet<QString> keys = co_await fetching;
    if (!alive) co_return;
    // The account has consented but this device has no record of it, so the consent is granted
    // here too. A missing preference counts as false.
    if (keys.contains(QStringLiteral("consent")) &&
        !prefs->getBool(QStringLiteral("analytics_consent_v1")).value_or(false) && backend->grantConsent) {
      Task<void> granting = backend->grantConsent();
      co_await granting;
      if (!alive) co_return;
    }
    // The preference is read afresh because the grant above may have changed it. Keys holding only
    // "trust", with no consent on this device, fail this test, so the user still gets to see the
    // statement.
    if (!keys.isEmpty() && prefs->getBool(QStringLiteral("analytics_consent_v1")).value_or(false)) {
      Task<bool> applying = core::AccountDismissals::applyToDevice(*prefs, keys);
      co_await applying;
      if (!alive) co_return;
      // checking_ stays true on this path: the loader remains until the router reacts, and the
      // statement does not flash up in between.
      if (keys.contains(QStringLiteral("trust"))) {
        c->read(core::routerSessionProvider)->notifyListeners();
        co_return;
      }
    }
  }
  if (alive) {
    checking_ = false;
    updateState();
  }
}

Task<void> TrustDisclaimerScreen::confirmAndContinue() {
  // A second press that arrives during a save stops here, since saving_ is set before the first
  // wait.
  if (!agree_->isChecked() || saving_) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  saving_ = true;
  updateState();
  // The error is kept, not handled at once, so that success and failure both pass through the
  // reset of saving_ below before it is thrown on.
  std::exception_ptr error;
  try {
    platform::device::PreferencesStore* prefs = c->read(core::sharedPreferencesProvider);
    AccountsBackend* backend = c->read(accountsBackendProvider);
    platform::docdb::Database* db = c->read(core::databaseProvider);
    const std::optional<AppUser> user = c->read(currentUserProvider);
    // Read before the first wait, because the check box may no longer exist after it.
    const bool dontShow = dontShow_->isChecked();
    Task<void> clearing = prefs->setBool(QStringLiteral("trust_disclaimer_pending"), false);
    co_await clearing;
    // Without a grantConsent hook the preference that checkAccount() tests is written directly.
    if (backend->grantConsent) {
      Task<void> granting = backend->grantConsent();
      co_await granting;
    } else {
      Task<void> consenting = prefs->setBool(QStringLiteral("analytics_consent_v1"), true);
      co_await consenting;
    }
    // The account's copies are written in the background; a lost one is repaired later.
    std::shared_ptr<core::AccountDismissals> dismissals = db ? std::make_shared<core::AccountDismissals>(*db) : nullptr;
    if (user && dismissals) platform::async::detach(dismissals->save(user->uid, QStringLiteral("consent")));
    // Consent is saved to the account either way, but "trust" only with this box ticked, and
    // checkAccount() passes over the statement only for an account that has "trust".
    if (dontShow) {
      Task<void> dismissing = prefs->setBool(QStringLiteral("trust_disclaimer_dismissed"), true);
      co_await dismissing;
      if (user && dismissals) platform::async::detach(dismissals->save(user->uid, QStringLiteral("trust")));
    }
    // Comes after the awaited preference writes, so listeners that read the preferences find the
    // new values.
    if (alive) c->read(core::routerSessionProvider)->notifyListeners();
  } catch (...) {
    error = std::current_exception();
  }
  if (alive) {
    saving_ = false;
    updateState();
  }
  if (error) std::rethrow_exception(error);
}

void TrustDisclaimerScreen::openPage(const QString& path) {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  AccountsBackend* backend = c->read(accountsBackendProvider);
  if (!backend->launcher) return;
  // Works on a copy, so the shared base address stays unchanged. For "/web/terms.html#vek" the
  // path becomes "/web/terms.html" and the fragment "vek"; passed whole to setPath(), the # would
  // be encoded as part of the path. A path without # gets no new fragment.
  QUrl url = backend->webSite;
  url.setPath(path.section(QLatin1Char('#'), 0, 0));
  if (path.contains(QLatin1Char('#'))) url.setFragment(path.section(QLatin1Char('#'), 1));
  // A failure to open the page is ignored.
  platform::async::detach(backend->launcher->launch(url));
}

}  // namespace dorv::auth
