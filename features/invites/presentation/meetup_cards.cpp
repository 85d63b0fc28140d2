/*
 * Lays out a meetup as a list card and fills a profile's section with such cards. A card is built
 * once, in its constructor, from its own copy of the meetup: the date tile, a text column with
 * chips, and the photo if there is one. Its labels read their texts at that moment, while colours
 * follow the theme through callbacks tied to the widgets, so new texts need a new card. The
 * section builds its cards anew on each refresh, which its watched providers or a change of
 * language bring about. The contrast rule for coloured text lives here too and is shared with the
 * detail page.
 */
#include "features/invites/presentation/meetup_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/invites/presentation/meetup_style.h"
#include "features/profile/presentation/profile_hero.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/router/router.h"
#include "platform/ui/flow_layout.h"

namespace dorv::invites {

namespace {

constexpr int kBadgeHeight = 24;
constexpr int kBadgeIcon = 14;
constexpr int kBadgeText = 12;
constexpr int kOwnerAvatar = 20;
// The widest an owner's name may grow in the chip before it is cut.
constexpr int kOwnerNameWidth = 150;

// Runs from the top left to the bottom right corner of `box`, in the painter's coordinates, so the
// caller passes the same box that it fills; another box would shift the colours.
QLinearGradient gradientOf(const MeetupStyle& style, const QRectF& box) {
  QLinearGradient g(box.topLeft(), box.bottomRight());
  g.setColorAt(0, style.gradientFrom);
  g.setColorAt(1, style.gradientTo);
  return g;
}

// One line, cut with an ellipsis to the label's width, again after each resize.
class ElidedLabel final : public QLabel {
 public:
  // With maxLines above 1 the label wraps and is cut only past that many lines. A null `role`
  // leaves the text colour to the palette.
  ElidedLabel(QString text, int pixels, QFont::Weight weight, QColor core::AppColors::*role, int maxLines = 1)
      : full_(std::move(text)), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    setFont(f);
    setMinimumWidth(20);
    // The text's own width is ignored by the layout, so a long place or name cannot push the card
    // wider; the label takes the width it is given and cuts its text to that.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (maxLines_ > 1) setWordWrap(true);
    if (role) core::followTextColour(this, role);
    // text() holds the cut version after a resize, so the whole text is kept as a property too;
    // MeetupCard::firstLine and placeText read it through a plain QLabel pointer.
    setProperty("fullText", full_);
    setText(full_);
  }
  const QString& full() const { return full_; }
  // The height depends on the present width, which is why relayout asks for a new layout pass
  // after a resize. The width is that of the whole text on one line.
  QSize sizeHint() const override {
    const int lines = maxLines_ > 1 ? std::max(1, linesFor(width())) : 1;
    return {fontMetrics().horizontalAdvance(full_), fontMetrics().lineSpacing() * lines};
  }
  QSize minimumSizeHint() const override { return {20, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    relayout();
  }

 private:
  // The text's width divided by the label's, rounded up and kept between 1 and maxLines_. A text
  // of 500 px in a label of 200 px gives (500 + 199) / 200 = 3, which a maximum of 2 brings down
  // to 2. Before the first layout the width may be 0, and one line is assumed.
  int linesFor(int width) const {
    if (width <= 0) return 1;
    const int w = fontMetrics().horizontalAdvance(full_);
    return std::min(maxLines_, std::max(1, (w + width - 1) / width));
  }
  // Starts from full_ each time, not from the text on show, so a label that grows again gets back
  // the words it had lost.
  void relayout() {
    const int w = std::max(20, width());
    if (maxLines_ <= 1) {
      setText(fontMetrics().elidedText(full_, Qt::ElideRight, w));
      return;
    }
    // Several lines: cut the text so it fits in maxLines_ lines of the width.
    const QString cut = fontMetrics().elidedText(full_, Qt::ElideRight, w * maxLines_ - w / 4);
    // The room for the cut is a quarter of a line less than the full lines, because wrapping at
    // words leaves line ends unused: two lines of 200 px allow 400 - 50 = 350 px of text.
    if (cut != text()) setText(cut);
    // The line count, and with it sizeHint, may have changed with the width; without this call the
    // layout would keep the old height.
    updateGeometry();
  }
  QString full_;
  int maxLines_;
};

// The photo thumbnail's stand-in: the category gradient, with the icon when the photo failed.
class GradientBox final : public QWidget {
 public:
  GradientBox(InviteCategory category, bool withIcon, int radius)
      : style_(meetupStyle(category)), withIcon_(withIcon), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, gradientOf(style_, QRectF(rect())));
    if (withIcon_) {
      p.setPen(Qt::white);
      // The icon takes half of the shorter side, 32 px in a thumbnail of 64. It is a name drawn as
      // text, which the icon font turns into a glyph, so the font must be set before drawText.
      p.setFont(core::materialIconFont(std::min(width(), height()) / 2));
      p.drawText(rect(), Qt::AlignCenter, style_.icon);
    }
  }

 private:
  MeetupStyle style_;
  bool withIcon_;
  int radius_;
};

// A rounded photo: the network image clipped to the radius.
class RoundedPhoto final : public QWidget {
 public:
  RoundedPhoto(const QString& url, InviteCategory category, int size, int decodeWidth) {
    // The size comes first: the image's geometry and the mask below are both taken from rect() and
    // are not computed again, which holds because the size is fixed.
    setFixedSize(size, size);
    image_ = new core::DorvNetworkImage(url, decodeWidth, this);
    image_->setObjectName(QStringLiteral("meetupCardPhoto"));
    image_->setFit(core::ImageFit::cover);
    image_->setPlaceholder(new GradientBox(category, false, 12));
    image_->setErrorView(new GradientBox(category, true, 12));
    image_->setGeometry(rect());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // The image is a child widget that paints itself, so a clip in this widget's own painting
    // would not reach it; a mask cuts children as well. Its edge is made of whole pixels.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

 private:
  core::DorvNetworkImage* image_;
};

}  // namespace

namespace {
// The relative luminance of WCAG, from 0 for black to 1 for white: each channel is made linear
// first, then weighted by how bright the eye sees it. The alpha channel plays no part, so callers
// pass opaque colours.
double luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to (1 + 0.05) / (0 + 0.05) = 21 for black and white.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// A straight blend: t = 0 gives `a`, t = 1 gives `b`. The result is opaque, whatever alpha the
// inputs have.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
}  // namespace

// Each step blends the original colour anew, 5 % further than the step before, instead of
// darkening the last result: step 3 is 15 % of the way and step 20 is pure black or white, so the
// loop ends there at the latest. The first step that reaches the ratio wins, which keeps as much
// of the colour as possible. A colour that already reaches it comes back unchanged.
QColor meetupInk(const QColor& colour, const QColor& background) {
  // Text moves away from the background's brightness. On a background just above the limit black
  // would reach (0.4 + 0.05) / 0.05 = 9 to 1.
  const QColor towards = luminance(background) > 0.4 ? QColor(Qt::black) : QColor(Qt::white);
  QColor ink = colour;
  // A small margin above 4.5 keeps the ratio after rounding to 8-bit channels.
  for (int step = 1; step <= 20 && contrast(ink, background) < 4.6; ++step) ink = mix(colour, towards, step * 0.05);
  return ink;
}

// The label is both the owner of the callback and the widget it changes, so the raw pointer is
// captured together with values only.
void followMeetupInk(QWidget* label, QColor colour, double tint, bool onPage) {
  core::onThemeChange(label, [label, colour, tint, onPage] {
    const core::AppColors c = core::AppColorsX::col(label);
    const QColor card = onPage ? c.background : c.card;
    // With a tint the text stands on the colour laid over the card, not on the bare card, so the
    // contrast is measured against that blend.
    const QColor ink = meetupInk(colour, tint > 0 ? mix(card, colour, tint) : card);
    QPalette pal = label->palette();
    // Labels and buttons take their text colour from different palette roles, so all three are set
    // and any of these widgets can be passed in.
    pal.setColor(QPalette::WindowText, ink);
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::ButtonText, ink);
    label->setPalette(pal);
    // A MaterialIcon has a colour of its own, set when it was made, and needs it replaced besides
    // the palette.
    if (auto* icon = dynamic_cast<core::MaterialIcon*>(label)) icon->setColor(ink);
  });
}

QString meetupInitialOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane, such as an emoji, takes two UTF-16 units; taking one
  // would leave half a character. The size check covers a name that ends in a lone first half.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

// ---------------------------------------------------------------------------------------------------
// MeetupBadge

MeetupBadge::MeetupBadge(QString label, QColor colour, QString icon, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), colour_(colour), icon_(std::move(icon)) {
  setObjectName(QStringLiteral("meetupBadge"));
  // The label is painted, not held by a child widget, so a screen reader learns it only from here.
  setAccessibleName(label_);
  QFont f = font();
  f.setPixelSize(kBadgeText);
  f.setWeight(QFont::Bold);
  // sizeHint measures with the widget's font and paintEvent draws with it, so the font set here
  // has to serve both.
  setFont(f);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The ink is looked up in the theme at each paint, so a change of theme needs a repaint and
  // nothing more.
  core::onThemeChange(this, [this] { update(); });
}

// Only the two fixed brand colours are swapped, and only on an exact match of all four channels;
// any other colour is drawn as given.
QColor MeetupBadge::shownColour() const {
  if (colour_.rgba() == kMeetupBlue) return core::AppColorsX::col(this).accent;
  // The fixed green is too light for small text on the light theme's cards: the theme's darker
  // success green keeps the label readable there.
  if (colour_.rgba() == kMeetupGreen && !core::AppColorsX::isDark(this)) return core::AppColorsX::col(this).success;
  return colour_;
}

// Ten px at each end, and 14 + 4 px for the icon and its gap if there is one: a label of 60 px
// with an icon is 10 + 18 + 60 + 10 = 98 px wide. Keep the sums in step with paintEvent, which
// places the same parts by hand.
QSize MeetupBadge::sizeHint() const {
  const int text = fontMetrics().horizontalAdvance(label_);
  const int icon = icon_.isEmpty() ? 0 : kBadgeIcon + 4;
  return {10 + icon + text + 10, kBadgeHeight};
}

void MeetupBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The fill uses the colour as given and only the ink uses shownColour, so the pill's tint stays
  // the same where the text is darkened.
  QColor fill = colour_;
  fill.setAlphaF(0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  const QRectF box(rect());
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const QColor ink = shownColour();
  p.setPen(ink);
  int x = 10;
  if (!icon_.isEmpty()) {
    p.setFont(core::materialIconFont(kBadgeIcon));
    p.drawText(QRect(x, 0, kBadgeIcon, height()), Qt::AlignCenter, icon_);
    x += kBadgeIcon + 4;
  }
  p.setFont(font());
  // The right margin is 8 here against 10 in sizeHint, which leaves the text 2 px more than it
  // measured: in the badge of 98 px, 98 - 28 - 8 = 62 px for 60.
  p.drawText(QRect(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

// ---------------------------------------------------------------------------------------------------
// MeetupDateTile

MeetupDateTile::MeetupDateTile(QDateTime day, InviteCategory category, int size, QWidget* parent)
    : QWidget(parent), day_(std::move(day)), category_(category), size_(size) {
  setObjectName(QStringLiteral("meetupDateTile"));
  // Room for the shadow below the tile.
  setFixedSize(size_, int(size_ * 1.12) + 4);
  // The three lines are computed at each paint and not stored, so a new language needs only a new
  // accessible name and a repaint.
  core::onLanguageChange(this, [this] {
    setAccessibleName(lines().join(QLatin1Char(' ')));
    update();
  });
}

// The order weekday, day, month is relied on by paintEvent, which takes the lines by index.
QStringList MeetupDateTile::lines() const {
  const QString language = core::l10nOf(this).localeName();
  const auto format = [&](const char* pattern) {
    QString text = core::formatDate(language, core::DatePattern::exact(QString::fromLatin1(pattern)), day_);
    // When the view's language yields no text, the pattern is formatted once more with no language
    // named, so that the tile does not lose a line.
    if (text.isEmpty())
      text = core::formatDate(QString(), core::DatePattern::exact(QString::fromLatin1(pattern)), day_);
    return text;
  };
  // The number is the day in local time, whatever time zone `day_` is stored in.
  return {format("EEE").toUpper(), QString::number(day_.toLocalTime().date().day()),
          format("MMM").remove(QLatin1Char('.'))};
}

void MeetupDateTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const MeetupStyle style = meetupStyle(category_);
  const QRectF box(0, 0, size_, size_ * 1.12);
  const double radius = size_ * 0.24;
  QColor shadow = style.color;
  shadow.setAlphaF(0.28);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  // Drawn before the tile, which then covers all of the shadow but the strip below.
  p.drawRoundedRect(box.translated(0, 3), radius, radius);
  p.setBrush(gradientOf(style, box));
  p.drawRoundedRect(box, radius, radius);
  const QStringList text = lines();
  p.setPen(Qt::white);
  QFont small = font();
  // Both sizes grow with the tile but have a floor that keeps them readable: a size of 58 gives 58
  // / 6 = 9 px for the small lines and int(24.36) = 24 px for the day.
  small.setPixelSize(std::max(9, size_ / 6));
  small.setWeight(QFont::Bold);
  QFont big = font();
  big.setPixelSize(std::max(14, int(size_ * 0.42)));
  big.setWeight(QFont::Black);
  const double top = box.height() * 0.08;
  const double smallH = QFontMetricsF(small).height();
  const double bigH = QFontMetricsF(big).height();
  // What the three lines and the two margins leave is split into two equal gaps. For a tile 64.96
  // high with lines of 11, 28 and 11 px that is (64.96 - 10.39 - 22 - 28) / 2, about 2.3 px.
  const double gap = (box.height() - 2 * top - 2 * smallH - bigH) / 2;
  p.setFont(small);
  p.drawText(QRectF(0, top, size_, smallH), Qt::AlignCenter, text.value(0));
  p.setFont(big);
  p.drawText(QRectF(0, top + smallH + gap, size_, bigH), Qt::AlignCenter, text.value(1));
  p.setFont(small);
  p.drawText(QRectF(0, top + smallH + 2 * gap + bigH, size_, smallH), Qt::AlignCenter, text.value(2));
}

// ---------------------------------------------------------------------------------------------------
// MeetupOwnerChip

MeetupOwnerChip::MeetupOwnerChip(const QString& name, const std::optional<QString>& photoUrl, QWidget* parent)
    : QWidget(parent), initial_(meetupInitialOf(name)) {
  setObjectName(QStringLiteral("meetupOwnerChip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 2, 9, 2);
  row->setSpacing(6);
  auto* avatar = new core::LetterAvatar(kOwnerAvatar / 2.0, 0.15, 10);
  avatar->setObjectName(QStringLiteral("meetupOwnerAvatar"));
  avatar->setFixedSize(kOwnerAvatar, kOwnerAvatar);
  // A blank name reads "?" as the other avatars of the meetups do.
  avatar->show(name.trimmed().isEmpty() ? QStringLiteral("?") : name, photoUrl.value_or(QString()));
  row->addWidget(avatar);
  auto* label = new ElidedLabel(name, 12, QFont::DemiBold, &core::AppColors::textSecondary);
  label->setObjectName(QStringLiteral("meetupOwnerName"));
  // ElidedLabel ignores its text's width; here the chip should hug the name, so the policy is put
  // back to one that honours it.
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  label->setMaximumWidth(kOwnerNameWidth);
  // A short name gets its full width plus 2 px, so that it is not cut by rounding; a long one
  // stops at the maximum: 80 px of text ask for 82, and 200 px ask for 150 and end in an ellipsis.
  label->setMinimumWidth(std::min(kOwnerNameWidth, label->fontMetrics().horizontalAdvance(name) + 2));
  row->addWidget(label);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A plain QWidget subclass paints the background of its style sheet only with this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  core::onThemeChange(this, [this] {
    const core::AppColors c = core::AppColorsX::col(this);
    // The selector names this widget, so the avatar and the label inside do not get the background
    // too. HexArgb is needed to keep the 12 % opacity, which the plain form drops.
    setStyleSheet(QStringLiteral("#meetupOwnerChip { background: %1; border-radius: 12px; }")
                      .arg(core::withOpacity(c.textMuted, 0.12).name(QColor::HexArgb)));
  });
}

// ---------------------------------------------------------------------------------------------------
// MeetupCard

MeetupCard::MeetupCard(Invite invite, bool showOwner, std::optional<QString> viewerUid, QWidget* parent)
    : QWidget(parent), invite_(std::move(invite)) {
  setObjectName(QStringLiteral("meetupCard_") + invite_.id);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new core::DorvCard;
  card->setObjectName(QStringLiteral("meetupCardBody"));
  card->setPadding(QMargins(14, 14, 14, 14));
  outer->addWidget(card);
  const QString id = invite_.id;
  // The router is looked up at the tap, from the card's place in the window at that time; where
  // there is none, the tap does nothing.
  card->setOnTap([this, id] {
    if (platform::router::Router* router = platform::router::Router::of(this)) router->push(core::meetupLocation(id));
  });

  const MeetupStyle style = meetupStyle(invite_.category);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(new MeetupDateTile(invite_.day, invite_.category, kCardDateTile), 0, Qt::AlignTop);

  auto* texts = new QWidget;
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // The first line: the category in its colour, then the day and time.
  auto* first = new QWidget;
  first->setObjectName(QStringLiteral("meetupCardFirstLine"));
  auto* firstRow = new QHBoxLayout(first);
  firstRow->setContentsMargins(0, 0, 0, 0);
  firstRow->setSpacing(4);
  auto* icon = new core::MaterialIcon(style.icon, 15, style.color);
  followMeetupInk(icon, style.color);
  firstRow->addWidget(icon);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QLabel* category = core::makeLabel(meetupCategoryLabelFor(l, invite_.category), 13, QFont::Bold, style.color, nullptr,
                                     Qt::AlignLeft | Qt::AlignVCenter);
  category->setObjectName(QStringLiteral("meetupCardCategory"));
  followMeetupInk(category, style.color);
  firstRow->addWidget(category);
  // The separator belongs to this label, so firstLine can join the category and this text without
  // adding anything. The day label is worded relative to the scheduler's time at the moment the
  // card is built.
  const QString when = QStringLiteral("  ·  ") +
                       meetupDayLabelFor(l, invite_.day, platform::async::defaultScheduler().now()) +
                       QStringLiteral(", ") + meetupTimeLabelFor(l, invite_);
  auto* whenLabel = new ElidedLabel(when, 13, QFont::Medium, &core::AppColors::textSecondary);
  whenLabel->setObjectName(QStringLiteral("meetupCardWhen"));
  firstRow->addWidget(whenLabel, 1);
  column->addWidget(first);

  auto* place =
      new ElidedLabel(core::CensorContext::censor(this, invite_.place), 16, QFont::Bold, &core::AppColors::text, 2);
  place->setObjectName(QStringLiteral("meetupCardPlace"));
  column->addWidget(place);
  // No label is made for an empty text, since an empty one would still take a line and the spacing
  // around it.
  if (!invite_.text.isEmpty()) {
    auto* details = new ElidedLabel(core::CensorContext::censor(this, invite_.text), 13, QFont::Normal,
                                    &core::AppColors::textSecondary, 2);
    details->setObjectName(QStringLiteral("meetupCardText"));
    column->addWidget(details);
  }

  // False while nobody is signed in. It also decides the chips: one's own meetup gets the "mine"
  // badge and no owner chip, even with showOwner set.
  const bool mine = viewerUid && *viewerUid == invite_.ownerId;
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("meetupCardChips"));
  auto* chipRow = new platform::ui::FlowLayout(chips, 6, 6);
  chipRow->setContentsMargins(0, 4, 0, 0);
  if (showOwner && !mine) chipRow->addWidget(new MeetupOwnerChip(invite_.ownerName, invite_.ownerPhotoUrl));
  if (mine)
    chipRow->addWidget(new MeetupBadge(l.meetupMine(), QColor::fromRgba(kMeetupBlue), QStringLiteral("person")));
  if (invite_.visibility == InviteVisibility::friends)
    chipRow->addWidget(new MeetupBadge(l.meetupFriendsOnly(), QColor::fromRgba(kMeetupGreen), QStringLiteral("group")));
  if (chipRow->count() > 0)
    column->addWidget(chips);
  else
    chips->hide();
  row->addWidget(texts, 1);

  // hasPhoto guards the dereference of photoUrl.
  if (invite_.hasPhoto())
    row->addWidget(new RoundedPhoto(*invite_.photoUrl, invite_.category, kCardThumb, 200), 0, Qt::AlignTop);
  card->setChild(content);
}

// Gives the whole line even when the view shows it cut, by reading the stored full text of the day
// and time.
QString MeetupCard::firstLine() const {
  const auto* category = findChild<QLabel*>(QStringLiteral("meetupCardCategory"));
  const auto* when = findChild<QLabel*>(QStringLiteral("meetupCardWhen"));
  return (category ? category->text() : QString()) + (when ? when->property("fullText").toString() : QString());
}

QString MeetupCard::placeText() const {
  const auto* place = findChild<QLabel*>(QStringLiteral("meetupCardPlace"));
  return place ? place->property("fullText").toString() : QString();
}

QList<MeetupBadge*> MeetupCard::badges() const { return findChildren<MeetupBadge*>(); }

bool MeetupCard::showsOwnerChip() const { return findChild<MeetupOwnerChip*>() != nullptr; }

// ---------------------------------------------------------------------------------------------------
// UserMeetupsSection

UserMeetupsSection::UserMeetupsSection(QString userId, QWidget* parent)
    : ConsumerWidget(parent), userId_(std::move(userId)) {
  setObjectName(QStringLiteral("userMeetupsSection"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(kCardGap);
  // Hidden until refresh finds a meetup, because a hidden widget takes no room in the profile's
  // layout.
  hide();
  // The cards' texts are in the language in use: a new language builds them again.
  core::onLanguageChange(this, [this] {
    shown_.clear();
    widgetRef().scheduleRefresh();
  });
}

void UserMeetupsSection::refresh(platform::state::WidgetRef& ref) {
  if (userId_.isEmpty() || !ref.container()) return;
  const auto invites = ref.watch(userInvitesProvider(userId_));
  // Watched as well as the list, since the badge for one's own meetup depends on who is signed in.
  const std::optional<QString> viewer = ref.watch(invitesUidProvider);
  // An error counts as no list, even if an earlier value is still held with it. The pointer leads
  // into `invites`, so that local has to stay in scope for the loops below.
  const InviteList* list = invites.hasError() ? nullptr : invites.valueOrNull();
  QStringList ids;
  if (list)
    for (const Invite& invite : list->items) ids.append(invite.id);
  // The old cards go before the check for an empty list, so a list that has run empty leaves none
  // behind. Cards are not reused by id, because an edited meetup keeps its id while its texts
  // change.
  core::emptyLayout(column_);
  shown_ = ids;
  viewer_ = viewer;
  if (ids.isEmpty()) {
    hide();
    return;
  }
  column_->addWidget(
      new profile::ProfileSectionTitle([](const l10n::AppLocalizations& t) { return t.profileMeetupsTitle(); }));
  // `list` is not null here, as an empty `ids` has already returned. The owner chip is off: the
  // profile around the section already names the owner.
  for (const Invite& invite : list->items) column_->addWidget(new MeetupCard(invite, false, viewer));
  show();
}

}  // namespace dorv::invites
