/*
 * Builds a settings page out of reusable tappable rows, grouped into three cards inside a scroll
 * view, plus a modal sheet with a QR code. The tab's constructor creates the empty cards first,
 * fills them through addRow, then lets relayout decide which dividers show. Provider values flow
 * one way: refresh writes them into the switches, the theme row's icon and the import row, while a
 * click on a switch only asks the provider's notifier to change. Row actions are plain callbacks,
 * so those that start a coroutine detach it. Colours are read in theme callbacks or while
 * painting, so a theme change needs no rebuild.
 */
#include "features/profile/presentation/dorv_tab.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/app_hosts.h"
#include "core/constants/app_version.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/localization/language_picker_screen.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/providers/outdoor_switch.h"
#include "core/providers/theme_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/updater/update_views.h"
#include "core/utils/web_links.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/qr_view.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/linked_accounts_sheet.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/friends/presentation/friend_qr_sheet.h"
#include "features/holddetect/presentation/hold_detect_icon.h"
#include "features/onboarding/presentation/welcome_guide_screen.h"
#include "features/profile/presentation/delete_account_sheet.h"
#include "features/profile/presentation/internal/route_rows.h"
#include "l10n/app_localizations.h"
#include "platform/device/clipboard.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/controls.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_settings.h"

namespace dorv::profile {

using platform::async::Task;

namespace {

constexpr int kRowHeight = 56;
// Shared by the leading slot of a row and the hold recognition icon, so both kinds of leading view
// fill the same square.
constexpr int kIconSize = 22;

QString webPage(const QString& path) { return QStringLiteral("https://") + core::AppConfig::webHost() + path; }

// Returned without a parent; the row that receives it as its trailing view adopts it through its
// layout. The icon starts with an invalid colour and gets its muted tone only from the theme
// callback.
core::MaterialIcon* trailingIcon(const QString& name) {
  auto* icon = new core::MaterialIcon(name, 20, QColor());
  core::onThemeChange(icon, [icon] { icon->setColor(core::AppColorsX::col(icon).textMuted); });
  return icon;
}
QWidget* chevron() { return trailingIcon(QStringLiteral("chevron_right")); }
QWidget* external() { return trailingIcon(QStringLiteral("open_in_new")); }

// Makes a checkable switch whose colours follow the theme. It connects no action and reads no
// provider: the caller connects the click, and refresh sets the checked state.
platform::ui::Switch* themedSwitch(const QString& name) {
  auto* sw = new platform::ui::Switch;
  sw->setObjectName(name);
  sw->setCheckable(true);
  core::onThemeChange(sw, [sw] {
    const core::AppColors c = core::AppColorsX::col(sw);
    platform::ui::Switch::Colours colours;
    colours.thumbOn = c.accent;
    // The track uses the accent at alpha 77 of 255, about 30 percent, so the thumb in the full
    // accent stands out on it.
    colours.trackOn = QColor(c.accent.red(), c.accent.green(), c.accent.blue(), 77);
    colours.focus = c.accent;
    colours.thumbOff = c.textSecondary;
    colours.trackOff = c.border;
    sw->setColours(colours);
  });
  return sw;
}

// A thin line between two rows of a card.
class Divider final : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The line starts where a row's title starts: left margin 16, icon 22 and spacing 14 add up to
    // 52. Changing any of those in SettingsRow means changing this inset too. The colour is read
    // at each paint, so no theme callback is needed.
    p.fillRect(rect().adjusted(52, 0, 0, 0), core::AppColorsX::col(this).border);
  }
};

// The store page's QR code and a close button.
class VersionQrSheet final : public QWidget {
 public:
  // Lays out title, hint, code and close button in one column. Texts are bound rather than set, so
  // they follow a change of language while the sheet is open.
  VersionQrSheet() {
    setObjectName(QStringLiteral("versionQrSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(12);
    QLabel* title = core::themedLabel(22, QFont::Bold, &core::AppColors::text);
    title->setObjectName(QStringLiteral("versionQrTitle"));
    title->setAlignment(Qt::AlignCenter);
    core::bindText(title, [](const l10n::AppLocalizations& l) { return l.appOnGooglePlay(); });
    column->addWidget(title);
    QLabel* hint = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
    hint->setObjectName(QStringLiteral("versionQrHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    core::bindText(hint, [](const l10n::AppLocalizations& l) { return l.qrScanOrOpen(); });
    column->addWidget(hint);
    code_ = new core::QrView(core::AppConfig::storeUrl().toString());
    code_->setObjectName(QStringLiteral("versionQrCode"));
    code_->setCodeSize(220);
    column->addWidget(code_, 0, Qt::AlignHCenter);
    // The callback belongs to the code view, which is a child of this sheet, so the captured sheet
    // outlives it in normal use. The whole style is built anew on each call, since both colours
    // depend on the theme.
    core::onThemeChange(code_, [this] {
      const bool dark = core::AppColorsX::isDark(code_);
      core::QrStyle style;
      style.eyes = core::QrShape::round;
      style.modules = core::QrShape::round;
      // Light theme: brand blue modules on white. Dark theme: white modules on the card colour,
      // the same colour showVersionQrSheet gives the sheet's background, so the code has no
      // visible frame there.
      style.foreground = dark ? QColor(Qt::white) : QColor::fromRgba(core::kBrandBlue);
      style.background = dark ? core::AppColorsX::col(code_).card : QColor(Qt::white);
      style.cornerRadius = 16;
      code_->setStyle(style);
    });
    auto* close = new QPushButton;
    close->setObjectName(QStringLiteral("versionQrClose"));
    close->setMinimumHeight(46);
    close->setCursor(Qt::PointingHandCursor);
    core::bindText(close, [](const l10n::AppLocalizations& l) { return l.friendClose(); });
    core::setThemedStyleSheet(close, [](const core::AppTheme& t) {
      return QStringLiteral(
                 "QPushButton { color: %1; background: transparent; border: 1.5px solid %2; "
                 "border-radius: 12px; font-size: 15px; font-weight: 600; }")
          .arg(t.colors.accent.name(), t.colors.border.name());
    });
    // Closing the overlay is also what lets the coroutine in showVersionQrSheet finish, as it
    // waits for the sheet to close.
    connect(close, &QPushButton::clicked, this, [this] { platform::ui::closeOverlay(this); });
    column->addWidget(close);
  }
  core::QrView* code() const { return code_; }

 private:
  core::QrView* code_;
};

// A row of the tab's cards, named for the tests and the walk.
SettingsRow* row(const QString& name, SettingsRow::Fields fields) {
  // The fields are moved into the row, so the views in them now belong to its layout. The row
  // itself has no parent until addRow puts it in a card. Its object name is what rowsOf reports.
  auto* r = new SettingsRow(std::move(fields));
  r->setObjectName(name);
  return r;
}

}  // namespace

// ---- SettingsRow ----

SettingsRow::SettingsRow(Fields fields, QWidget* parent)
    : QWidget(parent),
      onTap_(fields.onTap ? core::TapGuard::wrap(std::move(fields.onTap)) : nullptr),
      iconColor_(fields.iconColor) {
  // An empty action stays null instead of being wrapped by the tap guard; the wrapper would
  // otherwise count as an action and make a plain row tappable. The mouse, key, hover and
  // isTappable code all test onTap_ for this.
  setMinimumHeight(kRowHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 12, 6);
  row->setSpacing(14);
  // A leading view takes precedence over the icon name. In that case icon_ stays null, so setIcon
  // and the theme callback below leave the view alone and its owner must colour it.
  if (fields.leading) {
    fields.leading->setFixedSize(kIconSize, kIconSize);
    row->addWidget(fields.leading);
  } else {
    icon_ = new core::MaterialIcon(fields.icon, kIconSize, QColor());
    icon_->setFixedSize(kIconSize, kIconSize);
    row->addWidget(icon_);
  }
  title_ = core::themedLabel(15, QFont::Normal, &core::AppColors::text);
  title_->setObjectName(QStringLiteral("settingsRowTitle"));
  core::bindText(title_, std::move(fields.title));
  title_->setWordWrap(true);
  // Only the title stretches, so it takes the spare width, pushes the trailing view to the right
  // edge and wraps when the text is long.
  row->addWidget(title_, 1);
  if (fields.trailing) row->addWidget(fields.trailing);
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key only. A mouse click doesn't focus the row, so the focus tint
    // doesn't linger after a click. Rows without an action are skipped in the tab order.
    setFocusPolicy(Qt::TabFocus);
  }
  // Registered after icon_ is set, since the callback reads it. A colour given in the fields wins
  // over the accent; the repaint renews the hover or focus tint.
  core::onThemeChange(this, [this] {
    if (icon_) icon_->setColor(iconColor_.value_or(core::AppColorsX::col(this).accent));
    update();
  });
}

// Has no effect on a row built with a leading view, which has no icon of its own.
void SettingsRow::setIcon(const QString& icon) {
  if (icon_) icon_->setText(icon);
}

QString SettingsRow::title() const { return title_->text(); }

// Accepting a left press keeps it in the row; the base class would ignore it and let it travel to
// the parent. Other buttons, and rows without an action, take that normal path.
void SettingsRow::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void SettingsRow::mouseReleaseEvent(QMouseEvent* event) {
  // The action runs on release, and only if the pointer is still inside, so sliding off the row
  // cancels the tap. The base handler runs after the action, so an action must not delete the row
  // synchronously.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  QWidget::mouseReleaseEvent(event);
}

// Gives a focused row the same action as a tap. A handled key returns early and so isn't passed to
// the parent; all others go to the base class.
void SettingsRow::keyPressEvent(QKeyEvent* event) {
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SettingsRow::enterEvent(QEnterEvent* event) {
  // A row without an action never counts as hovered, so it shows no tint that would suggest it can
  // be tapped.
  hovered_ = onTap_ != nullptr;
  update();
  QWidget::enterEvent(event);
}

void SettingsRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void SettingsRow::paintEvent(QPaintEvent*) {
  // An idle row paints nothing and lets the card show through.
  if (!hovered_ && !hasFocus()) return;
  QPainter p(this);
  QColor tint = QColor::fromRgba(core::kBrandBlue);
  // Focus outweighs hover: a row that is both focused and hovered gets 0.10, a row that is only
  // hovered 0.05.
  tint.setAlphaF(hasFocus() ? 0.10 : 0.05);
  p.fillRect(rect(), tint);
}

// ---- DorvTab ----

DorvTab::DorvTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("profileDorvTab"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new platform::ui::ScrollView(Qt::Vertical, this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 120);
  column->setSpacing(12);
  new core::SidePadding(this, column);
  column->addWidget(new friends::FriendQrCard);
  // The frames are added to the page before any row exists, which fixes the order of the cards.
  // The frame's padding is zero because the rows bring their own side margins, so their tint and
  // the dividers reach the card's edge.
  for (Card& card : cards_) {
    auto* body = new QWidget;
    card.column = new QVBoxLayout(body);
    card.column->setContentsMargins(0, 4, 0, 4);
    card.column->setSpacing(0);
    auto* frame = new core::DorvCard(body);
    frame->setPadding(QMargins(0, 0, 0, 0));
    card.frame = frame;
    column->addWidget(frame);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  root->addWidget(scroll);

  // The positions matter: rowsOf takes the same numbers, and refresh lays out card 1 again when
  // the import row appears or goes.
  addOrganizingRows(cards_[0]);
  addSettingsRows(cards_[1]);
  addAboutRows(cards_[2]);
  // Runs after all rows are in, because whether a divider shows depends on the rows above it as
  // well as its own row.
  for (Card& card : cards_) relayout(card);
}

// Ends the lifetime first, so an openCompetitionPanel still waiting for its answer sees a dead
// token and doesn't touch the tab.
DorvTab::~DorvTab() { lifetime_.end(); }

// Competition organizing.
void DorvTab::addOrganizingRows(Card& card) {
  addRow(card, row(QStringLiteral("settingsCompPanel"),
                   {.icon = QStringLiteral("emoji_events"),
                    .title = [](const l10n::AppLocalizations& t) { return t.navCompPanel(); },
                    .trailing = chevron(),
                    .onTap = [this] { platform::async::detach(openCompetitionPanel()); }}));
}

// Settings.
void DorvTab::addSettingsRows(Card& card) {
  addRow(card, row(QStringLiteral("settingsLanguage"),
                   {.icon = QStringLiteral("language"),
                    .title = [](const l10n::AppLocalizations& t) { return t.app_language(); },
                    .trailing = chevron(),
                    .onTap = [this] { core::LanguagePickerScreen::open(this); }}));
  darkSwitch_ = themedSwitch(QStringLiteral("settingsDarkModeSwitch"));
  // Uses clicked, which Qt emits for a user's action but not for setChecked. That lets refresh
  // write the provider's value into the switch without triggering another toggle. Without a
  // container the click changes no provider.
  connect(darkSwitch_, &QAbstractButton::clicked, this, [this] {
    if (platform::state::ProviderContainer* c = widgetRef().container())
      platform::async::detach(c->notifier(core::themeModeProvider).toggle());
  });
  // Kept in a member because refresh swaps its icon between sun and moon. The row has no action:
  // only the switch itself reacts.
  darkRow_ =
      row(QStringLiteral("settingsDarkMode"), {.icon = QStringLiteral("light_mode"),
                                               .title = [](const l10n::AppLocalizations& t) { return t.dark_mode(); },
                                               .trailing = darkSwitch_});
  addRow(card, darkRow_);
  filterSwitch_ = themedSwitch(QStringLiteral("settingsProfanitySwitch"));
  // Passes on the state the switch has after the click, where the theme switch above asks the
  // provider to flip its own value.
  connect(filterSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (platform::state::ProviderContainer* c = widgetRef().container())
      platform::async::detach(c->notifier(core::profanityFilterProvider).set(on));
  });
  addRow(card, row(QStringLiteral("settingsProfanity"),
                   {.icon = QStringLiteral("shield"),
                    .title = [](const l10n::AppLocalizations& t) { return t.profanityFilterTitle(); },
                    .trailing = filterSwitch_}));
  addRow(card, row(QStringLiteral("settingsGradeScale"),
                   {.icon = QStringLiteral("swap_vert"),
                    .title = [](const l10n::AppLocalizations& t) { return t.gradeScaleTitle(); },
                    .trailing = new core::GradeScaleToggle(true)}));
  // Passed as a leading view, so SettingsRow doesn't colour it; the callback here keeps it in the
  // accent like the other rows' icons.
  auto* holdIcon = new holddetect::HoldDetectIcon(QColor(), kIconSize);
  core::onThemeChange(holdIcon, [holdIcon] { holdIcon->setColour(core::AppColorsX::col(holdIcon).accent); });
  addRow(card, row(QStringLiteral("settingsHoldModule"),
                   {.leading = holdIcon,
                    .title = [](const l10n::AppLocalizations& t) { return t.holdModTitle(); },
                    .trailing = chevron(),
                    .onTap = [this] { push(QStringLiteral("/hold-module")); }}));
  addRow(card, row(QStringLiteral("settingsGlossary"),
                   {.icon = QStringLiteral("menu_book"),
                    .title = [](const l10n::AppLocalizations& t) { return t.glossaryTitle(); },
                    .trailing = chevron(),
                    .onTap = [this] { push(QStringLiteral("/glossary")); }}));
  addRow(card, row(QStringLiteral("settingsNotifications"),
                   {.icon = QStringLiteral("notifications"),
                    .title = [](const l10n::AppLocalizations& t) { return t.notifSettingsTitle(); },
                    .trailing = chevron(),
                    .onTap = [this] { push(QStringLiteral("/notification-settings")); }}));
  addRow(card, row(QStringLiteral("settingsBlockedUsers"),
                   {.icon = QStringLiteral("block"),
                    .title = [](const l10n::AppLocalizations& t) { return t.blockedUsersTitle(); },
                    .trailing = chevron(),
                    .onTap = [this] { push(QStringLiteral("/blocked-users")); }}));
  importRow_ =
      row(QStringLiteral("settingsImport"), {.icon = QStringLiteral("input"),
                                             .title = [](const l10n::AppLocalizations& t) { return t.csImportTitle(); },
                                             .trailing = chevron(),
                                             .onTap = [this] { push(QStringLiteral("/logbook-import")); }});
  // Hidden until refresh finds that the provider allows it. It is hidden before relayout first
  // runs, so its divider starts out hidden too.
  importRow_->hide();
  addRow(card, importRow_);
}

// About and account.
void DorvTab::addAboutRows(Card& card) {
  addRow(card, row(QStringLiteral("settingsWelcome"),
                   {.icon = QStringLiteral("help_outline"),
                    .title = [](const l10n::AppLocalizations& t) { return t.welcomeHowItWorks(); },
                    .trailing = chevron(),
                    .onTap =
                        [this] {
                          // The guide is a page pushed straight onto the root navigator, not a
                          // route location. The reduced animation setting is read at the tap, so a
                          // change to it applies the next time the guide opens.
                          platform::router::Router* router = platform::router::Router::of(this);
                          if (!router || !router->rootNavigator()) return;
                          router->rootNavigator()->pushPage(
                              new onboarding::WelcomeGuideScreen(true),
                              core::dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()));
                        }}));
  addRow(
      card,
      row(QStringLiteral("settingsRateApp"),
          {.icon = QStringLiteral("star_outline"),
           .title = [](const l10n::AppLocalizations& t) { return t.rateAppTitle(); },
           .trailing = external(),
           .onTap =
               [this] { platform::async::detach(core::openWebLink(this, core::AppConfig::storeUrl().toString())); }}));
  addRow(card, row(QStringLiteral("settingsPrivacy"),
                   {.icon = QStringLiteral("privacy_tip"),
                    .title = [](const l10n::AppLocalizations& t) { return t.privacyPolicyTitle(); },
                    .trailing = external(),
                    .onTap = [this] { open(QStringLiteral("/web/privacy-policy.html")); }}));
  addRow(card,
         row(QStringLiteral("settingsTerms"), {.icon = QStringLiteral("gavel"),
                                               .title = [](const l10n::AppLocalizations& t) { return t.termsTitle(); },
                                               .trailing = external(),
                                               .onTap = [this] { open(QStringLiteral("/web/terms.html")); }}));
  addRow(card, row(QStringLiteral("settingsDsa"),
                   {.icon = QStringLiteral("flag"),
                    .title = [](const l10n::AppLocalizations& t) { return t.dsaContactTitle(); },
                    .trailing = external(),
                    .onTap = [this] { open(QStringLiteral("/web/terms.html#dsa")); }}));
  auto* deleteRow = row(QStringLiteral("settingsDeleteAccount"),
                        {.icon = QStringLiteral("delete_forever"),
                         .title = [](const l10n::AppLocalizations& t) { return t.delete_account(); },
                         .trailing = external(),
                         .onTap = [this] { platform::async::detach(showDeleteAccountSheet(this)); }});
  addRow(card, deleteRow);
  // The row holds two material icons. findChild returns the leading one, because it joined the
  // row's layout before the trailing one.
  core::onThemeChange(deleteRow, [deleteRow] {
    // The brand blue in the light theme; on a dark card it reads only in the theme's accent.
    if (auto* icon = deleteRow->findChild<core::MaterialIcon*>()) icon->setColor(internal::brandIconColour(deleteRow));
  });
  // Not a SettingsRow: it has its own notion of showing, which rowsOf has to ask for separately.
  auto* update = new core::UpdateAvailableRow;
  update->setObjectName(QStringLiteral("settingsUpdate"));
  addRow(card, update);
  auto* version = new QLabel(QString::fromLatin1(core::kAppVersion));
  version->setObjectName(QStringLiteral("settingsVersionText"));
  core::onThemeChange(version, [version] {
    version->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(core::AppColorsX::col(version).textMuted.name()));
  });
  // Added without a divider of its own. The update notice just above already has one over it, and
  // a second here would cut the notice off from the version it belongs with.
  addRow(
      card,
      row(QStringLiteral("settingsVersion"), {.icon = QStringLiteral("info_outline"),
                                              .title = [](const l10n::AppLocalizations& t) { return t.version(); },
                                              .trailing = version,
                                              .onTap = [this] { platform::async::detach(showVersionQrSheet(this)); }}),
      false);
  addRow(card,
         row(QStringLiteral("settingsWebsite"), {.icon = QStringLiteral("public"),
                                                 .title = [](const l10n::AppLocalizations& t) { return t.website(); },
                                                 .trailing = external(),
                                                 .onTap = [this] { open(QStringLiteral("/web/")); }}));
  addRow(card, row(QStringLiteral("settingsInvite"),
                   {.icon = QStringLiteral("groups"),
                    .title = [](const l10n::AppLocalizations& t) { return t.inviteButton(); },
                    .trailing = trailingIcon(QStringLiteral("content_copy")),
                    .onTap = [this] { copyInvite(); }}));
  addRow(card, row(QStringLiteral("settingsLinkedAccounts"),
                   {.icon = QStringLiteral("link"),
                    .title = [](const l10n::AppLocalizations& t) { return t.linkedAccountsTitle(); },
                    .trailing = chevron(),
                    .onTap = [this] { platform::async::detach(auth::LinkedAccountsSheet::show(this)); }}));
  addRow(card, row(QStringLiteral("settingsFeedback"),
                   {.icon = QStringLiteral("lightbulb_outline"),
                    .title = [](const l10n::AppLocalizations& t) { return t.missing_feature_question(); },
                    .trailing = chevron(),
                    .onTap = [this] { push(QStringLiteral("/feedback")); }}));
}

// Appends to rows and dividers together, with null where there is no divider, so that index i
// means the same row in both lists. The first row of a card never gets one. Visibility is left to
// relayout, which must run after rows are added.
void DorvTab::addRow(Card& card, QWidget* row, bool dividerBefore) {
  QWidget* divider = nullptr;
  if (!card.rows.isEmpty() && dividerBefore) {
    divider = new Divider;
    card.column->addWidget(divider);
  }
  card.rows.append(row);
  card.dividers.append(divider);
  card.column->addWidget(row);
}

void DorvTab::relayout(Card& card) {
  // A divider shows only between two shown rows.
  bool before = false;
  // Here before means that some earlier row is shown. With rows shown, hidden, shown, the second
  // divider is hidden with its row and the third is visible, so exactly one line separates the two
  // shown rows. Leading hidden rows leave no line at the top.
  for (qsizetype i = 0; i < card.rows.size(); ++i) {
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // tab isn't on screen, as during construction, and would hide every divider.
    const bool shown = !card.rows.at(i)->isHidden();
    if (QWidget* divider = card.dividers.at(i)) divider->setVisible(shown && before);
    before = before || shown;
  }
}

QStringList DorvTab::rowsOf(int card) const {
  QStringList names;
  // A number outside 0 to 2 gives an empty list instead of reading past the array.
  if (card < 0 || card > 2) return names;
  for (QWidget* row : cards_[card].rows) {
    if (row->isHidden()) continue;
    // The update row can be in the card without being hidden and still have no notice to show, so
    // it is left out by its own answer.
    if (auto* update = qobject_cast<core::UpdateAvailableRow*>(row); update && !update->isShowing()) continue;
    names << row->objectName();
  }
  return names;
}

void DorvTab::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // All three providers are watched on each pass, before any widget is changed, so none of them
  // depends on the value of another.
  const bool dark = ref.watch(core::themeModeProvider) == core::ThemeMode::dark;
  const bool filter = ref.watch(core::profanityFilterProvider);
  const bool outdoor = ref.watch(core::outdoorAllowedProvider);
  darkSwitch_->setChecked(dark);
  darkRow_->setIcon(dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"));
  filterSwitch_->setChecked(filter);
  // True exactly when the row's state disagrees with the provider: hidden while allowed, or shown
  // while not allowed. When they agree, the dividers need no new layout.
  if (importRow_->isHidden() == outdoor) {
    importRow_->setVisible(outdoor);
    relayout(cards_[1]);
  }
}

void DorvTab::push(const QString& location) {
  // Without a router above the tab the tap does nothing.
  if (platform::router::Router* router = platform::router::Router::of(this)) router->push(location);
}

void DorvTab::open(const QString& webPath) { platform::async::detach(core::openWebLink(this, webPage(webPath))); }

void DorvTab::copyInvite() {
  platform::state::ProviderContainer* c = widgetRef().container();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  core::clipboardOf(c)->writeText(l.inviteText());
  // Dismisses a note still on display, so the confirmation takes its place, also when the
  // invitation is copied several times in a row.
  if (platform::ui::NoteHost* host = platform::ui::NoteHost::of(this)) host->dismiss();
  core::showDorvNote(this, l.commonCopiedShort());
}

Task<void> DorvTab::openCompetitionPanel() {
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // The token is taken before the wait. The tab may be destroyed while the permission is being
  // asked, and the token lives in the coroutine, so it can still be checked afterwards.
  const platform::async::AliveToken alive = lifetime_.token();
  Task<bool> asking = competitions::mayOpenCompPanel(*c);
  const bool allowed = co_await asking;
  // Must come before any use of the tab: both push and the access sheet below need it alive.
  if (!alive) co_return;
  if (allowed) {
    push(core::compPanelLocation());
    co_return;
  }
  Task<void> sheet = competitions::showOrganizerAccessSheet(this);
  // Nothing touches the tab after this wait, so the token isn't checked again. The task completes
  // once the sheet's own task does.
  co_await sheet;
}

Task<void> showVersionQrSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Prefers the root navigator, so the sheet covers the whole window and not just the tab; without
  // a router it lies over the context itself. A router with no root navigator gives null, and the
  // call ends without showing anything.
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  if (!host) co_return;
  platform::ui::SheetOptions options;
  // Lets the sheet grow to the full height of its host if the content needs it.
  options.maxHeightFraction = 1.0;
  // Asks for the colour through the sheet itself, so it matches the dark background that
  // VersionQrSheet gives its code.
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  Task<void> closing = core::awaitClosed(platform::ui::showModalSheet(host, new VersionQrSheet, options));
  co_await closing;
}

}  // namespace dorv::profile
