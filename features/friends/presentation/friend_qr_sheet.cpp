/*
 * Fetches the user's friend code, turns it into a link and draws that link as a QR code. The first
 * show, the retry button and the renew button all go through load, which keeps its progress in
 * link_, error_ and renewing_; showState alone translates these three into what is visible and
 * enabled, so it must run after they change. Pasting a friend's link closes the sheet before the
 * dialog opens on the page below. showFriendQrSheet puts the sheet on that page's overlay, and
 * FriendQrCard calls it on a tap.
 */
#include "features/friends/presentation/friend_qr_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/qr_view.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/friends/presentation/friend_providers.h"
#include "features/friends/presentation/friends_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/modal_sheet.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::friends {

using platform::async::Task;

namespace {

// Side of the square shared by the spinner, the retry button and the code, so the sheet keeps its
// size when one replaces another.
constexpr int kSquare = 230;

// A button of the sheet: an icon and a text of up to two lines, centred; outlined or filled.
class SheetButton final : public QPushButton {
 public:
  // The text sits in a child label because a push button does not wrap its own text.
  SheetButton(const QString& objectName, const QString& icon, bool filled) : filled_(filled) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    icon_ = new core::MaterialIcon(icon, 20, QColor());
    row->addWidget(icon_);
    label_ = new QLabel;
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    QFont f = label_->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    label_->setFont(f);
    row->addWidget(label_, 1);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    core::onThemeChange(this, [this] { restyle(); });
  }
  // The button's own text stays empty, so a screen reader depends on the accessible name set here.
  void setLabel(const QString& text) {
    setAccessibleName(text);
    setToolTip(text);
    label_->setText(text);
  }
  // The style sheet has no rule for the disabled state, so the colours have to be worked out again
  // when it changes. Setting a style sheet raises no EnabledChange, so this does not call itself.
  void changeEvent(QEvent* e) override {
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) restyle();
  }

 private:
  void restyle() {
    const core::AppColors c = core::AppColorsX::col(this);
    QColor content = filled_ ? QColor(Qt::white) : c.accent;
    if (!isEnabled()) content = c.textMuted;
    // Filled like the kit's filled buttons: white on the brand blue, which reads in both themes.
    QColor fill = filled_ ? (isEnabled() ? QColor::fromRgba(core::kBrandBlue) : c.border) : QColor(Qt::transparent);
    // A filled button takes its fill as border colour: the edge is invisible, yet both kinds keep
    // the same border width and size.
    const QColor border = filled_ ? fill : (isEnabled() ? c.accent : c.border);
    // The names include the alpha channel. Without it the transparent fill of an outlined button
    // would be written as "#000000" and painted solid black.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; border-radius: 14px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(content.name()));
    icon_->setColor(content);
  }
  bool filled_;
  core::MaterialIcon* icon_;
  QLabel* label_;
};

// The light theme draws the code in brand blue on white, the dark theme in white on the card
// colour. The result is a snapshot, so it is built again on each theme change.
core::QrStyle codeStyle(const QWidget* context) {
  const bool dark = core::AppColorsX::isDark(context);
  core::QrStyle style;
  style.eyes = core::QrShape::round;
  style.modules = core::QrShape::round;
  style.foreground = dark ? QColor(Qt::white) : QColor::fromRgba(core::kBrandBlue);
  style.background = dark ? core::AppColorsX::col(context).card : QColor(Qt::white);
  style.cornerRadius = 16;
  return style;
}

}  // namespace

FriendQrSheet::FriendQrSheet(platform::state::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("friendQrSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(12);
  QLabel* title = core::themedLabel(20, QFont::Bold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("friendQrTitle"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  QLabel* hint = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  hint->setObjectName(QStringLiteral("friendQrHint"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);

  auto* squareBox = new QWidget;
  squareBox->setObjectName(QStringLiteral("friendQrSquare"));
  squareBox->setFixedSize(kSquare, kSquare);
  // showState selects the pages by index: 0 is the spinner, 1 the retry button and 2 the code.
  // Adding them in another order would show the wrong one.
  square_ = new QStackedLayout(squareBox);
  auto* spinnerBox = new QWidget;
  auto* spinnerRow = new QVBoxLayout(spinnerBox);
  spinnerRow->addWidget(new core::CircularProgressIndicator(36, 3.5), 0, Qt::AlignCenter);
  square_->addWidget(spinnerBox);
  auto* retryBox = new QWidget;
  auto* retryRow = new QVBoxLayout(retryBox);
  auto* retry = new QToolButton;
  retry->setObjectName(QStringLiteral("friendQrRetry"));
  retry->setAutoRaise(true);
  retry->setIconSize(QSize(36, 36));
  retry->setCursor(Qt::PointingHandCursor);
  auto* retryIcon = new core::MaterialIcon(QStringLiteral("refresh"), 36, QColor(), retry);
  retry->setFixedSize(56, 56);
  // (56 - 36) / 2 = 10 centres the icon in the button.
  retryIcon->setGeometry(10, 10, 36, 36);
  retryRow->addWidget(retry, 0, Qt::AlignCenter);
  square_->addWidget(retryBox);
  code_ = new core::QrView;
  code_->setObjectName(QStringLiteral("friendQrCode"));
  code_->setCodeSize(kSquare);
  square_->addWidget(code_);
  column->addWidget(squareBox, 0, Qt::AlignHCenter);
  // Asks without renewal, like the first load. load swaps this button for the spinner before it
  // waits, so a second click cannot start another request.
  connect(retry, &QToolButton::clicked, this, [this] { platform::async::detach(load(false)); });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  auto* copy = new SheetButton(QStringLiteral("friendCopyMyLink"), QStringLiteral("link"), false);
  auto* paste = new SheetButton(QStringLiteral("friendPasteLink"), QStringLiteral("person_add"), true);
  // showState switches this button on and off, so it is kept as a member; the paste button needs
  // no link and stays enabled.
  copy_ = copy;
  buttons->addWidget(copy, 1);
  buttons->addWidget(paste, 1);
  column->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this, [this] {
    if (link_) core::copyLinkWithNotice(this, *link_);
  });
  connect(paste, &QPushButton::clicked, this, [this] { pasteLink(); });

  auto* renew = new QPushButton;
  renew->setObjectName(QStringLiteral("friendQrRenew"));
  renew->setFlat(true);
  renew->setCursor(Qt::PointingHandCursor);
  renew_ = renew;
  auto* renewIcon = new core::MaterialIcon(QStringLiteral("autorenew"), 18, QColor());
  auto* renewRow = new QHBoxLayout(renew);
  renewRow->setContentsMargins(12, 6, 12, 6);
  renewRow->addStretch(1);
  renewRow->addWidget(renewIcon);
  QLabel* renewLabel = new QLabel;
  renewLabel->setTextFormat(Qt::PlainText);
  renewRow->addWidget(renewLabel);
  renewRow->addStretch(1);
  renew->setMinimumHeight(40);
  column->addWidget(renew);
  // One renewal at a time: renewing_ is set until the running one has ended, and without a first
  // link there is nothing to renew.
  connect(renew, &QPushButton::clicked, this, [this] {
    if (link_ && !renewing_) platform::async::detach(load(true));
  });

  core::onLanguageChange(this, [this, title, hint, copy, paste, retry, renew, renewLabel] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    title->setText(l.friendQrTitle());
    // The desktop has no code scanner of its own (the walls screen offers none): the friend uses
    // a phone camera, or the link buttons below.
    hint->setText(l.friendQrHintDesktop());
    copy->setLabel(l.friendCopyMyLink());
    paste->setLabel(l.friendPasteLink());
    retry->setToolTip(l.commonRetry());
    retry->setAccessibleName(l.commonRetry());
    // The child label draws the text; a text on the button itself would be painted a second time
    // beneath it.
    renew->setText(QString());
    renew->setAccessibleName(l.friendQrRenew());
    renewLabel->setText(l.friendQrRenew());
  });
  // The renew button's colours are set here for a new theme and in showState for a new enabled
  // state, so a change to one has to be made in the other as well.
  core::onThemeChange(this, [this, renew, renewIcon, renewLabel, retryIcon] {
    const core::AppColors c = core::AppColorsX::col(this);
    code_->setStyle(codeStyle(this));
    retryIcon->setColor(c.accent);
    const QColor content = renew->isEnabled() ? c.accent : c.textMuted;
    renewIcon->setColor(content);
    renewLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(content.name()));
    renew->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  });
  // Sets the starting state before anything is loaded: the spinner shows, and copy and renew are
  // disabled because link_ is empty.
  showState();
}

// A load still waiting for its code then finds its token dead and leaves the sheet's members
// alone.
FriendQrSheet::~FriendQrSheet() { lifetime_.end(); }

// The container is looked up here because the sheet has its place in a window only once it is
// shown. loaded_ is set only after a container and a user are found, so an earlier show without
// them can be followed by one that loads.
void FriendQrSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (loaded_) return;
  if (!container_) {
    platform::state::ProviderContainer* found = platform::state::ProviderScope::containerOf(this);
    // The search above the sheet finds nothing when the scope lies beside the overlay, so the
    // whole window is searched downwards.
    if (!found && window())
      if (auto* scope = window()->findChild<platform::state::ProviderScope*>()) found = &scope->container();
    container_ = platform::state::ContainerHandle(found);
  }
  platform::state::ProviderContainer* container = container_.get();
  if (!container || !container->read(auth::currentUserProvider)) return;  // the spinner stays
  loaded_ = true;
  platform::async::detach(load(false));
}

// Used for the first load and a retry with false, and for a new code with true. Without a
// container or a user it returns before changing any state.
Task<void> FriendQrSheet::load(bool renew) {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = container_.get();
  if (!container) co_return;
  const std::optional<auth::AppUser> me = container->read(auth::currentUserProvider);
  if (!me) co_return;
  // The state is shown before the wait: a retry goes back to the spinner, while a renewal keeps
  // the present code on view, dimmed.
  error_ = false;
  renewing_ = renew;
  showState();
  const std::shared_ptr<FriendQrRepository> repository = container->read(friendQrRepositoryProvider);
  try {
    Task<QString> making = repository->myCode(me->uid, renew);
    const QString code = co_await making;
    // Checked after the wait on both paths, success and exception, since the sheet may have been
    // closed meanwhile and every later line uses its members.
    if (!alive) co_return;
    // Replaced only once the new code has arrived, so a renewal that fails leaves the present link
    // and its QR code in place.
    link_ = FriendQrRepository::linkFor(me->uid, code);
    if (renew) core::showDorvNote(this, core::l10nOf(this).friendQrRenewDone());
  } catch (...) {
    if (!alive) co_return;
    error_ = true;
  }
  // Success and failure meet here, so the renew button becomes usable again after either.
  renewing_ = false;
  showState();
}

// A link takes precedence over an error: the retry button appears only while there is no code to
// show.
void FriendQrSheet::showState() {
  if (link_) {
    code_->setData(*link_);
    square_->setCurrentIndex(2);
    // The effect on the view doubles as the mark that it is dimmed, so repeated calls neither
    // stack effects nor remove one twice. Setting null makes Qt delete the old effect.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(code_->graphicsEffect());
    if (renewing_ && !dim) {
      dim = new QGraphicsOpacityEffect(code_);
      dim->setOpacity(0.3);
      code_->setGraphicsEffect(dim);
    } else if (!renewing_ && dim) {
      code_->setGraphicsEffect(nullptr);
    }
  } else {
    square_->setCurrentIndex(error_ ? 1 : 0);
  }
  copy_->setEnabled(link_.has_value());
  // A renewal in progress disables only this button; the copy button needs just a link.
  renew_->setEnabled(link_.has_value() && !renewing_);
  // The renew button's colours follow its state.
  const core::AppColors c = core::AppColorsX::col(this);
  const QColor content = renew_->isEnabled() ? c.accent : c.textMuted;
  // The icon and the label are locals of the constructor, so they are found through the button
  // they belong to.
  for (auto* icon : renew_->findChildren<core::MaterialIcon*>()) icon->setColor(content);
  for (auto* label : renew_->findChildren<QLabel*>())
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(content.name()));
}

void FriendQrSheet::pasteLink() {
  // The dialog pushes the link on the router of the widget it is shown for, so it is shown for
  // the root navigator under the sheet.
  platform::router::Router* router = platform::router::Router::of(linkHost_ ? linkHost_.data() : this);
  QWidget* root = router ? static_cast<QWidget*>(router->rootNavigator()) : window();
  // The host is found before the sheet closes, because closing may destroy the sheet and with it
  // linkHost_. The QPointer covers the case that the host goes too.
  const QPointer<QWidget> host(root);
  // From here on no member is used, as this object may no longer exist.
  platform::ui::closeOverlay(this);
  if (host) platform::async::detach(core::showOpenLinkDialog(host));
}

// The root navigator serves as host when a router is found, otherwise context does. With no host
// the task completes at once and nothing opens.
Task<void> showFriendQrSheet(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  QWidget* host = router ? static_cast<QWidget*>(router->rootNavigator()) : context;
  if (!host) co_return;
  platform::ui::SheetOptions options;
  options.maxHeightFraction = 1.0;
  // A function instead of a colour, so the background is taken from the theme that applies to the
  // sheet.
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).card; };
  // The container is taken from the context here, since the sheet may find no scope above itself
  // once it lies on the overlay. If this gives none, showEvent searches again.
  auto* sheet = new FriendQrSheet(platform::state::ProviderScope::containerOf(context));
  // Set before the sheet is shown, so that pasteLink has its host from the first click on.
  sheet->setLinkHost(host);
  Task<void> closing = core::awaitClosed(platform::ui::showModalSheet(host, sheet, options));
  co_await closing;
}

FriendQrCard::FriendQrCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("friendQrCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* badge = new QLabel;
  badge->setFixedSize(44, 44);
  // The badge colour is the same in both themes, so it is set once and needs no theme callback.
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(friendsColourName(kFriendsAccent)));
  auto* badgeIcon = new core::MaterialIcon(QStringLiteral("qr_code_2"), 26, Qt::white, badge);
  // (44 - 26) / 2 = 9 centres the icon in the badge.
  badgeIcon->setGeometry(9, 9, 26, 26);
  row->addWidget(badge);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* title = core::themedLabel(16, QFont::DemiBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("friendQrCardTitle"));
  QLabel* subtitle = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  subtitle->setObjectName(QStringLiteral("friendQrCardSubtitle"));
  subtitle->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
  row->addWidget(chevron);
  auto* card = new core::DorvCard(body);
  card->setObjectName(QStringLiteral("friendQrCardFrame"));
  // The badge, the texts and the chevron keep clear of the card's rounded edge.
  card->setPadding(QMargins(16, 14, 16, 14));
  card->setShadow(true);
  card->setGuardedTap(true);
  // The tap handler cannot wait for the sheet to close, so the task is detached and runs on by
  // itself.
  card->setOnTap([this] { platform::async::detach(showFriendQrSheet(this)); });
  outer->addWidget(card);
  core::onLanguageChange(this, [this, title, subtitle] {
    title->setText(core::l10nOf(this).friendQrTitle());
    subtitle->setText(core::l10nOf(this).friendQrCardSubtitle());
  });
  core::onThemeChange(this, [this, chevron] { chevron->setColor(core::AppColorsX::col(this).textMuted); });
}

}  // namespace dorv::friends
