/*
 * Shows one meetup as a full page and runs the actions of its menu. refresh() watches the meetup,
 * the user, the content shield and the friendship, stores what it finds in members, and then shows
 * an error page, a "not found" page or, through build(), the detail page. The detail page is
 * rebuilt as a whole, but only when a key made from the watched values has changed. The menu goes
 * from menuItems() through openMenu() to runMenuItem(), which starts the coroutines for deleting
 * and for the admin actions. These can outlast the page, so they check a lifetime token before
 * they touch it again.
 */
#include "features/invites/presentation/meetup_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/content_shield.h"
#include "core/moderation/profanity_setting.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/admin_provider.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/web_links.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/content_menu_button.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/interaction.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/text_styles.h"
#include "dorv/build_settings.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_providers.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/invites/presentation/meetup_editor_model.h"
#include "features/invites/presentation/meetup_style.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/profile/domain/profile_contact.h"
#include "features/profile/presentation/profile_contacts.h"
#include "l10n/app_localizations.h"
#include "platform/device/url_launcher.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/collapsing_header.h"
#include "platform/ui/note_host.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/scroll_view.h"

namespace dorv::invites {

namespace {

constexpr int kCircleIcon = 40;
constexpr int kHeaderDateTile = 64;
constexpr int kDetailAvatar = 44;

// The environment variable wins over the built-in value. One that is set but empty counts as not
// set.
QString setting(const char* variable, const char* built) {
  const QString fromEnvironment = qEnvironmentVariable(variable);
  return fromEnvironment.isEmpty() ? QString::fromUtf8(built) : fromEnvironment;
}

// The match is exact, case included. A name that is not in the table gives none, and
// meetupContactTiles then leaves that contact out.
std::optional<profile::ContactKind> contactKindOf(const QString& name) {
  using profile::ContactKind;
  static const QList<std::pair<QString, ContactKind>> kinds = {
      {QStringLiteral("instagram"), ContactKind::instagram}, {QStringLiteral("telegram"), ContactKind::telegram},
      {QStringLiteral("facebook"), ContactKind::facebook},   {QStringLiteral("phone"), ContactKind::phone},
      {QStringLiteral("whatsapp"), ContactKind::whatsapp},   {QStringLiteral("website"), ContactKind::website},
      {QStringLiteral("other"), ContactKind::other},         {QStringLiteral("climbSite"), ContactKind::climbSite}};
  for (const auto& [kindName, kind] : kinds)
    if (kindName == name) return kind;
  return std::nullopt;
}

// A white icon on a small dark translucent circle, readable on photos and gradients.
class CircleIcon final : public QPushButton {
 public:
  // The button's text is the icon's name, and the icon font set below draws it as a glyph.
  CircleIcon(const QString& icon, const QString& name) : QPushButton(icon) {
    setObjectName(name);
    setFixedSize(kCircleIcon, kCircleIcon);
    setFont(core::materialIconFont(22));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // Read by the style as well: the glyph is white on the dark circle in both themes.
    setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,110); border: none;"
                                 " border-radius: %1px; }")
                      .arg(kCircleIcon / 2));
  }

 protected:
  // Replaces the button's own painting completely, so the pressed state and the keyboard focus
  // have to be drawn here as well.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, isDown() ? 140 : 110));
    p.drawEllipse(QRectF(rect()));
    if (hasFocus()) {
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      // A pen of 2 px is centred on the outline, so the ring is pulled in by 1 px; otherwise its
      // outer half would be cut off at the widget's edge.
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The header's base: the category gradient, the big faint icon at the bottom right and the date
// tile near the bottom left.
class HeaderBase final : public QWidget {
 public:
  HeaderBase(const Invite& invite) : style_(meetupStyle(invite.category)) {
    setObjectName(QStringLiteral("meetupHeaderBase"));
    tile_ = new MeetupDateTile(invite.day, invite.category, kHeaderDateTile, this);
  }

 protected:
  // The tile is a child without a layout and is placed by hand, measured from the bottom so that
  // it keeps its distance when the header changes height. It is 75 px high, so in a header of 200
  // px it starts at 200 - 75 - 18 = 107.
  void resizeEvent(QResizeEvent*) override { tile_->move(20, height() - tile_->height() - 18); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, style_.gradientFrom);
    g.setColorAt(1, style_.gradientTo);
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    const int size = 190;
    p.setFont(core::materialIconFont(size));
    // The icon's square is pushed 30 px past the right edge and 40 px past the bottom, so it is
    // deliberately cut: in a header of 400 by 200 px it spans 240 to 430 across and 50 to 240
    // down.
    p.drawText(QRect(width() - size + 30, height() - size + 40, size, size), Qt::AlignCenter, style_.icon);
  }

 private:
  MeetupStyle style_;
  MeetupDateTile* tile_;
};

// Darker at the top and the bottom, clear in between, over a photo.
class Shade final : public QWidget {
 public:
  // The shade lies over the whole photo, so it lets mouse events pass to what is beneath.
  Shade() { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The stops are fractions of the height: in a header of 200 px the dark top fades out at 70
    // px, and the bottom starts to darken at 140. The top keeps the white buttons readable on a
    // bright photo.
    QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
    g.setColorAt(0, QColor(0, 0, 0, 110));
    g.setColorAt(0.35, QColor(0, 0, 0, 0));
    g.setColorAt(0.7, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(rect(), g);
  }
};

// The top bar's background and its two buttons.
class Header final : public QWidget {
 public:
  // Takes over both buttons, which the screen makes and connects beforehand, by becoming their
  // parent.
  Header(const Invite& invite, QPushButton* back, QPushButton* menu) : back_(back), menu_(menu) {
    setObjectName(QStringLiteral("meetupHeader"));
    if (invite.hasPhoto()) {
      auto* image = new core::DorvNetworkImage(*invite.photoUrl, 1200, this);
      image->setObjectName(QStringLiteral("meetupHeaderPhoto"));
      image->setFit(core::ImageFit::cover);
      // The placeholder and the error view are two separate bases because a widget can stand in
      // only one place. With them the header shows the gradient and the date while the photo loads
      // and when it fails.
      image->setPlaceholder(new HeaderBase(invite));
      image->setErrorView(new HeaderBase(invite));
      fill_ = image;
      shade_ = new Shade;
      shade_->setParent(this);
    } else {
      fill_ = new HeaderBase(invite);
      fill_->setParent(this);
    }
    back_->setParent(this);
    menu_->setParent(this);
    // The fill and the shade cover the whole header, so the buttons are raised above them to stay
    // visible and clickable.
    back_->raise();
    menu_->raise();
  }

 protected:
  // No layout is used, since the parts overlap. The buttons keep their distance from the top, so
  // they stay in place while the header collapses.
  void resizeEvent(QResizeEvent*) override {
    fill_->setGeometry(rect());
    // There is a shade only over a photo.
    if (shade_) shade_->setGeometry(rect());
    back_->move(12, 8);
    menu_->move(width() - menu_->width() - 12, 8);
  }

 private:
  QPushButton* back_;
  QPushButton* menu_;
  QWidget* fill_ = nullptr;
  QWidget* shade_ = nullptr;
};

// A row of the info card: a tinted square with the icon, the bold title, the subtitle, the trailing icon.
QWidget* infoRow(const QString& name, const QString& icon, const QColor& colour, const QString& title,
                 const std::optional<QString>& subtitle, const QString& trailing, std::function<void()> onTap) {
  // The row reacts to a tap only if `onTap` is set; without one it keeps the normal cursor and
  // looks like plain text.
  auto* row = new core::KeyTapDetector;
  row->setObjectName(name);
  auto* content = new QWidget;
  auto* layout = new QHBoxLayout(content);
  layout->setContentsMargins(14, 10, 14, 10);
  layout->setSpacing(12);
  auto* square = new QLabel(icon);
  square->setFont(core::materialIconFont(20));
  square->setAlignment(Qt::AlignCenter);
  square->setFixedSize(38, 38);
  core::onThemeChange(square, [square, colour] {
    const QColor card = core::AppColorsX::col(square).card;
    QColor tint = colour;
    tint.setAlphaF(0.14);
    // The colour the eye sees behind the icon: 14 % of the colour over 86 % of the card, matching
    // the translucent tint. On a channel where the card is 1 and the colour 0 this gives 0.86. It
    // is worked out here because meetupInk measures against an opaque colour and would ignore the
    // tint's alpha.
    const QColor under = QColor::fromRgbF(float(card.redF() * 0.86 + colour.redF() * 0.14),
                                          float(card.greenF() * 0.86 + colour.greenF() * 0.14),
                                          float(card.blueF() * 0.86 + colour.blueF() * 0.14));
    square->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 11px; }")
                              .arg(meetupInk(colour, under).name(), tint.name(QColor::HexArgb)));
  });
  layout->addWidget(square);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  QLabel* titleLabel = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
  // The labels are named after the row, as in "meetupDayRowTitle", so rows built by the same
  // function can be told apart.
  titleLabel->setObjectName(name + QStringLiteral("Title"));
  titleLabel->setWordWrap(true);
  titleLabel->setText(title);
  texts->addWidget(titleLabel);
  // No subtitle means no label at all, so the title then stands alone at mid height.
  if (subtitle) {
    QLabel* sub = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    sub->setObjectName(name + QStringLiteral("Subtitle"));
    sub->setText(*subtitle);
    texts->addWidget(sub);
  }
  layout->addLayout(texts, 1);
  if (!trailing.isEmpty()) {
    auto* icon2 = new QLabel(trailing);
    icon2->setFont(core::materialIconFont(20));
    core::followTextColour(icon2, &core::AppColors::textMuted);
    layout->addWidget(icon2);
  }
  row->setChild(content);
  if (onTap) {
    row->setOnTap(std::move(onTap));
    row->setCursor(Qt::PointingHandCursor);
  }
  return row;
}

QLabel* wrapped(const QString& text, int pixels, QFont::Weight weight, QColor core::AppColors::*role) {
  QLabel* label = core::themedLabel(pixels, weight, role);
  label->setWordWrap(true);
  label->setText(text);
  return label;
}

}  // namespace

// The strings are keys, not texts: openMenu gives each its label and runMenuItem its action, so a
// new one has to be added in all three places. The owner can edit only while the meetup is active
// but can delete at any time. Admin entries appear only for meetups of others.
QStringList meetupMenuItems(bool own, bool active, bool adminMode) {
  QStringList items;
  if (own) {
    if (active) items << QStringLiteral("edit");
    items << QStringLiteral("delete");
    return items;
  }
  items << QStringLiteral("report") << QStringLiteral("block");
  if (adminMode) items << QStringLiteral("adminCancel") << QStringLiteral("adminBan");
  return items;
}

QUrl meetupMapSearchUrl(const QString& place) {
  QString host = setting("DORV_MAP_SEARCH_URL", build::kMapSearchUrl);
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  // The place is one query value: "&", "#", "=" and "+" are encoded too, so that none of them
  // ends the value or reads as a blank.
  const QByteArray encoded = host.toUtf8() + "/maps/search/?api=1&query=" + QUrl::toPercentEncoding(place);
  return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// Keeps the order in which the meetup lists its contacts and drops those of an unknown kind, so
// the result can be shorter than the list or empty.
QList<profile::ProfileContact> meetupContactTiles(const Invite& invite) {
  QList<profile::ProfileContact> tiles;
  for (const InviteContact& contact : invite.contacts)
    if (const std::optional<profile::ContactKind> kind = contactKindOf(contact.kind))
      tiles.append(profile::ProfileContact{*kind, contact.value, 0});
  return tiles;
}

MeetupDetailScreen::MeetupDetailScreen(QString inviteId, QWidget* parent)
    : ConsumerWidget(parent), inviteId_(std::move(inviteId)) {
  setObjectName(QStringLiteral("meetupDetailScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pages_ = new core::PageStack;
  root->addWidget(pages_);
  // The loader stays until refresh() has a meetup, an error or the news that there is none.
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  core::onThemeChange(this, [this] { core::fillBackground(this, core::AppColorsX::col(this).background); });
  // The page's texts are in the language in use: a new language builds it again.
  core::onLanguageChange(this, [this] {
    // Only the detail page is rebuilt here, and build() needs invite_ to be set. The label of the
    // "not found" page follows the language by itself.
    if (invite_ && pages_->state() == QStringLiteral("detail")) build();
  });
}

// From here on each token handed out reads false, which stops waiting coroutines and the actions
// of an open menu from using the page.
MeetupDetailScreen::~MeetupDetailScreen() { lifetime_.end(); }

QString MeetupDetailScreen::state() const { return pages_->state(); }

QStringList MeetupDetailScreen::menuItems() const {
  if (!invite_) return {};
  const bool own = uid_ && *uid_ == invite_->ownerId;
  // Whether the meetup is active is judged at the moment of the call, so "edit" disappears once
  // the meetup has run out, even if the page was not rebuilt.
  return meetupMenuItems(own, invite_->isActive(platform::async::defaultScheduler().now()), adminMode_);
}

void MeetupDetailScreen::showPlain(const QString& state, QWidget* body) {
  // A page that is already showing stays as it is. The error page is the exception: its view holds
  // the error it was made with, so a newer one needs a new view.
  if (pages_->state() == state && state != QStringLiteral("error")) return;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::FrostedAppBar;
  bar->setObjectName(QStringLiteral("meetupDetailBar"));
  bar->setBackFallback(core::meetupsLocation());
  column->addWidget(bar);
  column->addWidget(body, 1);
  // Without a meetup the menu, the map and the contacts do nothing. Clearing the key as well makes
  // the next meetup count as newly opened: it is built even if it equals the last one, and the
  // check for hidden users applies to it again.
  invite_.reset();
  built_.clear();
  pages_->showBody(state, page);
}

// Runs again whenever a watched value changes. The members set here are what build(), the menu and
// the contact tiles read later, so they are brought up to date even when the page itself is not
// rebuilt.
void MeetupDetailScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto lookup = ref.watch(inviteByIdProvider(inviteId_));
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  const core::ContentShield shield = ref.watch(moderation::contentShieldProvider);
  adminMode_ = ref.watch(core::adminModeEffectiveProvider);
  uid_ = user ? std::optional<QString>(user->uid) : std::nullopt;
  viewerName_ = user ? user->displayName : QString();
  // An error replaces the page only if there is no value to show; with an earlier value the meetup
  // stays on view.
  if (lookup.hasError() && !lookup.hasValue()) {
    auto* error = new core::AsyncErrorView(lookup.error(), [this] {
      // Retrying drops the provider's state, so the meetup is asked for again; the watch above
      // then brings the result back into refresh().
      if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(inviteByIdProvider(inviteId_));
    });
    error->setObjectName(QStringLiteral("meetupDetailError"));
    showPlain(QStringLiteral("error"), error);
    return;
  }
  const InviteLookup* found = lookup.valueOrNull();
  // Leaves the present page alone: the loader on the first run, otherwise what was shown last.
  if (!found) return;  // still loading
  // A meetup of a user the viewer blocked (or who blocked the viewer) is not opened by a link or
  // a notification; once shown, blocking its owner from the menu keeps the page.
  const bool hidden = found->invite && built_.isEmpty() && shield.hidesUser(found->invite->ownerId);
  // A meetup that is gone and one whose owner is hidden give the same page, so the text does not
  // reveal which of the two it is.
  if (!found->invite || hidden) {
    QLabel* text = wrapped(core::l10nOf(this).meetupNotFound(), 16, QFont::DemiBold, &core::AppColors::textSecondary);
    text->setObjectName(QStringLiteral("meetupNotFound"));
    text->setAlignment(Qt::AlignCenter);
    core::onLanguageChange(text, [text] { text->setText(core::l10nOf(text).meetupNotFound()); });
    showPlain(QStringLiteral("missing"), text);
    return;
  }
  // Set before the watch below, which needs the owner's id; the friendship can therefore be
  // watched only once the meetup is there.
  invite_ = found->invite;
  friend_ = ref.watch(follows::isFriendProvider(invite_->ownerId));
  const auto blocked = ref.watch(moderation::blockedUidsProvider);
  // While the list of blocked users has no value, the owner counts as not blocked.
  blocked_ = blocked.valueOrNull() && blocked.valueOrNull()->contains(invite_->ownerId);
  // A saved meetup is the same while its save time is; a pending save (no time yet) rebuilds.
  const QString key = invite_->id + QLatin1Char('|') +
                      (invite_->updatedAt ? invite_->updatedAt->toString(Qt::ISODateWithMs) : QString()) +
                      QLatin1Char('|') + uid_.value_or(QString()) + (friend_ ? "|f" : "|");
  // blocked_, adminMode_ and viewerName_ are not part of the key because they are read when the
  // menu opens or a contact is tapped, not drawn on the page. The friendship is part of it, since
  // it decides the owner's badge. The test for a save time matters because two pending edits in a
  // row would give the same key, and the second would not show.
  if (key == built_ && invite_->updatedAt && pages_->state() == QStringLiteral("detail")) return;
  built_ = key;
  build();
}

// invite_ must be set. The reference is good only during this call, because a later refresh() may
// replace or clear invite_; callbacks that run later therefore capture copies or read the member
// again.
void MeetupDetailScreen::build() {
  const Invite& invite = *invite_;
  auto* back = new CircleIcon(QStringLiteral("arrow_back"), QStringLiteral("meetupBack"));
  connect(back, &QPushButton::clicked, this, [this] { core::SafeNavigation::popOrGo(this, core::meetupsLocation()); });
  auto* menu = new CircleIcon(QStringLiteral("more_horiz"), QStringLiteral("meetupMenu"));
  connect(menu, &QPushButton::clicked, this, [this] { openMenu(); });
  // One callback serves both buttons. It is tied to `back` and also uses `menu`, which works
  // because both end up as children of the same header and go with it.
  core::onLanguageChange(back, [back, menu] {
    const l10n::AppLocalizations& l = core::l10nOf(back);
    back->setToolTip(l.commonBack());
    back->setAccessibleName(l.commonBack());
    menu->setToolTip(l.contentMenuTooltip());
    menu->setAccessibleName(l.contentMenuTooltip());
  });
  // A photo gets a header height of its own; the collapsed height is the same in both cases.
  auto* page =
      new platform::ui::CollapsingHeader(invite.hasPhoto() ? kHeaderWithPhoto : kHeaderWithoutPhoto, kHeaderCollapsed);
  page->setObjectName(QStringLiteral("meetupPage"));
  page->setHeader(new Header(invite, back, menu));
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("meetupScroll"));
  scroll->setWidget(buildBody());
  page->setBody(scroll);
  pages_->showBody(QStringLiteral("detail"), page);
}

// Builds the cards from top to bottom out of invite_, uid_ and friend_, so refresh() has to set
// these before it calls build(). Cards without content are left out instead of being shown empty.
QWidget* MeetupDetailScreen::buildBody() {
  const Invite& invite = *invite_;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const MeetupStyle style = meetupStyle(invite.category);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("meetupBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 18, 16, 40);
  column->setSpacing(14);
  new core::SidePadding(body, column);

  addHeading(column, invite, style);
  column->addWidget(buildInfoCard(invite, style));
  column->addWidget(buildOwnerCard(invite));
  if (!invite.text.isEmpty()) {
    QLabel* text = wrapped(core::CensorContext::censor(this, invite.text), 15, QFont::Normal, &core::AppColors::text);
    text->setObjectName(QStringLiteral("meetupText"));
    // Lets the reader select and copy a part of the description, such as a number or an address.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* textCard = new core::DorvCard(text);
    textCard->setPadding(QMargins(16, 14, 16, 14));
    column->addWidget(textCard);
  }
  if (invite.messageContact) {
    auto* note = new QWidget;
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(16, 14, 16, 14);
    noteRow->setSpacing(12);
    auto* bubble = new QLabel(QStringLiteral("chat_bubble_outline"));
    bubble->setFont(core::materialIconFont(22));
    core::followTextColour(bubble, &core::AppColors::accent);
    noteRow->addWidget(bubble, 0, Qt::AlignTop);
    noteRow->addWidget(wrapped(l.meetupInfoInMessageNote(), 14, QFont::Normal, &core::AppColors::textSecondary), 1);
    auto* noteCard = new core::DorvCard(note);
    noteCard->setObjectName(QStringLiteral("meetupInfoInMessage"));
    column->addWidget(noteCard);
  }

  addContactTiles(column, invite);
  // Takes up spare height, so that a short page keeps its cards together at the top instead of
  // spreading them.
  column->addStretch(1);
  return body;
}

// The category, who sees it, and the place as the title.
void MeetupDetailScreen::addHeading(QVBoxLayout* column, const Invite& invite, const MeetupStyle& style) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  auto* categoryIcon = new core::MaterialIcon(style.icon, 18, style.color);
  // The heading stands on the page and not on a card, so its contrast is measured against the
  // page's background; the 0 means there is no tint behind it.
  followMeetupInk(categoryIcon, style.color, 0, true);
  first->addWidget(categoryIcon);
  QLabel* category = core::makeLabel(meetupCategoryLabelFor(l, invite.category), 14, QFont::Bold, style.color, nullptr,
                                     Qt::AlignLeft | Qt::AlignVCenter);
  category->setObjectName(QStringLiteral("meetupCategory"));
  followMeetupInk(category, style.color, 0, true);
  first->addWidget(category);
  first->addStretch(1);
  // The badge is shown in both cases here, whereas a list card marks only the meetups for friends.
  const bool friendsOnly = invite.visibility == InviteVisibility::friends;
  first->addWidget(friendsOnly
                       ? new MeetupBadge(l.meetupFriendsOnly(), QColor::fromRgba(kMeetupGreen), QStringLiteral("group"))
                       : new MeetupBadge(l.meetupPublic(), QColor::fromRgba(kMeetupBlue), QStringLiteral("public")));
  column->addLayout(first);
  QLabel* title =
      wrapped(core::CensorContext::censor(this, invite.place), 24, QFont::ExtraBold, &core::AppColors::text);
  title->setObjectName(QStringLiteral("meetupTitle"));
  column->addWidget(title);
}

// The day, time, place and wall.
QWidget* MeetupDetailScreen::buildInfoCard(const Invite& invite, const MeetupStyle& style) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* info = new QWidget;
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(0, 4, 0, 4);
  infoColumn->setSpacing(0);
  const QDateTime now = platform::async::defaultScheduler().now();
  // The title is the date written out, and the subtitle is the day as seen from now. Both are
  // fixed when the page is built.
  infoColumn->addWidget(infoRow(QStringLiteral("meetupDayRow"), QStringLiteral("calendar_today"), style.color,
                                meetupLongDayFor(l.localeName(), invite.day), meetupDayLabelFor(l, invite.day, now), {},
                                {}));
  // The line starts below the row's title: 14 px of margin, 38 of the square and 12 of spacing
  // make 64. A change to infoRow's measures has to be carried over here.
  infoColumn->addWidget(core::indentedDivider(64));
  infoColumn->addWidget(infoRow(QStringLiteral("meetupTimeRow"), QStringLiteral("schedule"), style.color,
                                meetupTimeLabelFor(l, invite), std::nullopt, {}, {}));
  infoColumn->addWidget(core::indentedDivider(64));
  // The tap reads invite_ again through openMaps() and so uses the place as it stands at that
  // moment.
  infoColumn->addWidget(infoRow(QStringLiteral("meetupPlaceRow"), QStringLiteral("place"), style.color, invite.place,
                                std::nullopt, QStringLiteral("map"), [this] { openMaps(); }));
  if (invite.wallId) {
    // Copied for the callback, which may run after invite_ has been replaced.
    const QString wallId = *invite.wallId;
    infoColumn->addWidget(core::indentedDivider(64));
    infoColumn->addWidget(infoRow(QStringLiteral("meetupWallRow"), QStringLiteral("apartment"), style.color,
                                  l.meetupOpenWall(), std::nullopt, QStringLiteral("chevron_right"), [this, wallId] {
                                    if (auto* router = platform::router::Router::of(this))
                                      router->push(core::wallLocation(wallId));
                                  }));
  }
  auto* infoCard = new core::DorvCard(info);
  infoCard->setObjectName(QStringLiteral("meetupInfoCard"));
  return infoCard;
}

// The owner, with a badge for the viewer's own meetup or a friend's; a tap opens their page.
QWidget* MeetupDetailScreen::buildOwnerCard(const Invite& invite) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const bool own = uid_ && *uid_ == invite.ownerId;
  auto* owner = new QWidget;
  auto* ownerRow = new QHBoxLayout(owner);
  ownerRow->setContentsMargins(14, 12, 14, 12);
  ownerRow->setSpacing(12);
  auto* avatar = new core::LetterAvatar(kDetailAvatar / 2.0, 0.15, 18);
  avatar->setObjectName(QStringLiteral("meetupOwnerAvatar"));
  avatar->setFixedSize(kDetailAvatar, kDetailAvatar);
  // A blank name would leave the circle without a letter, so it gets "?", as on the list cards.
  avatar->show(invite.ownerName.trimmed().isEmpty() ? QStringLiteral("?") : invite.ownerName,
               invite.ownerPhotoUrl.value_or(QString()));
  ownerRow->addWidget(avatar);
  QLabel* ownerName = core::themedLabel(16, QFont::Bold, &core::AppColors::text);
  ownerName->setObjectName(QStringLiteral("meetupOwnerName"));
  ownerName->setText(invite.ownerName);
  ownerName->setMinimumWidth(30);
  // A long name takes only the room that is left and cannot push the badge or the chevron out of
  // the card.
  ownerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ownerRow->addWidget(ownerName, 1);
  // The badge for one's own meetup comes first, so the two are never shown together; without
  // either the row has no badge.
  if (own)
    ownerRow->addWidget(new MeetupBadge(l.meetupMine(), QColor::fromRgba(kMeetupBlue)));
  else if (friend_)
    ownerRow->addWidget(new MeetupBadge(l.meetupFriend(), QColor::fromRgba(kMeetupGreen), QStringLiteral("favorite")));
  auto* chevron = new QLabel(QStringLiteral("chevron_right"));
  chevron->setFont(core::materialIconFont(22));
  core::followTextColour(chevron, &core::AppColors::textMuted);
  ownerRow->addWidget(chevron);
  auto* ownerCard = new core::DorvCard(owner);
  ownerCard->setObjectName(QStringLiteral("meetupOwnerCard"));
  const QString ownerId = invite.ownerId;
  ownerCard->setOnTap([this, ownerId] {
    if (auto* router = platform::router::Router::of(this)) router->push(core::userLocation(ownerId));
  });
  return ownerCard;
}

// The contact tiles: one takes the full width, more stand two in a row.
void MeetupDetailScreen::addContactTiles(QVBoxLayout* column, const Invite& invite) {
  const QList<profile::ProfileContact> contacts = meetupContactTiles(invite);
  if (!contacts.isEmpty()) {
    auto* tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("meetupContacts"));
    auto* rows = new QVBoxLayout(tiles);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(profile::ProfileContactsSection::kGap);
    // Steps from row to row, two contacts at a time. Three contacts give a first row with 0 and 1
    // and a second with 2, where the inner loop ends at min(2 + 2, 3) = 3.
    for (qsizetype i = 0; i < contacts.size(); i += 2) {
      auto* row = new QHBoxLayout;
      row->setSpacing(profile::ProfileContactsSection::kGap);
      for (qsizetype j = i; j < std::min(i + 2, contacts.size()); ++j) {
        // A copy for the callback, as the list of contacts ends with this method.
        const profile::ProfileContact contact = contacts[j];
        auto* tile = new profile::ProfileContactTile(contact, [this, contact] { openContact(contact); });
        tile->setObjectName(QStringLiteral("meetupContact_") + contactKindName(contact.kind));
        row->addWidget(tile, 1);
      }
      // An odd last tile gets an empty neighbour with the same stretch and so stays half as wide
      // as the row: with three contacts i = 2 and 2 + 1 >= 3. A single contact gets no neighbour
      // and fills the row.
      if (contacts.size() > 1 && i + 1 >= contacts.size()) row->addWidget(new QWidget, 1);
      rows->addLayout(row);
    }
    column->addWidget(tiles);
  }
}

// Has the click logged with the repository and does not wait for the result. Nothing is logged
// while signed out or for the owner's own contacts, and the signed-in user's id is dereferenced
// only after that check.
void MeetupDetailScreen::openContact(const profile::ProfileContact& contact) {
  if (!invite_ || !uid_ || *uid_ == invite_->ownerId) return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  platform::async::detach(
      c->read(invitesRepositoryProvider)->logContactClick(viewerName_, *uid_, *invite_, contactKindName(contact.kind)));
}

void MeetupDetailScreen::openMaps() {
  // The page may have changed to "missing" or "error" since the tap was set up, and then there is
  // no place to look for.
  if (!invite_) return;
  platform::async::detach(core::appUrlLauncher().launch(meetupMapSearchUrl(invite_->place)));
}

void MeetupDetailScreen::openMenu() {
  const QStringList items = menuItems();
  if (items.isEmpty()) return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QList<platform::ui::MenuAction> actions;
  for (const QString& item : items) {
    platform::ui::MenuAction action;
    // The popup can still be open when the page goes. The token is captured by value and checked
    // first, so `this` is not used after the page has ended.
    action.action = [this, item, alive = lifetime_.token()] {
      if (alive) runMenuItem(item);
    };
    if (item == QStringLiteral("edit")) action.label = l.edit();
    if (item == QStringLiteral("delete")) action.label = l.deleteItem();
    if (item == QStringLiteral("report")) action.label = l.reportAction();
    // The wording follows blocked_ as it is when the menu opens, and runMenuItem passes the same
    // member on, so that the label and the action agree.
    if (item == QStringLiteral("block")) action.label = blocked_ ? l.unblockUser() : l.blockUser();
    if (item == QStringLiteral("adminCancel")) action.label = l.meetupAdminCancel();
    if (item == QStringLiteral("adminBan")) action.label = l.adminBanInvites();
    // Goes by the key's prefix, so a new key that begins with "admin" gets this look without
    // further work.
    action.destructive = item.startsWith(QStringLiteral("admin"));
    actions.append(action);
  }
  // Finds the round button by the name build() gave it, and falls back to the page. The menu opens
  // at the anchor's lower left corner.
  QWidget* anchor = findChild<QWidget*>(QStringLiteral("meetupMenu"));
  if (!anchor) anchor = this;
  QMenu* menu = platform::ui::showPopupMenu(anchor, anchor->mapToGlobal(QPoint(0, anchor->height())), actions);
  if (menu) menu->setObjectName(QStringLiteral("meetupMenuPopup"));
}

void MeetupDetailScreen::runMenuItem(const QString& item) {
  // Checked again, because the meetup can disappear between opening the menu and choosing an
  // entry. deleteMeetup() relies on this check, as it dereferences invite_ at once.
  if (!invite_) return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  if (item == QStringLiteral("edit")) {
    if (auto* router = platform::router::Router::of(this)) router->push(core::meetupEditLocation(invite_->id));
  } else if (item == QStringLiteral("delete")) {
    // The coroutines run detached: nobody waits for them, so each has to show its own failure to
    // the user.
    platform::async::detach(deleteMeetup());
  } else if (item == QStringLiteral("report")) {
    platform::async::detach(
        moderation::showReportSheet(this, core::ReportTarget::invite, QStringLiteral("invites/") + invite_->id));
  } else if (item == QStringLiteral("block")) {
    platform::async::detach(moderation::toggleBlockUser(this, *c, blocked_, invite_->ownerId));
  } else if (item == QStringLiteral("adminCancel")) {
    platform::async::detach(adminCancel());
  } else if (item == QStringLiteral("adminBan")) {
    platform::async::detach(adminBan());
  }
}

namespace {

// The notes of an action go to the window's note host taken when it started, so that they still
// show after the page has gone.
struct Messenger {
  // Empties itself when the host is destroyed, so a note that comes too late is dropped instead of
  // reaching a dead widget.
  QPointer<platform::ui::NoteHost> host;
  // Has to be made while the page is still in its window, that is before the first wait, because
  // the host is found from the page.
  explicit Messenger(QWidget* page) : host(platform::ui::NoteHost::of(page)) {}
  void show(const QString& text, bool error = false) const {
    if (host) host->show(core::dorvNote(host, text, {.error = error}));
  }
};

// Runs a menu action of the page: a failure shows on the page while it is open; a success shows
// `done` in the window, also after the page has gone, and leaves the page for the meetups.
platform::async::Task<void> actThenLeave(QWidget* page, platform::async::AliveToken alive, Messenger messenger,
                                         QString done, std::function<platform::async::Task<void>()> action) {
  // The failure is kept and dealt with after the try block. The parameters are taken by value and
  // live in the coroutine's frame until it ends; only `page` is a bare pointer, and it is used
  // only while `alive` holds.
  std::exception_ptr failure;
  try {
    // Starting the action inside the try block also catches what it throws before its first wait.
    // The lambda stays in `action` for the whole run, and with it the captured ids and copies that
    // the task may still refer to.
    platform::async::Task<void> running = action();
    co_await running;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // On a failure the user stays on the page and can try again. If the page has gone, the error
    // is not shown.
    if (alive) core::showDorvNote(page, core::friendlyErrorMessage(page, failure), {.error = true});
    co_return;
  }
  // Goes through the messenger and not the page, so the note appears even if the user has already
  // left; only the way back depends on the page.
  messenger.show(done);
  if (alive) core::SafeNavigation::popOrGo(page, core::meetupsLocation());
}

}  // namespace

platform::async::Task<void> MeetupDetailScreen::deleteMeetup() {
  // Taken before the first wait. After a wait, only the token can tell whether `this` still
  // exists.
  const platform::async::AliveToken alive = lifetime_.token();
  // A copy, because refresh() may replace or clear invite_ while the question is open; what gets
  // deleted is the meetup the user was asked about.
  const Invite invite = *invite_;
  const Messenger messenger(this);
  core::ConfirmOptions options;
  options.destructive = true;
  options.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
    o.title = l.meetupDeleteConfirm();
    o.confirmLabel = l.commonDelete();
    o.cancelLabel = l.commonCancelLabel();
  };
  const bool yes = co_await core::showDorvConfirm(this, options);
  // The page can go while the question is open. The token is checked before any member is read, so
  // widgetRef() below is reached only on a living page.
  if (!yes || !alive) co_return;
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) co_return;
  // The lambda holds a share in the repository, so it lasts until the deletion is done, even if
  // the page and its watches end sooner.
  const std::shared_ptr<InvitesRepository> repository = c->read(invitesRepositoryProvider);
  // The closing text is looked up now, while the page is there to tell its language, and handed
  // over as a plain string.
  co_await actThenLeave(this, alive, messenger, core::l10nOf(this).meetupDeleted(),
                        [repository, id = invite.id] { return repository->deleteInvite(id); });
}

platform::async::Task<void> MeetupDetailScreen::adminCancel() {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* c = widgetRef().container();
  // The action needs the admin's own uid besides the meetup, so it ends without a note if the user
  // has signed out or the meetup is gone.
  if (!c || !uid_ || !invite_) co_return;
  const Messenger messenger(this);
  // Starts without asking for confirmation. The uid and the whole meetup are copied into the
  // lambda, so a refresh during the call does not change what is cancelled.
  co_await actThenLeave(
      this, alive, messenger, core::l10nOf(this).meetupAdminCancelled(),
      [c, uid = *uid_, invite = *invite_] { return c->read(invitesRepositoryProvider)->adminCancel(uid, invite); });
}

platform::async::Task<void> MeetupDetailScreen::adminBan() {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* c = widgetRef().container();
  // The same conditions as in adminCancel(): the admin's uid, a meetup to take the owner from, and
  // the container that gives the repository.
  if (!c || !uid_ || !invite_) co_return;
  const Messenger messenger(this);
  // The ban is for the meetup's owner and not for the meetup: only the owner's id and name go
  // along with the admin's uid, copied because invite_ may change meanwhile. After success the
  // page is left for the meetups, as with the other two actions.
  co_await actThenLeave(this, alive, messenger, core::l10nOf(this).adminInvitesBannedChip(),
                        [c, uid = *uid_, name = invite_->ownerName, owner = invite_->ownerId] {
                          return c->read(invitesRepositoryProvider)->setBan(uid, name, owner);
                        });
}

}  // namespace dorv::invites
