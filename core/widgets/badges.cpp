/*
 * Draws small marks and assembles the explanatory dialogs behind them. The tappable marks hand a
 * padded icon to KeyTapDetector and build their dialog at tap time, whereas the chips and pills
 * paint themselves from fixed pixel metrics that their size hints repeat. The supporter ring works
 * in two stages: a pure layout function turns badge ids into ranked, counted slots, and the widget
 * then uses those same slots both to place child badges and to paint the count bubbles. Changing a
 * metric in one of these places means changing its counterpart.
 */
#include "core/widgets/badges.h"

#include "core/router/locations.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_note.h"
#include "platform/router/router.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

// An icon view with padding around it.
QWidget* paddedIcon(const QString& name, int size, QColor colour, int padding) {
  // The padding enlarges the area around the icon: 17 px with a padding of 6 gives 29 px a side,
  // which is why the info dots use a focus ring radius of 14.
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(padding, padding, padding, padding);
  l->addWidget(new ui::IconView(ui::Icon(name, size, colour)));
  return w;
}

void showInfoDialog(QWidget* context, const QString& title, const QString& body) {
  // dialogColumn returns the column widget and hands back its layout through the pointer, so l can
  // be used only after that call.
  QBoxLayout* l = nullptr;
  QWidget* column = dialogColumn(context, &l);
  // Without a title its spacing is left out too, so the body starts at the top of the column.
  if (!title.isEmpty()) {
    l->addWidget(dialogTitle(context, title));
    l->addSpacing(12);
  }
  l->addWidget(dialogBody(context, body));
  l->addSpacing(12);
  l->addWidget(dialogTextButton(QStringLiteral("OK"), true, QStringLiteral("infoOk")), 0, Qt::AlignRight);
  showAppDialog(context, column);
}

}  // namespace

// ---- info dots ---------------------------------------------------------------------------------

InfoDot::InfoDot(const QString& body, const QString& title, QWidget* parent)
    : KeyTapDetector(paddedIcon(QStringLiteral("info_outline"), 17, AppColorsX::col(parent).textMuted, 6), {}, parent) {
  setRingRadius(14);
  setAccessibleName(title.isEmpty() ? l10nOf(parent).infoDotLabel() : title);
  // Body and title are captured by value because the constructor's references may be gone by the
  // time the dot is tapped.
  setOnTap([this, body, title] { showInfoDialog(this, title, body); });
  setCursor(Qt::PointingHandCursor);
}

InfoDotButton::InfoDotButton(std::function<void()> onTap, QWidget* parent)
    : KeyTapDetector(paddedIcon(QStringLiteral("info_outline"), 17, AppColorsX::col(parent).textMuted, 6),
                     std::move(onTap), parent) {
  setRingRadius(14);
  setAccessibleName(l10nOf(parent).infoDotLabel());
  setCursor(Qt::PointingHandCursor);
}

InfoTitle::InfoTitle(const QString& title, const QString& body, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* label = new QLabel(title);
  // Plain text keeps QLabel from interpreting a title that contains markup characters as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  // The look of the theme in force, again after every change of it.
  onThemeChange(label, [label] {
    const TextStyle s = fieldLabelStyle(label);
    label->setFont(s.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(s.colour.name(QColor::HexArgb)));
  });
  row->addWidget(label);
  row->addWidget(new InfoDot(body, title, this));
  row->addStretch(1);
}

// ---- rule badges -------------------------------------------------------------------------------

namespace {
// Shared by sizeHint() and paintEvent(), so the label is measured in the same font it is drawn
// with.
QFont ruleFont() {
  QFont f;
  f.setPixelSize(10);
  f.setWeight(QFont::DemiBold);
  return f;
}
}  // namespace

RuleBadge::RuleBadge(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent), icon_(icon), label_(label) {
  // icon_ and label_ are already set by the initialiser list, which sizeHint() relies on. The
  // label does not change afterwards, so one measurement is enough.
  setFixedSize(sizeHint());
}

QSize RuleBadge::sizeHint() const {
  const QFontMetrics fm(ruleFont());
  // Left padding 8, icon 11, gap 4, text, right padding 8: a 50 px label gives a width of 81. The
  // height takes the taller of icon and text plus 3 px above and below.
  return {8 + 11 + 4 + fm.horizontalAdvance(label_) + 8, std::max(11, fm.height()) + 6};
}

void RuleBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(path, withOpacity(QColor::fromRgba(kBrandBlue), 0.07));
  const QColor accent = AppColorsX::col(this).accent;
  ui::Icon(icon_, 11, accent).paint(p, QRectF(8, (height() - 11) / 2.0, 11, 11));
  p.setFont(ruleFont());
  p.setPen(accent);
  // The text starts at 23, which is 8 + 11 + 4, and its rectangle runs to the widget's edge. The
  // right padding thus serves as slack if the drawn text is slightly wider than measured.
  p.drawText(QRect(8 + 11 + 4, 0, width() - 23, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

RuleIconBox::RuleIconBox(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(20, 20); }

void RuleIconBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(path, withOpacity(QColor::fromRgba(kBrandBlue), 0.07));
  ui::Icon(icon_, 11, AppColorsX::col(this).accent).paint(p, QRectF(rect()));
}

// ---- private and hidden ------------------------------------------------------------------------

PrivateRouteBadge::PrivateRouteBadge(int iconSize, QWidget* parent)
    : KeyTapDetector(paddedIcon(QStringLiteral("visibility_off"), iconSize, QColor::fromRgba(0xFF9E9E9E), 4), {},
                     parent) {
  setAccessibleName(l10nOf(parent).routePrivateTitle());
  setOnTap([this] { explain(this); });
  setCursor(Qt::PointingHandCursor);
}

// Static and dependent only on the context widget, so the explanation can be opened without a
// badge. The context supplies the language, the colours and the place the dialog is shown from.
void PrivateRouteBadge::explain(QWidget* context) {
  const l10n::AppLocalizations& t = l10nOf(context);
  QBoxLayout* l = nullptr;
  QWidget* column = dialogColumn(context, &l);
  l->addWidget(new ui::IconView(ui::Icon(QStringLiteral("visibility_off"), 32, AppColorsX::col(context).accent)), 0,
               Qt::AlignHCenter);
  l->addSpacing(12);
  QLabel* title = dialogTitle(context, t.routePrivateTitle());
  title->setAlignment(Qt::AlignCenter);
  l->addWidget(title);
  l->addSpacing(8);
  QLabel* body = dialogBody(context, t.routePrivateBody());
  body->setAlignment(Qt::AlignCenter);
  l->addWidget(body);
  l->addSpacing(16);
  l->addWidget(dialogFilledButton(t.commonGotIt(), QColor::fromRgba(kBrandBlue), true, QStringLiteral("gotIt")));
  showAppDialog(context, column);
}

namespace {
QFont hiddenFont() {
  QFont f;
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  return f;
}
}  // namespace

// The call resolves to this class's own sizeHint(), which needs the parent for the language of the
// label it measures.
HiddenBadge::HiddenBadge(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

QSize HiddenBadge::sizeHint() const {
  const QFontMetrics fm(hiddenFont());
  // Same arithmetic as the rule badge but with a 12 px icon, so the text begins at 8 + 12 + 4 =
  // 24, the offset used in paintEvent().
  return {8 + 12 + 4 + fm.horizontalAdvance(l10nOf(parentWidget()).visHiddenBadge()) + 8,
          std::max(12, fm.height()) + 6};
}

void HiddenBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A corner radius of half the height turns both ends into semicircles, whatever height the font
  // gives.
  path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.fillPath(path, withOpacity(QColor::fromRgba(0xFFF59E0B), 0.16));
  const QColor amber = QColor::fromRgba(0xFFB45309);
  ui::Icon(QStringLiteral("visibility_off"), 12, amber).paint(p, QRectF(8, (height() - 12) / 2.0, 12, 12));
  p.setFont(hiddenFont());
  p.setPen(amber);
  p.drawText(QRect(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, l10nOf(this).visHiddenBadge());
}

void showVisibilityInfo(QWidget* context, bool wall) {
  const l10n::AppLocalizations& t = l10nOf(context);
  QBoxLayout* l = nullptr;
  QWidget* column = dialogColumn(context, &l);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ui::IconView(ui::Icon(QStringLiteral("visibility_off"), 22, AppColorsX::col(context).text)));
  // The stretch factor gives the title the width left beside the icon.
  titleRow->addWidget(dialogTitle(context, wall ? t.visHiddenWall() : t.visHiddenRoute()), 1);
  l->addLayout(titleRow);
  l->addSpacing(16);
  // The wall flag selects the title and the whole set of paragraphs: four for a wall, three for a
  // route. The loop below handles either length, so a paragraph can be added to one list without
  // touching the other.
  const QStringList paragraphs =
      wall ? QStringList{t.visWallDraft(), t.visWallPublish(), t.visWallHideAgain(), t.visWallDelete()}
           : QStringList{t.visRouteDraft(), t.visRoutePublish(), t.visRoutesWithWall()};
  for (const QString& text : paragraphs) {
    l->addWidget(dialogBody(context, text));
    l->addSpacing(10);
  }
  l->addWidget(dialogTextButton(t.commonGotIt(), true, QStringLiteral("gotIt")), 0, Qt::AlignRight);
  showAppDialog(context, column);
}

VisibilityInfoButton::VisibilityInfoButton(bool wall, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* b = new ui::IconButton(ui::Icon(QStringLiteral("info_outline"), 18, AppColorsX::col(parent).textMuted),
                               l10nOf(parent).commonInformation());
  b->setObjectName(QStringLiteral("visibilityInfo"));
  b->setBoxSize(32);
  // The button itself is the dialog's context, and wall is copied into the handler because the
  // class keeps no field for it.
  connect(b, &QAbstractButton::clicked, this, [this, wall] { showVisibilityInfo(this, wall); });
  l->addWidget(b);
  setFixedSize(32, 32);
}

// A tile is built for one state. Toggling the switch reports through onChanged but leaves hidden_,
// the subtitle, the icon and the tint as constructed, so a different look takes a new tile.
HideOnCreateTile::HideOnCreateTile(bool hidden, std::function<void(bool)> onChanged, bool forWall, bool forcedByWall,
                                   QWidget* parent)
    : QWidget(parent), hidden_(hidden), forced_(forcedByWall) {
  const l10n::AppLocalizations& t = l10nOf(parent);
  const bool shown = shownHidden();
  // The wall's setting wins over the route's own: with hidden false and forcedByWall true, the
  // tile reads as forced and its switch is on but disabled.
  subtitle_ = forced_ ? t.visForcedByWall() : hidden_ ? t.visOnlyYou() : t.visVisibleAll();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(0);
  auto* icon =
      new ui::IconView(ui::Icon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), 22, QColor()));
  row->addWidget(icon);
  row->addSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* title = new QLabel(forWall ? t.visHideWallAction() : t.visHideRouteAction());
  title->setTextFormat(Qt::PlainText);
  setThemedStyleSheet(title, [](const AppTheme& th) {
    return QStringLiteral("color: %1; font-weight: 700; font-size: 14px;").arg(th.colors.text.name(QColor::HexArgb));
  });
  auto* subtitle = new QLabel(subtitle_);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setObjectName(QStringLiteral("hideSubtitle"));
  subtitle->setWordWrap(true);
  setThemedStyleSheet(subtitle, [](const AppTheme& th) {
    return QStringLiteral("color: %1; font-size: 12px;").arg(th.colors.textSecondary.name(QColor::HexArgb));
  });
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  row->addWidget(new VisibilityInfoButton(forWall, this));
  switch_ = new ui::Switch;
  switch_->setObjectName(QStringLiteral("hideSwitch"));
  // The callback uses switch_, so the switch has to be created before this registration. The shown
  // value is captured once, in line with the fixed state of the tile.
  onThemeChange(this, [this, icon, shown] {
    const AppTheme& theme = AppTheme::at(this);
    icon->setIcon(icon->icon().withColour(shown ? theme.colors.accent : theme.colors.textSecondary));
    theme.applySwitchColours(switch_);
  });
  // Set before the toggled signal is connected, so giving the switch its initial position does not
  // call onChanged.
  switch_->setChecked(shown);
  switch_->setEnabled(!forced_);
  connect(switch_, &QAbstractButton::toggled, this, [this, onChanged](bool on) {
    // Disabling the switch stops the user, but setChecked() from code would still emit toggled;
    // this keeps such a change from being reported.
    if (forced_) return;
    if (onChanged) onChanged(on);
  });
  row->addWidget(switch_);
}

QString HideOnCreateTile::subtitle() const { return subtitle_; }

void HideOnCreateTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  const bool shown = shownHidden();
  const QColor tint = shown ? QColor::fromRgba(kBrandBlue) : c.textMuted;
  QPainterPath path;
  // Insetting by half a pixel keeps the 1 px outline, which is centred on the path, inside the
  // widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, withOpacity(tint, shown ? 0.08 : 0.07));
  p.setPen(QPen(withOpacity(tint, shown ? 0.3 : 0.25), 1));
  p.drawPath(path);
}

// ---- supporter badges --------------------------------------------------------------------------

SupportTierBadge::SupportTierBadge(const SupportTier& tier, double size, QWidget* parent)
    : QWidget(parent), tier_(tier), size_(size) {
  // A fractional size is rounded up so nothing is cut off: 16.5 gives a 17 px widget, while
  // painting still uses 16.5.
  const int s = int(std::ceil(size));
  setFixedSize(s, s);
  // Clicks pass through to the widget underneath, so a badge does not block a tap on what it
  // decorates.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SupportTierBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, size_, size_);
  // A tier without an image is drawn as its icon alone, with no circle or outline.
  if (tier_.asset.isEmpty()) {
    ui::Icon(tier_.icon, int(std::lround(size_)), tier_.color).paint(p, box);
    return;
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(tier_.color, 1.2));
  // The inset of 0.6 is half the pen width, so the outline stays within the box.
  p.drawEllipse(box.adjusted(0.6, 0.6, -0.6, -0.6));
  const double pad = size_ * 0.12;
  const QPixmap image(tier_.asset);
  // The padding is 12 % a side, so a 20 px badge leaves a 15.2 px square. A 40 x 20 image is
  // scaled to 15.2 x 7.6 and centred there. If the image cannot be loaded, the white circle with
  // its outline remains.
  if (!image.isNull()) {
    const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
    const QSizeF fitted = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image,
                 image.rect());
  }
}

// Counts repeated ids, drops those without a tier, sorts by price and assigns places. For the ids
// a, b, a the order is a, b and the counts are 2 and 1; an empty result makes the ring widget show
// the avatar alone.
QList<BadgeRingSlot> badgeRingLayout(const QStringList& badgeIds) {
  QStringList order;
  QHash<QString, int> counts;
  for (const QString& id : badgeIds) {
    // This test has to precede the increment, because the hash's operator[] inserts a missing id.
    if (!counts.contains(id)) order.append(id);
    ++counts[id];
  }
  QList<BadgeRingSlot> slotsOut;
  for (const QString& id : order)
    if (auto tier = supportTierById(id)) slotsOut.append({*tier, counts.value(id), 0, {}});
  // The sort is stable, so tiers with equal cents keep the order in which their ids first
  // appeared.
  std::stable_sort(slotsOut.begin(), slotsOut.end(),
                   [](const BadgeRingSlot& a, const BadgeRingSlot& b) { return a.tier.cents > b.tier.cents; });
  const int n = int(slotsOut.size());
  for (int i = 0; i < n; ++i) {
    // The places run from -150 to -30 degrees, left to right, with the highest tier on the left:
    // three badges sit at -150, -90 and -30. A single badge goes to the top, at -90, which also
    // avoids dividing by n - 1 = 0.
    const double angle = n == 1 ? -M_PI / 2 : i * (2 * M_PI / 3) / (n - 1) - 5 * M_PI / 6;
    slotsOut[i].angle = angle;
    // The badge's centre lies 52 px from (56, 56), and subtracting 10 gives its corner. At -90
    // degrees that is (46, -6), so y is negative and the widget has to add kOverhang. The radius
    // is the avatar's 42 plus the badge's 10, so the two circles just touch.
    slotsOut[i].topLeft = QPointF(56 + 52 * std::cos(angle) - 10, 56 + 52 * std::sin(angle) - 10);
  }
  return slotsOut;
}

BadgeRingWidget::BadgeRingWidget(const QStringList& badgeIds, QWidget* avatar, QWidget* parent)
    : QWidget(parent), ringSlots_(badgeRingLayout(badgeIds)) {
  // With no slots the avatar goes into a layout and the widget takes its size from it, instead of
  // the fixed square with an empty margin.
  if (ringSlots_.isEmpty()) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(avatar);
    return;
  }
  const int o = kOverhang;
  setFixedSize(112 + 2 * o, 112 + 2 * o);
  // The avatar is reparented before the badges are created, so they stack above its square where
  // the two overlap. With an overhang of 12 the widget is 136 px a side and the avatar's centre is
  // at 12 + 14 + 42 = 68.
  avatar->setParent(this);
  avatar->setGeometry(o + 14, o + 14, 84, 84);
  for (const BadgeRingSlot& s : ringSlots_) {
    auto* badge = new SupportTierBadge(s.tier, 20, this);
    badge->setObjectName(QStringLiteral("ringBadge_") + s.tier.id);
    badge->move(int(std::lround(o + s.topLeft.x())), int(std::lround(o + s.topLeft.y())));
  }
}

void BadgeRingWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int o = kOverhang;
  QFont f;
  f.setPixelSize(7);
  f.setWeight(QFont::ExtraBold);
  p.setFont(f);
  for (const BadgeRingSlot& s : ringSlots_) {
    // The bubble appears from two of the same badge upwards. At the top place it reaches y = -11,
    // or -11.75 with half its outline, which just fits the 12 px overhang.
    if (s.count <= 1) continue;
    // 5 px beyond the badge's top-right corner.
    const QRectF bubble(o + s.topLeft.x() + 20 + 5 - 13, o + s.topLeft.y() - 5, 13, 13);
    p.setBrush(s.tier.color);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(bubble);
    p.setPen(Qt::white);
    p.drawText(bubble, Qt::AlignCenter, QString::number(s.count));
  }
}

// ---- WallLink ----------------------------------------------------------------------------------

WallLink::WallLink(const QString& wallId, QWidget* child, QWidget* parent) : KeyTapDetector(child, {}, parent) {
  // Whitespace is trimmed before the test, so an id of spaces counts as blank. The early return
  // leaves the child without a tap action, a pointing cursor or a link description.
  const QString id = wallId.trimmed();
  if (id.isEmpty()) return;
  isLink_ = true;
  setCursor(Qt::PointingHandCursor);
  setAccessibleDescription(QStringLiteral("link"));
  setOnTap([this, id] {
    // The router is looked up at tap time, from the widget's place in the tree at that moment;
    // without one the tap does nothing.
    if (auto* router = platform::router::Router::of(this)) router->push(wallLocation(id));
  });
}

}  // namespace dorv::core
