/*
 * Helps the host of a competition bring climbers and screens to it. The invite card follows the
 * stored password and, when there is one, offers a QR code, a link to copy and a full-screen
 * display; the computer card offers the host address, which depends on the id alone. Both send
 * their links through openCompLink() and copyCompLink(), which report back with a note. The
 * full-screen page is a separate route that receives address, password and title as fixed values
 * and fits itself to the size of the window.
 */
#include "features/competitions/presentation/organizer/comp_host_tools.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/qr_view.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/clipboard.h"
#include "platform/device/url_launcher.h"
#include "platform/router/router.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/flow_layout.h"

namespace dorv::competitions {

namespace {

// Sets no colour, so the callers give one through a style sheet. Plain text keeps a title or
// password with angle brackets from being read as markup.
QLabel* hostLabel(const QString& name, int pixels, QFont::Weight weight) {
  auto* l = new QLabel;
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(pixels);
  f.setWeight(weight);
  l->setFont(f);
  return l;
}

// The icon in the accent colour and the title of a host card.
QWidget* hostCardHeader(const QString& icon, const QString& titleName, std::function<QString()> title) {
  // The title comes as a function, so that each language change can fetch it anew. The icon starts
  // without a colour and gets the accent from its theme handler.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* mark = new core::MaterialIcon(icon, 22, QColor());
  layout->addWidget(mark);
  QLabel* text = core::themedLabel(16, QFont::Bold, &core::AppColors::text);
  text->setObjectName(titleName);
  text->setWordWrap(true);
  layout->addWidget(text, 1);
  core::onLanguageChange(text, [text, title] { text->setText(title()); });
  core::onThemeChange(mark, [mark] { mark->setColor(core::AppColorsX::col(mark).accent); });
  return row;
}

// A soft button as wide as its label needs, so that a flowing row does not squeeze it.
void fitToLabel(core::DorvSoftButton* button) { button->setFixedWidth(button->sizeHint().width() + 12); }

// The width is fixed for the text given here. Whoever changes the text later must call
// fitToLabel() again, as the computer card does in its language handler.
core::DorvSoftButton* hostTonalButton(const QString& name, const QString& icon, const QString& text) {
  auto* button = new core::DorvSoftButton(text, icon);
  button->setObjectName(name);
  button->setFullWidth(false);
  button->setMinimumHeightHint(52);
  fitToLabel(button);
  return button;
}

core::DorvOutlinedButton* hostOutlinedButton(const QString& name, const QString& icon, const QString& text) {
  auto* button = new core::DorvOutlinedButton(text);
  button->setObjectName(name);
  button->setIconName(icon);
  return button;
}

}  // namespace

// The address is taken by value, because the coroutine can outlive the caller's string. A thrown
// error and a refused launch end alike in the generic note, and success shows none.
platform::async::Task<void> openCompLink(QWidget* context, QString address) {
  // Turns null if the widget is destroyed while the launcher works; the note is skipped then.
  QPointer<QWidget> view(context);
  bool opened = false;
  try {
    opened = co_await core::appUrlLauncher().launch(QUrl(address));
  } catch (...) {
    opened = false;
  }
  if (!opened && view) core::showDorvNote(view, core::l10nOf(view).errorGeneric(), {.error = true});
}

void copyCompLink(QWidget* context, const QString& text) {
  core::clipboardOf(platform::state::ProviderScope::containerOf(context))->writeText(text);
  if (context) core::showDorvNote(context, core::l10nOf(context).compLinkCopied());
}

// ----- CompInviteCard

CompInviteCard::CompInviteCard(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compInviteCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Before the first refresh there is nothing to translate, and a rebuild would show the card for
  // a missing password before the store was asked.
  core::onLanguageChange(this, [this] {
    if (built_) rebuild();
  });
}

// Rebuilds the card when the password differs from the one it was built with. Loading, a failed
// read and no stored password all become nullopt here, so the card without a code is shown in the
// meantime and replaced when a password arrives.
void CompInviteCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto value = ref.watch(compPlainPasswordProvider(comp_.id));
  const std::optional<QString>* stored = value.valueOrNull();
  const std::optional<QString> password = stored ? *stored : std::nullopt;
  // built_ is needed for the first run: password_ starts as nullopt, so with no password the two
  // would be equal and the card would never be built.
  if (built_ && password == password_) return;
  password_ = password;
  rebuild();
}

// Replaces the whole content instead of adjusting it, since the password decides which parts exist
// at all. Language changes take the same path, which is why the texts can be set once here.
void CompInviteCard::rebuild() {
  built_ = true;
  // compHasPassword is asked before password_ is dereferenced. An empty address is then the sign
  // for "cannot join by link" that the rest of the method goes by.
  joinAddress_ = compHasPassword(password_) ? compJoinUrl(comp_.id, *password_) : QString();
  const bool joinable = !joinAddress_.isEmpty();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Deletion waits for the event loop, so a handler of the old card that is still running can
  // finish before its button goes.
  if (body_) body_->deleteLater();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(hostCardHeader(QStringLiteral("qr_code_2"), QStringLiteral("compInviteTitle"),
                                   [this] { return core::l10nOf(this).compInviteTitle(); }));
  QLabel* hint = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  hint->setObjectName(QStringLiteral("compInviteHint"));
  hint->setWordWrap(true);
  hint->setText(joinable ? l.compInviteHint() : l.compInviteNoPassword());
  column->addWidget(hint);
  if (joinable) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("compInviteQrBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The box is white in both themes because a scanner needs dark modules on a light ground. The
    // object name in the selector keeps the rule from reaching the code and label inside.
    box->setStyleSheet(QStringLiteral("#compInviteQrBox { background: white; border-radius: 12px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 10, 10, 10);
    boxLayout->setSpacing(6);
    auto* qr = new core::QrView(joinAddress_);
    qr->setObjectName(QStringLiteral("compInviteQr"));
    qr->setCodeSize(168);
    boxLayout->addWidget(qr, 0, Qt::AlignHCenter);
    QLabel* password = hostLabel(QStringLiteral("compInvitePassword"), 28, QFont::ExtraBold);
    QFont f = password->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    password->setFont(f);
    // Being inside the joinable branch guarantees a value, as joinAddress_ is filled only after
    // compHasPassword agreed.
    password->setText(*password_);
    password->setAlignment(Qt::AlignCenter);
    password->setWordWrap(true);
    password->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A fixed dark tone and not the theme's text colour, which could be too light on the white box
    // in a dark theme.
    password->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(compColourName(kProjectorBackground)));
    boxLayout->addWidget(password);
    column->addWidget(box);
  }
  auto* buttons = new QWidget;
  auto* flow = new platform::ui::FlowLayout(buttons, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  if (joinable) {
    auto* full = hostTonalButton(QStringLiteral("compInviteFullscreen"), QStringLiteral("fullscreen"),
                                 l.compFullscreenPassword());
    // Reads address and password from the members when pressed. The competition's name goes
    // through the censor before it becomes the title, as the page is meant to be seen by a whole
    // room.
    full->setOnPressed([this] {
      platform::async::detach(showCompPasswordScreen(this, joinAddress_, password_.value_or(QString()),
                                                     core::CensorContext::censor(this, comp_.name)));
    });
    flow->addWidget(full);
    auto* copy = hostOutlinedButton(QStringLiteral("compInviteCopy"), QStringLiteral("content_copy"), l.compCopyLink());
    connect(copy, &QPushButton::clicked, this, [this] { copyCompLink(this, joinAddress_); });
    flow->addWidget(copy);
  }
  // Outside the joinable test, because the board address needs just the id and so works without a
  // password.
  auto* tv = hostOutlinedButton(QStringLiteral("compInviteTvBoard"), QStringLiteral("tv"), l.compTvBoard());
  connect(tv, &QPushButton::clicked, this,
          [this] { platform::async::detach(openCompLink(this, compBoardUrl(comp_.id))); });
  flow->addWidget(tv);
  column->addWidget(buttons);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 16, 16, 16));
  body_ = card;
  layout()->addWidget(card);
}

// ----- CompOnComputerCard

CompOnComputerCard::CompOnComputerCard(CompetitionEntity competition, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("compOnComputerCard"));
  // Built once from the id, which does not change for this card; the handlers below each capture
  // their own copy.
  const QString address = compHostUrl(competition.id);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(hostCardHeader(QStringLiteral("computer"), QStringLiteral("compOnPcTitle"),
                                   [this] { return core::l10nOf(this).compOnPcTitle(); }));
  QLabel* hint = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
  hint->setObjectName(QStringLiteral("compOnPcHint"));
  hint->setWordWrap(true);
  column->addWidget(hint);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("compOnPcAddressBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(12, 10, 12, 10);
  QLabel* link = hostLabel(QStringLiteral("compOnPcAddress"), 13, QFont::DemiBold);
  link->setText(address);
  link->setWordWrap(true);
  link->setTextInteractionFlags(Qt::TextSelectableByMouse);
  boxLayout->addWidget(link);
  column->addWidget(box);
  auto* buttons = new QWidget;
  auto* flow = new platform::ui::FlowLayout(buttons, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // Both buttons start without a text and receive it from the language handler at the end of the
  // constructor.
  auto* open = hostTonalButton(QStringLiteral("compOnPcOpen"), QStringLiteral("open_in_new"), QString());
  // The coroutine is returned to the button and not detached, which leaves the button able to
  // follow how long the launch takes.
  open->setOnPressedAsync([this, address]() { return openCompLink(this, address); });
  flow->addWidget(open);
  auto* copy = hostOutlinedButton(QStringLiteral("compOnPcCopy"), QStringLiteral("content_copy"), QString());
  connect(copy, &QPushButton::clicked, this, [this, address] { copyCompLink(this, address); });
  flow->addWidget(copy);
  column->addWidget(buttons);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 16, 16, 16));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // The open button's fixed width was measured for an empty label, so it must be fitted after each
  // setText() or the text would be cut. The outlined button has no fixed width and needs no such
  // step.
  core::onLanguageChange(this, [this, hint, open, copy] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    hint->setText(l.compOnPcHint());
    open->setText(l.compOpenLink());
    fitToLabel(open);
    copy->setText(l.compCopyLink());
  });
  // Style sheets hold finished colour values, so the accent has to be written into them anew for
  // each theme.
  core::onThemeChange(this, [box, link] {
    const QColor accent = core::AppColorsX::col(box).accent;
    box->setStyleSheet(QStringLiteral("#compOnPcAddressBox { background: %1; border-radius: 12px; }")
                           .arg(core::withOpacity(QColor::fromRgba(kCompBlue), 0.07).name(QColor::HexArgb)));
    link->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(accent.name(QColor::HexArgb)));
  });
}

// ----- the full-screen password

CompPasswordScreen::CompPasswordScreen(QString joinAddress, QString password, QString title, QWidget* parent)
    : QWidget(parent), password_(std::move(password)) {
  setObjectName(QStringLiteral("compPasswordScreen"));
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content grows to at least the size of the view, so the two stretches centre it on a large
  // screen, while on a small one it scrolls.
  scroll_->setWidgetResizable(true);
  // Without this the scroll area and its content would cover the dark background that paintEvent()
  // draws.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  column->addStretch(1);
  QLabel* heading = hostLabel(QStringLiteral("compPasswordScreenTitle"), 28, QFont::ExtraBold);
  heading->setText(title);
  heading->setWordWrap(true);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  column->addWidget(heading);
  column->addSpacing(18);
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("compPasswordScreenQrBox"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#compPasswordScreenQrBox { background: white; border-radius: 24px; }"));
  auto* boxLayout = new QVBoxLayout(box);
  // The 14 px on each side are the 28 that fit() adds to the code's side; keep the two in step.
  boxLayout->setContentsMargins(14, 14, 14, 14);
  qr_ = new core::QrView(joinAddress);
  qr_->setObjectName(QStringLiteral("compPasswordScreenQr"));
  boxLayout->addWidget(qr_, 0, Qt::AlignCenter);
  qrBox_ = box;
  column->addWidget(box, 0, Qt::AlignHCenter);
  column->addSpacing(18);
  QLabel* caption = hostLabel(QStringLiteral("compPasswordScreenLabel"), 14, QFont::Bold);
  QFont cf = caption->font();
  cf.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  caption->setFont(cf);
  caption->setAlignment(Qt::AlignCenter);
  caption->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(compColourName(kProjectorMuted)));
  column->addWidget(caption);
  passwordLabel_ = hostLabel(QStringLiteral("compPasswordScreenPassword"), 64, QFont::ExtraBold);
  passwordLabel_->setText(password_);
  passwordLabel_->setAlignment(Qt::AlignCenter);
  passwordLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  column->addWidget(passwordLabel_);
  column->addSpacing(8);
  QLabel* hint = hostLabel(QStringLiteral("compPasswordScreenHint"), 14, QFont::Normal);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  hint->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(compColourName(kProjectorMuted)));
  column->addWidget(hint);
  column->addStretch(1);
  scroll_->setWidget(content);

  auto* closeIcon = new core::MaterialIcon(QStringLiteral("close"), 26, Qt::white);
  // Pops the root navigator, because showCompPasswordScreen() pushes the page there. The canPop()
  // test turns a tap into nothing when no page is left to leave.
  auto* close = new core::KeyTapDetector(closeIcon, [this] {
    if (platform::router::Router* router = platform::router::Router::of(this)) {
      if (router->rootNavigator()->canPop()) router->rootNavigator()->pop();
    }
  });
  close->setObjectName(QStringLiteral("compPasswordScreenClose"));
  close->setFixedSize(44, 44);
  // Placed directly on the page and in no layout, so it floats above the scrolling content; fit()
  // sets its position.
  close->setParent(this);
  close_ = close;
  core::onLanguageChange(this, [this, caption, hint] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // Upper case is made from the translated text, so the catalogue needs no second entry.
    caption->setText(l.compPasswordLabel().toUpper());
    hint->setText(l.compInviteHint());
    close_->setToolTip(l.commonClose());
  });
  // Must come last: fit() uses the scroll area, the close button, the code with its box and the
  // password label, all created above.
  fit();
}

int CompPasswordScreen::qrSide() const { return qr_->width(); }

void CompPasswordScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kProjectorBackground));
}

void CompPasswordScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit();
}

// Lays out what depends on the window's size. It runs at the end of construction and on each
// resize, and starts from the full sizes every time, so a password that had shrunk grows back when
// the window widens.
void CompPasswordScreen::fit() {
  scroll_->setGeometry(rect());
  // Keeps the button 8 px from the top and right edges: a page 400 wide with the 44 px button puts
  // it at x = 348. Raising it keeps it above the scroll area, where it can be tapped.
  close_->move(width() - close_->width() - 8, 8);
  close_->raise();
  // The shorter side decides, so turning the device does not push the code out of the page.
  const int side = compPasswordQrSide(std::min(width(), height()));
  qr_->setCodeSize(side);
  qrBox_->setFixedSize(side + 28, side + 28);
  // The password as large as 64 px allows, smaller as a whole when it is wider than the page.
  const double available = std::max(40, width() - 40);
  // Measured at full size, 64 px with 6 px spacing, against the page width less the two 20 px
  // margins, with 40 as the lowest width assumed.
  QFont f = passwordLabel_->font();
  f.setPixelSize(64);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  const double natural = QFontMetricsF(f).horizontalAdvance(password_);
  if (natural > available) {
    // Size and spacing shrink by one factor, so the password keeps its look. On a page 400 wide
    // 360 px are available; a password measuring 720 gives 0.5, hence 32 px letters with 3 px
    // spacing.
    const double scale = available / natural;
    // The conversion to int rounds down, which errs towards fitting. Below 8 px the size stops
    // shrinking: a factor of 0.1 would give 6 and becomes 8.
    f.setPixelSize(std::max(8, int(64 * scale)));
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6 * scale);
  }
  passwordLabel_->setFont(f);
}

// Ends when the page is popped, so a caller can wait for the closing or detach the task as the
// invite card does. The strings are taken by value and moved into the page, which thus does not
// depend on the card being rebuilt behind it.
platform::async::Task<void> showCompPasswordScreen(QWidget* context, QString joinAddress, QString password,
                                                   QString title) {
  platform::router::Router* router = platform::router::Router::of(context);
  // Tested before the page is created, so no widget without an owner is left behind when there is
  // no router.
  if (!router) co_return;
  auto* screen = new CompPasswordScreen(std::move(joinAddress), std::move(password), std::move(title));
  co_await core::pushPageUntilPopped(router->rootNavigator(), screen);
}

}  // namespace dorv::competitions
