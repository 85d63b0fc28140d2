/*
 * Builds and paints the head card of a profile: avatar with badge ring, name, subtitle, role and
 * support chips, bio and the row of figures. The constructor decides from the inputs which parts
 * exist, and retext() later fills in the words, on a language change and each time the card is
 * shown. Parts that were not built stay null and are skipped. Chips are created without text and
 * matched to their labels by position, so the constructor and retext() must go through them in the
 * same order. setCounts() replaces the figures without rebuilding the card. A section title and
 * the edit button complete the set.
 */
#include "features/profile/presentation/profile_hero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/sentence_dates.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/router/app_router.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/ui/blur.h"
#include "platform/ui/flow_layout.h"

namespace dorv::profile {

namespace {

constexpr double kCardRadius = 24;
constexpr int kCardPadding = 18;
constexpr int kNamePixels = 22;
constexpr int kSubtitlePixels = 13;
constexpr int kBioPixels = 14;
constexpr int kStatPixels = 22;
constexpr int kStatLabelPixels = 12;
constexpr int kChipPixels = 12;
constexpr double kInitialShare = 0.38;
constexpr int kPhotoMemoryFactor = 3;
constexpr QRgb kDorvChip = 0xFF2F6FCF;
constexpr QRgb kHeartChip = 0xFFE5484D;

// The photo in its circle, or the initial while it loads and when it fails.
class HeroAvatar final : public QWidget {
 public:
  // With a photo, the same factory serves as the loading and the failure view, so a slow or broken
  // image shows the initial. Without one, or with a blank address, a single initial label is
  // placed directly.
  HeroAvatar(const auth::AppUser& user, int size, QWidget* parent = nullptr) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("heroAvatar"));
    setFixedSize(size, size);
    initial_ = ProfileHero::initialOf(user.displayName);
    const QString photo = user.photoUrl.value_or(QString()).trimmed();
    if (!photo.isEmpty()) {
      const auto initialView = [this] { return initialView_(); };
      image_ = new core::DorvCachedImage(photo, initialView, initialView, kPhotoMemoryFactor * size, this);
      image_->setGeometry(0, 0, size, size);
      // The image child lies over the ring that paintEvent() draws. Masking it to a circle 1 px
      // smaller on each side leaves the outer pixel of the ring in view.
      image_->setMask(QRegion(1, 1, size - 2, size - 2, QRegion::Ellipse));
    } else {
      auto* letter = initialView_();
      letter->setParent(this);
      letter->setGeometry(0, 0, size, size);
    }
    core::onThemeChange(this, [this] { update(); });
  }
  const QString& initial() const { return initial_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors colors = core::AppColorsX::col(this);
    p.setPen(QPen(colors.accent, 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen centred 1 px inside the edge covers exactly the outer 2 px, so the ring is not
    // clipped by the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  // The letter in the accent on a light accent tint.
  QWidget* initialView_() {
    // Makes a new label on each call and gives it no parent; whoever asks for it has to adopt it.
    auto* label = new QLabel(initial_);
    label->setObjectName(QStringLiteral("heroInitial"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    // Adding 0.5 before the cut to int rounds to the nearest pixel: a side of 80 gives 30.4 + 0.5
    // = 30.9, so 30.
    f.setPixelSize(int(kInitialShare * size_ + 0.5));
    f.setWeight(QFont::ExtraBold);
    label->setFont(f);
    // The side is copied so that the stored style callback does not reach back into the avatar.
    // Half of it as the corner radius turns the square label into a disc, 40 px for a side of 80.
    const int side = size_;
    core::setThemedStyleSheet(label, [side](const core::AppTheme& t) {
      return QStringLiteral("color: %1; background: %2; border-radius: %3px;")
          .arg(t.colors.accent.name(), core::withOpacity(t.colors.accent, 0.12).name(QColor::HexArgb))
          .arg(side / 2);
    });
    return label;
  }

  int size_;
  QString initial_;
  core::DorvCachedImage* image_ = nullptr;
};

// One pill: tinted with its colour; the brand blue is drawn in the theme's accent.
class HeroChip final : public QWidget {
 public:
  // Leading content is optional: a support badge, an icon or neither. The label starts empty and
  // is filled through setText() by ProfileHero::retext().
  HeroChip(const QString& icon, std::optional<core::SupportTier> badge, double badgeSize, QColor colour,
           QWidget* parent = nullptr)
      : QWidget(parent), colour_(colour) {
    setObjectName(QStringLiteral("heroChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(5);
    if (badge) row->addWidget(new core::SupportTierBadge(*badge, badgeSize, this), 0, Qt::AlignVCenter);
    if (!icon.isEmpty()) {
      icon_ = new core::MaterialIcon(icon, 15, QColor(), this);
      row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("heroChipLabel"));
    label_->setTextFormat(Qt::PlainText);
    QFont f = label_->font();
    f.setPixelSize(kChipPixels);
    f.setWeight(QFont::Bold);
    label_->setFont(f);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    // Palette and icon hold a copied colour, so both are set again on a theme change; the fill is
    // worked out in paintEvent() and just needs the repaint.
    core::onThemeChange(this, [this] {
      const QColor front = shownColour();
      QPalette pal = label_->palette();
      pal.setColor(QPalette::WindowText, front);
      label_->setPalette(pal);
      if (icon_) icon_->setColor(front);
      update();
    });
  }
  void setText(const QString& text) { label_->setText(text); }
  QString text() const { return label_->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = QRectF(rect());
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    // The tint comes from the chip's own colour, also for brand blue; the switch to the accent
    // applies to the text and icon alone. Half the height as radius gives round ends.
    p.fillPath(path, core::withOpacity(colour_, 0.12));
  }

 private:
  QColor shownColour() const {
    // Compares the whole ARGB value, so a brand blue with a different alpha would keep its own
    // colour.
    if (colour_.rgba() == core::kBrandBlue) return core::AppColorsX::col(this).accent;
    return colour_;
  }
  QColor colour_;
  core::MaterialIcon* icon_ = nullptr;
  QLabel* label_;
};

// The name in at most two lines, the second cut with an ellipsis when the name goes on.
class HeroName final : public QLabel {
 public:
  explicit HeroName(QString name) : full_(std::move(name)) {
    setObjectName(QStringLiteral("heroName"));
    setTextFormat(Qt::PlainText);
    setMinimumWidth(1);
    // Ignored makes the layout disregard the width of the text. Together with the minimum width of
    // 1 this lets the column set the width, and the name is then broken to fit it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  const QString& fullName() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Lines are computed from the full name, not from the displayed text, so widening the card
    // brings cut words back.
    const QString shown = ProfileHero::nameLines(full_, font(), width());
    // Setting a text can trigger a new layout and with it another resize; skipping an unchanged
    // text lets that settle.
    if (shown != text()) setText(shown);
  }

 private:
  QString full_;
};

QLabel* heroLabel(const QString& name, int pixels, QFont::Weight weight, QColor core::AppColors::*role) {
  QLabel* label = core::themedLabel(pixels, weight, role);
  label->setObjectName(name);
  return label;
}

}  // namespace

namespace internal {

// One figure: the number (or "–" while absent) over its label; tappable only with a callback.
class HeroStat final : public core::KeyTapDetector {
 public:
  // The base gets neither child nor callback at first, since the box is built here and handed over
  // with setChild(). Without a callback no tap handler or hand cursor is set, so the figure stays
  // plain text.
  HeroStat(const QString& name, std::optional<qint64> value, std::function<void()> onTap, QWidget* parent = nullptr)
      : KeyTapDetector(nullptr, {}, parent) {
    setObjectName(name);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(2);
    value_ = heroLabel(QStringLiteral("heroStatValue"), kStatPixels, QFont::ExtraBold, &core::AppColors::text);
    value_->setAlignment(Qt::AlignCenter);
    label_ =
        heroLabel(QStringLiteral("heroStatLabel"), kStatLabelPixels, QFont::Normal, &core::AppColors::textSecondary);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumWidth(1);
    column->addWidget(value_);
    column->addWidget(label_);
    setChild(box);
    if (onTap) {
      setOnTap(std::move(onTap));
      setCursor(Qt::PointingHandCursor);
    }
    setValue(value);
  }
  // Absent and zero are different: no value shows the dash, 0 shows "0".
  void setValue(std::optional<qint64> value) { value_->setText(value ? QString::number(*value) : QStringLiteral("–")); }
  void setLabel(const QString& text) {
    // The uncut label is remembered so that resizeEvent() can pass it in again and elide it for
    // the new width.
    full_ = text;
    label_->setText(label_->fontMetrics().elidedText(full_, Qt::ElideRight, std::max(1, label_->width())));
  }
  QString valueText() const { return value_->text(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    KeyTapDetector::resizeEvent(event);
    setLabel(full_);
  }

 private:
  QLabel* value_;
  QLabel* label_;
  QString full_;
};

}  // namespace internal

// A blank name falls back to "L". A first character outside the basic plane takes two UTF-16
// units, and both are kept, since half a surrogate pair is not a character. So "  rope " gives
// "R", and an emoji at the start is kept whole.
QString ProfileHero::initialOf(const QString& displayName) {
  const QString name = displayName.trimmed();
  if (name.isEmpty()) return QStringLiteral("L");
  const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(length).toUpper();
}

// Breaks the name with the text layout at the given width. With two lines allowed, the first pass
// stores line one; on the second, lines.size() is 1, so everything from that line's start is
// elided as one piece and the loop ends. A name that fits on one line leaves the loop before that.
QString ProfileHero::nameLines(const QString& name, const QFont& font, int width) {
  // Before the first layout there is no usable width, so the name is returned unbroken.
  if (width <= 0) return name;
  QTextLayout layout(name, font);
  layout.beginLayout();
  QStringList lines;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the line's length is read, as it decides where the line ends
    // and where the next one starts.
    line.setLineWidth(width);
    if (lines.size() == kNameLines - 1) {
      lines << QFontMetrics(font).elidedText(name.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << name.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

// The single tier id stands in just when the badge list is empty; a non-empty list wins and the
// tier id is not added to it. Both the ring and the chips take their ids from here, so they agree.
QStringList ProfileHero::badgeIdsOf(const auth::AppUser& user) {
  if (user.supportBadgeIds.isEmpty() && user.supportTierId && !user.supportTierId->isEmpty())
    return {*user.supportTierId};
  return user.supportBadgeIds;
}

ProfileHero::ProfileHero(ProfileHeroInputs inputs, QWidget* action, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("profileHero"));
  const auth::AppUser& user = inputs_.user;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  column->setSpacing(14);

  // The photo in its ring, the name, the line under it and the chips.
  auto* top = new QHBoxLayout;
  top->setSpacing(14);
  const QStringList badgeIds = badgeIdsOf(user);
  auto* ring = new core::BadgeRingWidget(badgeIds, new HeroAvatar(user, kAvatarSize));
  ring->setObjectName(QStringLiteral("heroBadgeRing"));
  top->addWidget(ring, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* name = new HeroName(user.displayName);
  QFont nameFont = name->font();
  nameFont.setPixelSize(kNamePixels);
  nameFont.setWeight(QFont::ExtraBold);
  name->setFont(nameFont);
  // Shows the full name until the first resize breaks it into lines.
  name->setText(user.displayName);
  core::followTextColour(name, &core::AppColors::text);
  texts->addWidget(name);
  subtitle_ =
      heroLabel(QStringLiteral("heroSubtitle"), kSubtitlePixels, QFont::Normal, &core::AppColors::textSecondary);
  subtitle_->setMinimumWidth(1);
  texts->addWidget(subtitle_);

  // Missing cents are passed on as missing and not as 0, next to the tier id, so the lookup can
  // tell the two apart.
  const std::optional<core::SupportTier> tier = core::supportTierForUser(
      user.supportTierCents ? std::optional<int>(int(*user.supportTierCents)) : std::nullopt, user.supportTierId);
  const bool dorv = badgeIds.contains(QStringLiteral("dorv"));
  const bool heart = badgeIds.contains(QStringLiteral("heart"));
  // A plain climber without tier or badge gets no chip row, which avoids an empty strip under the
  // subtitle. The condition has to cover each chip added below: a new kind needs a place here, in
  // the block and in retext().
  if (inputs_.role != core::UserRole::climber || tier || dorv || heart) {
    chipRow_ = new QWidget;
    chipRow_->setObjectName(QStringLiteral("heroChips"));
    auto* flow = new platform::ui::FlowLayout(chipRow_, 6, 6);
    flow->setContentsMargins(0, 4, 0, 0);
    if (inputs_.role == core::UserRole::admin)
      flow->addWidget(new HeroChip(QStringLiteral("shield"), std::nullopt, 0, core::AppColors::light().warning));
    if (inputs_.role == core::UserRole::organizer)
      flow->addWidget(
          new HeroChip(QStringLiteral("emoji_events"), std::nullopt, 0, QColor::fromRgba(core::kBrandBlue)));
    // The order of these calls is the order of the labels in retext(): role, "dorv", "heart", then
    // tier. Moving one here without moving it there would put the wrong word on a chip.
    if (dorv) flow->addWidget(new HeroChip({}, core::dorvSupportTier(), 16, QColor::fromRgba(kDorvChip)));
    if (heart) flow->addWidget(new HeroChip({}, core::heartSupportTier(), 16, QColor::fromRgba(kHeartChip)));
    if (tier) flow->addWidget(new HeroChip({}, *tier, 14, tier->color));
    texts->addWidget(chipRow_);
  }
  texts->addStretch(1);
  top->addLayout(texts, 1);
  column->addLayout(top);

  // A bio of nothing but spaces counts as none, so it gets no label and no gap in the column.
  if (user.bio && !user.bio->trimmed().isEmpty()) {
    bio_ = heroLabel(QStringLiteral("heroBio"), kBioPixels, QFont::Normal, &core::AppColors::text);
    bio_->setWordWrap(true);
    column->addWidget(bio_);
  }

  auto* stats = new QHBoxLayout;
  stats->setSpacing(4);
  // No send count at construction means no sends column, whereas followers and following are shown
  // with a dash until their numbers arrive.
  if (inputs_.sendCount) {
    sends_ = new internal::HeroStat(QStringLiteral("heroSends"), inputs_.sendCount, inputs_.onSendsTap);
    stats->addWidget(sends_, 1);
  }
  followers_ = new internal::HeroStat(QStringLiteral("heroFollowers"), inputs_.followerCount, inputs_.onFollowersTap);
  following_ = new internal::HeroStat(QStringLiteral("heroFollowing"), inputs_.followingCount, inputs_.onFollowingTap);
  stats->addWidget(followers_, 1);
  stats->addWidget(following_, 1);
  column->addLayout(stats);
  // The layout makes the action a child of this card, so the card deletes it along with itself.
  if (action) column->addWidget(action);

  core::onLanguageChange(this, [this] { retext(); });
  core::onThemeChange(this, [this] { update(); });
}

void ProfileHero::showEvent(QShowEvent* event) {
  // The catalogue and the rude-word setting are those of the place the card was put in.
  retext();
  QWidget::showEvent(event);
}

void ProfileHero::retext() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // The censor is asked through this widget, hence on each retext() and not once in the
  // constructor, when the card may not have its place in the window yet.
  if (bio_) bio_->setText(core::CensorContext::censor(this, inputs_.user.bio.value_or(QString()).trimmed()));
  // A subtitle from the inputs replaces the joined line completely; otherwise the month and year
  // of createdAt are formatted for the catalogue's locale.
  if (inputs_.subtitle) {
    subtitle_->setText(*inputs_.subtitle);
  } else {
    subtitle_->setText(l.profileJoined() + QLatin1Char(' ') +
                       core::formatDateInSentence(l.localeName(), QStringLiteral("yMMMM"), inputs_.user.createdAt));
  }
  if (sends_) sends_->setLabel(l.profileSends());
  followers_->setLabel(l.followers());
  following_->setLabel(l.following());
  // Emptied first, because this method runs repeatedly and would otherwise add the same labels
  // again.
  chipLabels_.clear();
  if (chipRow_) {
    // HeroChip has no Q_OBJECT, so the search matches by QWidget's meta-object and would return
    // other widgets too. Limiting it to direct children keeps the cast valid, as long as chipRow_
    // holds nothing but chips at that level.
    const QList<HeroChip*> chips = chipRow_->findChildren<HeroChip*>(QString(), Qt::FindDirectChildrenOnly);
    int i = 0;
    // Hands the next label to the next chip. For an organizer with the "heart" badge and a tier
    // there are three chips: the role takes 0, the heart label 1, and i is then 2.
    const auto next = [&](const QString& text) {
      if (i < chips.size()) chips.at(i++)->setText(text);
      chipLabels_.append(text);
    };
    if (inputs_.role == core::UserRole::admin) next(l.roleAdmin());
    if (inputs_.role == core::UserRole::organizer) next(l.roleOrganizer());
    const QStringList badgeIds = badgeIdsOf(inputs_.user);
    if (badgeIds.contains(QStringLiteral("dorv"))) next(QStringLiteral("Dorv"));
    if (badgeIds.contains(QStringLiteral("heart"))) next(l.badgeHeartLabel());
    // A chip still left after the role and badges is the tier chip, as it was added last. In the
    // example 2 < 3, so it gets the supporter label; without a tier i would equal the size and
    // nothing is added.
    if (i < chips.size()) next(l.supporterLabel());
  }
}

// Updates numbers in place. The sends figure may not have been built, so it is checked; the other
// two exist from construction on. An empty value turns a number back into the dash.
void ProfileHero::setCounts(std::optional<qint64> sends, std::optional<qint64> followers,
                            std::optional<qint64> following) {
  inputs_.sendCount = sends;
  inputs_.followerCount = followers;
  inputs_.followingCount = following;
  if (sends_) sends_->setValue(sends);
  followers_->setValue(followers);
  following_->setValue(following);
}

QStringList ProfileHero::chipLabels() const { return chipLabels_; }
QString ProfileHero::subtitleText() const { return subtitle_->text(); }

void ProfileHero::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppTheme theme = core::AppTheme::at(this);
  // The card is drawn smaller than the widget to leave room for border and shadow, with more at
  // the bottom: 300 x 200 gives a card of 298 x 196 starting at (1, 1).
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -3);
  // Shadows go first so that the opaque card covers their inner part.
  for (const platform::ui::Shadow& s : core::AppTheme::cardShadow()) platform::ui::paintShadow(p, r, kCardRadius, s);
  QLinearGradient gradient(r.topLeft(), r.bottomRight());
  const QColor brand = QColor::fromRgba(core::kBrandBlue);
  gradient.setColorAt(0, theme.dark ? QColor(0x1D, 0x24, 0x36) : QColor(0xF3, 0xF7, 0xFD));
  gradient.setColorAt(1, theme.colors.card);
  QPainterPath path;
  path.addRoundedRect(r, kCardRadius, kCardRadius);
  p.fillPath(path, gradient);
  // The same 25 % border uses the accent on dark themes and the brand blue on light ones.
  p.setPen(QPen(core::withOpacity(theme.dark ? theme.colors.accent : brand, 0.25), 1));
  p.drawPath(path);
}

// The title comes as a function of the catalogue rather than as a string, so the label can ask for
// it again when the language changes.
ProfileSectionTitle::ProfileSectionTitle(std::function<QString(const l10n::AppLocalizations&)> title, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("profileSectionTitle"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 22, 2, 10);
  QLabel* label = core::themedLabel(20, QFont::Bold, &core::AppColors::text);
  label->setObjectName(QStringLiteral("profileSectionTitleText"));
  label->setWordWrap(true);
  core::bindText(label, std::move(title));
  column->addWidget(label);
}

EditProfileButton::EditProfileButton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("editProfileButtonBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* button = new QPushButton;
  button->setObjectName(QStringLiteral("editProfileButton"));
  button->setCursor(Qt::PointingHandCursor);
  // A black placeholder; the style callback below puts the accent-coloured icon in its place.
  button->setIcon(platform::ui::Icon(QStringLiteral("edit"), 18, Qt::black).toQIcon());
  core::bindText(button, [](const l10n::AppLocalizations& l) { return l.editProfile(); });
  core::setThemedStyleSheet(button, [button](const core::AppTheme& t) {
    // A style sheet's colour does not reach an icon's pixmap, so the icon is drawn again in the
    // new accent whenever the sheet is rebuilt.
    button->setIcon(platform::ui::Icon(QStringLiteral("edit"), 18, t.colors.accent).toQIcon());
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: none; border-radius: 20px; padding: 10px 22px; "
               "font-size: 14px; font-weight: 700; }"
               "QPushButton:hover { background: %3; }")
        .arg(t.colors.accent.name(), core::withOpacity(t.colors.accent, 0.12).name(QColor::HexArgb),
             core::withOpacity(t.colors.accent, 0.18).name(QColor::HexArgb));
  });
  connect(button, &QPushButton::clicked, this, [this] {
    // The router is looked up at the click, when the button sits in its final place in the widget
    // tree; if none is found, the click does nothing.
    if (auto* router = platform::router::Router::of(this)) router->push(QStringLiteral("/profile/edit"));
  });
  row->addStretch(1);
  row->addWidget(button);
  row->addStretch(1);
}

}  // namespace dorv::profile
