/*
 * Draws an author as a chip with avatar, name and supporter badge, and a route tag as text or an
 * icon. The chip starts with the name it was given; each refresh then derives name, tier, tint and
 * photo address from the watched user, resizes the chip and leaves painting to read those fields.
 * The photo arrives later from a detached load, which must check that the chip still exists and
 * still wants that address. The tag label works everything out once, in its constructor.
 */
#include "core/widgets/author_chip.h"

#include "core/localization/app_localizations_x.h"
#include "core/router/locations.h"
#include "core/utils/route_tag_utils.h"
#include "core/widgets/network_images.h"
#include "core/widgets/support_tier.h"
#include "core/widgets/user_lookup.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorv::core {

namespace ui = platform::ui;
namespace async = platform::async;

namespace {
QFont chipFont() {
  QFont f;
  f.setPixelSize(13);
  f.setWeight(QFont::Bold);
  return f;
}
}  // namespace

AuthorChip::AuthorChip(AuthorRef author, bool emphasized, std::function<void()> onRemove, QWidget* parent)
    : ConsumerWidget(parent), author_(std::move(author)), emphasized_(emphasized), onRemove_(std::move(onRemove)) {
  name_ = capitalizeName(author_.name);
  if (!author_.uid.isEmpty()) setCursor(Qt::PointingHandCursor);
  setFixedHeight(34);
}

// Ends the tokens handed to photo loads, so one still waiting stops before it touches the
// destroyed chip.
AuthorChip::~AuthorChip() { lifetime_.end(); }

QColor AuthorChip::nameColour() const {
  if (!hasTier_) return AppColorsX::col(this).accent;
  float h, s, l, a;
  tint_.getHslF(&h, &s, &l, &a);
  QColor c;
  // Keeps the tier's hue but fixes the lightness, so the name contrasts with the card whatever the
  // tint: a saturation of 0.8 becomes 0.72, with lightness 0.72 in the dark theme and 0.34 in the
  // light one.
  c.setHslF(h, std::clamp(s * 0.9f, 0.0f, 1.0f), AppColorsX::isDark(this) ? 0.72f : 0.34f, 1.0f);
  return c;
}

void AuthorChip::refresh(platform::state::WidgetRef& ref) {
  std::optional<AvatarUser> user;
  // An author without a uid has no user to watch and keeps the given name, no tier and no photo.
  if (!author_.uid.isEmpty() && ref.container()) {
    const auto value = ref.watch(userByIdProvider(author_.uid));
    if (const auto* u = value.valueOrNull()) user = *u;
  }
  // A display name made only of blanks counts as missing.
  const QString display = user && !user->displayName.trimmed().isEmpty() ? user->displayName : author_.name;
  name_ = capitalizeName(display);
  std::optional<SupportTier> tier;
  if (user) {
    // Badges take precedence over the amount of support, and "dorv" over "heart" when a user has
    // both.
    if (user->badgeIds.contains(QStringLiteral("dorv")))
      tier = supportTierById(QStringLiteral("dorv"));
    else if (user->badgeIds.contains(QStringLiteral("heart")))
      tier = supportTierById(QStringLiteral("heart"));
    else
      tier = supportTierForUser(user->supportCents, user->supportTierId);
  }
  hasTier_ = tier.has_value();
  tint_ = tier ? tier->color : QColor::fromRgba(kBrandBlue);
  tierIcon_ = tier ? tier->icon : QString();
  const QString url = user ? user->photoUrl : QString();
  // Loads only when the address changes, so other refreshes keep the photo. The new address is
  // stored before the load starts, because the load compares itself with it when it finishes.
  if (url != photoUrl_) {
    photoUrl_ = url;
    photo_ = QImage();
    if (!url.isEmpty()) async::detach(loadPhoto(url));
  }
  updateGeometry();
  // The width is fixed, so it has to be set again whenever the name may have changed.
  setFixedWidth(sizeHint().width());
  update();
}

async::Task<void> AuthorChip::loadPhoto(QString url) {
  const platform::async::AliveToken alive = lifetime_.token();
  // Refreshed under its scope: its container's loader.
  const std::shared_ptr<ImageLoader> loader = imageLoaderOf(this);
  QImage image;
  try {
    image = co_await avatarImageProvider(url).load(*loader);
  } catch (...) {
  }
  // The token comes first: `photoUrl_` may be read only while the chip lives. The second test
  // drops a late photo when the address has changed meanwhile. A failed load stores a null image,
  // which leaves the initial showing.
  if (!alive || url != photoUrl_) co_return;
  photo_ = image;
  update();
}

QSize AuthorChip::sizeHint() const {
  const QFontMetrics fm(chipFont());
  // Must agree with the text rectangle in paintEvent(). A name 60 px wide gives 4 + 26 + 8 + 60 +
  // 28 = 126 with the remove button, and painting then leaves 126 - 38 - 28 = 60 for it.
  return {4 + 26 + 8 + fm.horizontalAdvance(name_) + (onRemove_ ? 4 + 24 : 10), 34};
}

QRectF AuthorChip::removeRect() const { return {width() - 28.0, (height() - 24) / 2.0, 24, 24}; }

void AuthorChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath chip;
  // The inset is half the 0.8 px outline, which keeps the stroke inside the widget.
  chip.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 12, 12);
  p.fillPath(chip, withOpacity(tint_, emphasized_ ? 0.13 : 0.08));
  if (hasTier_) {
    p.setPen(QPen(withOpacity(tint_, 0.28), 0.8));
    p.drawPath(chip);
  }
  const QRectF avatar(4, (height() - 26) / 2.0, 26, 26);
  if (!photo_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(avatar);
    // Saved and restored around the clip, or the badge and the name would be cut to the avatar's
    // circle.
    p.save();
    p.setClipPath(clip);
    paintImageFitted(p, avatar, photo_, ImageFit::cover);
    p.restore();
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(tint_, 0.15));
    p.drawEllipse(avatar);
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(nameColour());
    p.drawText(avatar, Qt::AlignCenter, name_.isEmpty() ? QStringLiteral("?") : name_.left(1));
  }
  if (hasTier_) {
    // A 14 px round badge at the avatar's lower right, turned by 0.42 rad.
    const QPointF centre(avatar.right() + 5 - 7 + 7, avatar.bottom() + 4 - 7);
    p.save();
    p.translate(centre);
    // QPainter takes degrees: 0.42 rad is about 24.
    p.rotate(0.42 * 180 / M_PI);
    p.setBrush(AppColorsX::col(this).card);
    p.setPen(QPen(withOpacity(tint_, 0.5), 0.7));
    p.drawEllipse(QRectF(-7, -7, 14, 14));
    ui::Icon(tierIcon_, 12, tint_).paint(p, QRectF(-6, -6, 12, 12));
    p.restore();
  }
  p.setFont(chipFont());
  p.setPen(nameColour());
  const double x = avatar.right() + 8;
  p.drawText(QRectF(x, 0, width() - x - (onRemove_ ? 28 : 10), height()), Qt::AlignVCenter | Qt::AlignLeft, name_);
  if (onRemove_) ui::Icon(QStringLiteral("close"), 16, nameColour()).paint(p, removeRect());
}

void AuthorChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release elsewhere ends a press that became a drag (a scroll or a swipe that began here).
  if (!rect().contains(event->position().toPoint())) return;
  // Tested before the profile link, and returns, so removing an author does not also open their
  // page.
  if (onRemove_ && removeRect().contains(event->position())) {
    onRemove_();
    return;
  }
  if (!author_.uid.isEmpty()) {
    if (auto* router = platform::router::Router::of(this)) router->push(userLocation(author_.uid));
  }
}

RouteTagLabel::RouteTagLabel(const QString& tag, TextStyle style, QWidget* parent) : QWidget(parent), style_(style) {
  sparkle_ = RouteTagUtils::isGeneratorTag(tag);
  text_ = RouteTagUtils::localizedLabel(l10nOf(parent), tag);
  if (sparkle_) setAccessibleName(text_);
  if (!style_.colour.isValid()) style_.colour = AppColorsX::col(parent).text;
  // Comes last because sizeHint() reads the text, the style and the sparkle flag set above.
  setFixedSize(sizeHint());
}

QSize RouteTagLabel::sizeHint() const {
  const double font = style_.size > 0 ? style_.size : 12;
  // Rounded up so that a fractional size still fits: a 12.5 px font gives 15.5, hence a 16 px
  // square. A size of zero or less counts as 12.
  if (sparkle_) return {int(std::ceil(font + 3)), int(std::ceil(font + 3))};
  const QFontMetrics fm(style_.font());
  return {fm.horizontalAdvance(text_) + 1, fm.height()};
}

void RouteTagLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (sparkle_) {
    const double font = style_.size > 0 ? style_.size : 12;
    ui::Icon(QStringLiteral("auto_awesome"), int(std::lround(font + 3)), style_.colour).paint(p, QRectF(rect()));
    return;
  }
  p.setFont(style_.font());
  p.setPen(style_.colour);
  p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace dorv::core
