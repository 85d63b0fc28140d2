/*
 * Builds the card of one wall, with its cover, name, place and route count, and the header row of
 * the spray wall section. The constructor stacks cover and texts in one body, puts that into a
 * frame that opens the wall on a tap, and then lays the optional badge and delete cross over the
 * cover. A wall without a photo gets a pattern drawn from a hash of its id. Colours are set in
 * theme hooks or read while painting, and the route count can change after the card is built.
 */
#include "features/walls/presentation/widgets/wall_card.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/config/app_hosts.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/router/shared_element.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

namespace dorv::walls {

// Missing and empty parts are dropped before joining, so no separator is left hanging: a place and
// a rock give "Place · Rock", a rock alone gives "Rock". An empty result makes buildTexts leave
// out the place icon and its text.
QString wallCardSubtitle(const WallCardInput& input) {
  QStringList parts;
  if (input.location && !input.location->isEmpty()) parts << *input.location;
  if (input.rockLabel && !input.rockLabel->isEmpty()) parts << *input.rockLabel;
  return parts.join(QStringLiteral(" · "));
}

QString wallWebLink(const QString& wallId) {
  // The two-argument form of arg fills both places in one pass, so a percent sign followed by a
  // digit in the host is not taken for a place to fill.
  return QStringLiteral("https://%1/walls/%2").arg(core::AppConfig::linkHost(), wallId);
}

quint32 wallArtSeed(const QString& wallId) {
  // A hash that is the same on every run (qHash is seeded per process).
  const QByteArray digest = QCryptographicHash::hash(wallId.toUtf8(), QCryptographicHash::Sha1);
  // Takes the first four bytes, highest first: 01 02 03 04 becomes 0x01020304. The step through
  // quint8 matters because char may be signed, and a byte from 0x80 up would otherwise spread ones
  // over the higher bits.
  return quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8 |
         quint32(quint8(digest[3]));
}

int HoldDotsPainter::dotCount(double width, double height) {
  // The count grows with the area within 12 and 70: 390 by 140 is 54600, which gives 21 dots,
  // while 100 by 100 would give 4 and is raised to 12.
  return int(std::lround(std::clamp(width * height / 2600.0, 12.0, 70.0)));
}

void HoldDotsPainter::paint(QPainter& p, const QSizeF& size) const {
  // Seeded afresh on every paint, so a repaint draws the same dots instead of making them jump.
  QRandomGenerator random(seed_);
  const double w = size.width(), h = size.height();
  const int n = dotCount(w, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour_);
  for (int i = 0; i < n; ++i) {
    // Every dot uses exactly five numbers in this order. Drawing one more or swapping two would
    // change the pattern of every wall; as it stands, a larger area only adds dots after the first
    // ones, which keep their relative places.
    const double u1 = random.generateDouble(), u2 = random.generateDouble(), u3 = random.generateDouble(),
                 u4 = random.generateDouble(), u5 = random.generateDouble();
    const double length = 5 + 9 * u3;
    // Length runs from 5 to 14 and thickness from 0.6 to 1.1 of it: with u3 and u4 both 0.5, the
    // length is 9.5 and the thickness about 8.1.
    const double thickness = (0.6 + 0.5 * u4) * length;
    p.save();
    p.translate(u1 * w, u2 * h);
    // Half a turn covers every direction, since the shape looks the same after 180 degrees. The
    // rectangle is centred on the origin, so it turns about its own middle.
    p.rotate(180.0 * u5);  // pi x u5 radians
    p.drawRoundedRect(QRectF(-length / 2, -thickness / 2, length, thickness), thickness / 2, thickness / 2);
    p.restore();
  }
  p.restore();
}

NoPhotoArt::NoPhotoArt(quint32 seed, QWidget* parent) : QWidget(parent), seed_(seed) {
  setObjectName(QStringLiteral("noPhotoArt"));
}

void NoPhotoArt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const bool dark = core::AppTheme::at(this).dark;
  QColor tint = c.accent;
  tint.setAlphaF(dark ? 0.12 : 0.07);
  p.fillRect(rect(), tint);
  QColor dots = c.accent;
  dots.setAlphaF(dark ? 0.22 : 0.16);
  // The dots are painted between a save and a restore, so their pen, brush and antialiasing do not
  // carry over and the badge sets its own.
  HoldDotsPainter(dots, seed_).paint(p, size());
  // The centre badge with a terrain icon.
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF badge(width() / 2.0 - 26, height() / 2.0 - 26, 52, 52);
  QColor badgeFill = c.card;
  badgeFill.setAlphaF(0.85);
  p.setPen(Qt::NoPen);
  p.setBrush(badgeFill);
  p.drawEllipse(badge);
  platform::ui::Icon(QStringLiteral("terrain"), 28, c.accent).paint(p, badge);
}

namespace {

// The photo's loading and failed view: a flat accent tint with a terrain icon.
class CoverPlaceholder final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const core::AppColors c = core::AppColorsX::col(this);
    QColor tint = c.accent;
    tint.setAlphaF(0.10);
    p.fillRect(rect(), tint);
    platform::ui::Icon(QStringLiteral("terrain"), 32, c.accent).paint(p, QRectF(rect()));
  }
};

// The photo with a light accent gradient rising from its bottom edge.
class CoverGradient final : public QWidget {
 public:
  // It lies over the photo and would otherwise take the clicks meant for what is beneath it.
  explicit CoverGradient(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor accent = core::AppColorsX::col(this).accent;
    // Runs upwards from the bottom edge to 40% of the height: on a cover 100 high, from y 100 to y
    // 40. Above that the last colour goes on, which is fully transparent.
    QLinearGradient g(0, height(), 0, height() * 0.4);
    accent.setAlphaF(0.22);
    g.setColorAt(0, accent);
    accent.setAlphaF(0);
    g.setColorAt(1, accent);
    p.fillRect(rect(), g);
  }
};

// Children fill the cover area.
class Cover final : public QWidget {
 public:
  explicit Cover(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(WallCard::kCoverHeight); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The cover has no layout, so its children are sized here. The badge and the delete cross are
    // left out by object name because they keep their own size and place; renaming either one only
    // where it is created would stretch it over the whole cover.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->objectName() != QLatin1String("hiddenBadge") && child->objectName() != QLatin1String("wallDelete"))
        child->setGeometry(rect());
    // The card's rounded top corners cut the cover too.
    const double r = core::DorvCard::kRadius;
    QPainterPath shape;
    // The shape is one radius taller than the cover, so its lower rounding falls outside and the
    // bottom corners stay square where the texts follow.
    shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }
};

}  // namespace

WallCard::WallCard(WallCardInput input, QWidget* parent) : QWidget(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("wallCard_") + input_.wallId);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QWidget* cover = buildCover(body);
  column->addWidget(cover);

  column->addWidget(buildTexts());

  auto* card = new core::DorvCard(body);
  card->setObjectName(QStringLiteral("wallCardFrame"));
  card->setPadding(QMargins());
  card->setMargin(input_.margin);
  card->setGuardedTap(true);
  card->setOnTap([this] { open(); });
  outer->addWidget(card);

  if (input_.hidden) {
    auto* badge = new core::HiddenBadge(cover);
    // The name has to be set before the cover is next resized, as the cover's resizeEvent
    // recognises the badge by it.
    badge->setObjectName(QStringLiteral("hiddenBadge"));
    badge->move(12, 12);
    badge->raise();
  }
  if (input_.onDelete) {
    auto* cross = new QLabel;
    cross->setTextFormat(Qt::PlainText);
    cross->setFixedSize(28, 28);
    cross->setAlignment(Qt::AlignCenter);
    cross->setPixmap(platform::ui::Icon(QStringLiteral("close"), 18, Qt::white).pixmap(cross->devicePixelRatioF()));
    // A radius of 14 is half of the 28 pixel side, which makes the square a circle.
    cross->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(QColor(core::kErrorRed).name()));
    auto* remove = new core::KeyTapDetector(cross, input_.onDelete, cover);
    remove->setObjectName(QStringLiteral("wallDelete"));
    remove->move(cover->width() - 38, 10);
  }

  const l10n::AppLocalizations& l = core::l10nOf(this);
  QList<core::ContextMenuAction> menu{
      {l.mapOpenWall(), [this] { open(); }},
      {l.commonCopyLink(), [this] { core::copyLinkWithNotice(this, wallWebLink(input_.wallId)); }}};
  // Offered only with a callback, like the pin in buildTexts. The label follows the favourite flag
  // as it is now; choosing the entry calls the callback and does not flip the card's own flag.
  if (input_.onToggleFavorite)
    menu.append({input_.favorite ? l.wallRemoveFavourite() : l.wallAddFavourite(), input_.onToggleFavorite});
  core::installContextMenuRegion(this, menu);
}

// The cover photo under its gradient, or the drawn stand-in of a wall without one.
QWidget* WallCard::buildCover(QWidget* body) {
  auto* cover = new Cover(body);
  // The wall's id is part of the tag, so cards of different walls on one page do not share a tag.
  platform::router::setSharedElementTag(cover, QStringLiteral("wall-") + input_.wallId);
  // An absent, empty or blank address all end up as an empty string and lead to the drawn art.
  const QString url = input_.coverUrl.value_or(QString()).trimmed();
  if (!url.isEmpty()) {
    // Decoded at the cover's own width once the card is laid out.
    auto* photo = new core::DorvNetworkImage(url, core::kDecodeAtBoxWidth, cover);
    photo->setObjectName(QStringLiteral("wallCover"));
    photo->setFit(core::ImageFit::cover);
    photo->setPlaceholder(new CoverPlaceholder);
    photo->setErrorView(new CoverPlaceholder);
    // Created after the photo, because later siblings are stacked above earlier ones. The cover
    // owns it and gives it its size.
    new CoverGradient(cover);
  } else {
    new NoPhotoArt(wallArtSeed(input_.wallId), cover);
  }
  return cover;
}

// The name with the pin, the place and the count of routes.
QWidget* WallCard::buildTexts() {
  auto* texts = new QWidget;
  auto* lines = new QVBoxLayout(texts);
  lines->setContentsMargins(16, 12, 8, 14);
  lines->setSpacing(6);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(4);
  auto* name = new platform::ui::TextView(core::CensorContext::censor(this, input_.name));
  name->setObjectName(QStringLiteral("wallName"));
  name->setMaxLines(1);
  name->setPixelSize(17);
  name->setWeight(QFont::Bold);
  core::onThemeChange(name, [name] { name->setColour(core::AppColorsX::col(name).text); });
  // The stretch gives the name the spare width and so keeps the pin at the right edge.
  nameRow->addWidget(name, 1);
  if (input_.onToggleFavorite) {
    auto* pinIcon = new QLabel;
    pinIcon->setTextFormat(Qt::PlainText);
    pinIcon->setAlignment(Qt::AlignCenter);
    const bool fav = input_.favorite;
    // The colour is baked into the pixmap, so the icon has to be drawn again when the theme
    // changes.
    core::onThemeChange(pinIcon, [pinIcon, fav] {
      const core::AppColors c = core::AppColorsX::col(pinIcon);
      pinIcon->setPixmap(platform::ui::Icon(QStringLiteral("push_pin"), 22, fav ? c.accent : c.textMuted, 0.35)
                             .pixmap(pinIcon->devicePixelRatioF()));
    });
    const l10n::AppLocalizations& l = core::l10nOf(this);
    auto* pin =
        new core::HitArea(pinIcon, input_.onToggleFavorite, fav ? l.wallRemoveFavourite() : l.wallPinTooltip(), 40);
    pin->setObjectName(QStringLiteral("wallPin"));
    nameRow->addWidget(pin);
  }
  lines->addLayout(nameRow);
  auto* infoRow = new QHBoxLayout;
  infoRow->setSpacing(6);
  const QString subtitle = wallCardSubtitle(input_);
  if (!subtitle.isEmpty()) {
    auto* place = new core::MaterialIcon(QStringLiteral("place"), 16, QColor());
    core::onThemeChange(place, [place] { place->setColor(core::AppColorsX::col(place).textSecondary); });
    infoRow->addWidget(place);
    auto* where = new platform::ui::TextView(subtitle);
    where->setObjectName(QStringLiteral("wallSubtitle"));
    where->setMaxLines(1);
    where->setPixelSize(13);
    core::onThemeChange(where, [where] { where->setColour(core::AppColorsX::col(where).textSecondary); });
    infoRow->addWidget(where, 1);
  } else {
    // Takes the place of the subtitle's stretch, so the count stays at the right edge on a card
    // without a subtitle.
    infoRow->addStretch(1);
  }
  auto* count = new QLabel;
  count->setTextFormat(Qt::PlainText);
  count->setObjectName(QStringLiteral("wallRouteCount"));
  count_ = count;
  // Reads the count from input_ instead of capturing the number, so a later change of language
  // shows what setRouteCount last stored.
  core::onLanguageChange(count, [this, count] { count->setText(core::l10nOf(count).routesCount(input_.routeCount)); });
  core::onThemeChange(count, [count] {
    const core::AppColors c = core::AppColorsX::col(count);
    QColor fill = c.accent;
    fill.setAlphaF(0.12);
    count->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 10px; padding: 2px 10px; "
                       "font-size: 12px; font-weight: 600; }")
            .arg(c.accent.name())
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alpha()));
  });
  // Keeps the label at the size of its text; otherwise the layout could stretch the tinted
  // background beyond it.
  count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  infoRow->addWidget(count, 0, Qt::AlignVCenter);
  lines->addLayout(infoRow);
  lines->addStretch(1);  // a grid tile taller than the card's content keeps it at the top
  return texts;
}

void WallCard::setRouteCount(qint64 count) {
  if (count == input_.routeCount) return;
  // Stored before the label is written, so the language hook works from the same number.
  input_.routeCount = count;
  if (count_) count_->setText(core::l10nOf(count_).routesCount(count));
}

// Both the tap on the frame and the menu's first entry come here; outside a router nothing
// happens.
void WallCard::open() {
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(core::wallLocation(input_.wallId));
}

SprayWallSectionHeader::SprayWallSectionHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sprayWallSectionHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(8);
  auto* house = new core::MaterialIcon(QStringLiteral("home"), 20, QColor());
  core::onThemeChange(house, [house] { house->setColor(core::AppColorsX::col(house).accent); });
  row->addWidget(house);
  auto* title = new QLabel;
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("sprayWallSectionTitle"));
  core::onLanguageChange(title, [title] { title->setText(core::l10nOf(title).wallsSpraywallSection()); });
  core::followTextColour(title, &core::AppColors::text);
  // Starts from the label's own font, so the family stays and only size and weight change.
  QFont f = title->font();
  f.setPixelSize(18);
  f.setWeight(QFont::Bold);
  title->setFont(f);
  row->addWidget(title, 1);
}

}  // namespace dorv::walls
