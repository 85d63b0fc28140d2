/*
 * Paints the views shown while content loads or when a list is empty. The loader's animation
 * reports progress from 0 to 1; each new value is stored and repainted, and paintEvent asks
 * ClimberPose::at for the figure, so the pose depends on the progress alone. Showing the widget
 * starts a cycle, its end starts the next, and hiding stops it. The skeletons paint fixed grey
 * shapes under a masked sheen, while the empty state assembles child widgets in its constructor.
 */
#include "core/widgets/climber_loader.h"
#include "core/theme/theme_change.h"

#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animated.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/icon.h"
#include "platform/ui/ui_settings.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::core {

namespace ui = platform::ui;

// One cycle of v holds two steps: phase runs from 0 to 1 in each half and lead tells the halves
// apart. For v = 0.75, twice is 1.5, phase 0.5, lead -1 and bob 2.5, the lowest the body sinks, as
// y grows downward.
ClimberPose ClimberPose::at(double v) {
  ClimberPose pose;
  const double twice = 2 * v;
  const double phase = twice - std::floor(twice);
  pose.lead = v < 0.5 ? 1 : -1;
  pose.bob = 2.5 * std::sin(M_PI * phase);
  const double g = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(phase);
  // Holds sit 30 units apart and slide down 30 per phase, so when phase wraps to 0 each hold has
  // reached the place of the next and no jump shows. Those outside 2 to 98 are skipped.
  for (int k = -1; k <= 4; ++k) {
    const double y = 30.0 * k + 30.0 * phase;
    if (y < 2 || y > 98) continue;
    // Holds fade over 12 units at either end instead of popping in and out: at y = 90 the distance
    // to 98 is 8, so fade is 8/12 and the opacity about 0.33.
    const double fade = std::clamp(std::min(y - 2, 98 - y), 0.0, 12.0) / 12.0;
    pose.holds.append({QPointF(78, y), 0.5 * fade});
  }
  pose.hip = {52, 62 + pose.bob};
  pose.shoulder = {55, 38 + pose.bob};
  pose.head = {57, 27 + pose.bob};
  const double up = 56 - 22 * g, down = 12 + 22 * g;
  const double footUp = 104 - 24 * g, footDown = 56 + 24 * g;
  if (pose.lead == 1) {
    pose.handA = {75, up};
    pose.handB = {75, down};
    pose.footA = {70, footUp};
    pose.footB = {70, footDown};
  } else {
    pose.handA = {75, down};
    pose.handB = {75, up};
    pose.footA = {70, footDown};
    pose.footB = {70, footUp};
  }
  return pose;
}

ClimberLoader::ClimberLoader(int size, QWidget* parent, qreal, QColor color)
    : QWidget(parent), size_(size), colour_(color), animation_(new ui::Animation(this)) {
  setFixedSize(size, size);
  onLanguageChange(this, [this] { setAccessibleName(l10nOf(this).commonLoading()); });
  // Its own paint layer: each frame repaints only the loader.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(animation_, &ui::Animation::valueChanged, this, [this](double v) {
    if (v == value_) return;
    value_ = v;
    update();
  });
  connect(animation_, &ui::Animation::finished, this, [this] {
    // Repeats from the start; with animation switched off it rests instead of spinning.
    if (ui::AnimationDriver::instance().animationsEnabled() && isVisible()) restart();
  });
  connect(&ui::UiSettings::instance(), &ui::UiSettings::changed, this, [this] { syncDuration(); });
  syncDuration();
}

QColor ClimberLoader::colour() const { return colour_.isValid() ? colour_ : QColor::fromRgba(kBrandBlue); }

// Chooses the cycle length from the setting. The animation receives its length only when started,
// so a running cycle starts over, while a stopped one uses the new length at its next start.
void ClimberLoader::syncDuration() {
  const int wanted = ui::UiSettings::instance().reduceAnimations() ? kReducedCycleMs : kCycleMs;
  if (wanted == cycle_) return;
  cycle_ = wanted;
  if (animation_->isRunning()) restart();
}

void ClimberLoader::restart() {
  value_ = 0;
  animation_->start(0, 1, cycle_, QEasingCurve::Linear);
}

// A running cycle keeps its progress. With animations off nothing starts, and the figure rests in
// the pose of the last value_, which is 0 for a new loader.
void ClimberLoader::showEvent(QShowEvent*) {
  if (!animation_->isRunning() && ui::AnimationDriver::instance().animationsEnabled()) restart();
}

void ClimberLoader::hideEvent(QHideEvent*) { animation_->stop(); }

void ClimberLoader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pose is in hundredths of the side, so one scale serves points and strokes: at a size of 56
  // a unit is 0.56 px and the 5.5 limb stroke about 3 px.
  const double unit = width() / 100.0;
  p.scale(unit, unit);
  const QColor c = colour();
  const ClimberPose pose = ClimberPose::at(value_);

  p.setPen(QPen(withOpacity(c, 0.28 * c.alphaF()), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(78, 4), QPointF(78, 96));
  p.setPen(Qt::NoPen);
  for (const ClimberPose::Hold& h : pose.holds) {
    p.setBrush(withOpacity(c, h.opacity * c.alphaF()));
    p.drawEllipse(h.centre, 4, 4);
  }

  // Pulls the control point left of the middle by bend. A quadratic curve reaches half of that, so
  // a bend of 9 bows the limb by 4.5 units.
  auto limb = [&](QPointF from, QPointF to, double bend) {
    QPainterPath path(from);
    const QPointF mid = (from + to) / 2 - QPointF(bend, 0);
    path.quadTo(mid, to);
    p.drawPath(path);
  };
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  limb(pose.shoulder, pose.handA, 9);
  limb(pose.shoulder, pose.handB, 9);
  limb(pose.hip, pose.footA, 12);
  limb(pose.hip, pose.footB, 12);
  p.setPen(QPen(c, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(pose.hip, pose.shoulder);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(pose.head, 7, 7);
}

// ---- skeletons ---------------------------------------------------------------------------------

namespace {
const QColor kSkeletonBase = QColor::fromRgba(0xFFEEEEEE);
const QColor kSkeletonHighlight = QColor::fromRgba(0xFFFAFAFA);
}  // namespace

namespace {
// The sheen stays inside the rounded shape it moves over.
class RoundedSheenMask final : public QObject {
 public:
  // A child of owner, so the filter lives as long as the widget it watches.
  RoundedSheenMask(QWidget* owner, QWidget* sheen) : QObject(owner), owner_(owner), sheen_(sheen) {
    owner->installEventFilter(this);
  }
  // Rebuilds the mask whenever the owner is resized or shown. The radius must match the 20 of the
  // paint events, or the sheen spills past the corners or stops short of them. Returning false
  // lets the owner handle the event too.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
      QPainterPath path;
      path.addRoundedRect(QRectF(owner_->rect()), 20, 20);
      sheen_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    return false;
  }

 private:
  QWidget* owner_;
  QWidget* sheen_;
};

void addSheen(QWidget* owner) { new RoundedSheenMask(owner, new ui::Sheen(owner, kSkeletonHighlight)); }
}  // namespace

SkeletonBox::SkeletonBox(int height, QWidget* parent) : QWidget(parent) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  addSheen(this);
}

void SkeletonBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 20, 20);
  p.fillPath(path, kSkeletonBase);
}

SkeletonWallCard::SkeletonWallCard(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
  addSheen(this);
}

// The height adds up the photo, the two bars and the gaps to 254. paintEvent places the parts with
// the same numbers, so a change must be made in both.
QSize SkeletonWallCard::sizeHint() const { return {320, 180 + 16 + 18 + 10 + 14 + 16}; }

void SkeletonWallCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(0, 0, width(), height());
  QPainterPath cardPath;
  cardPath.addRoundedRect(card, 20, 20);
  p.fillPath(cardPath, Qt::white);
  QPainterPath photo;
  // Only the upper corners should be round: the shape is made 20 px too tall, so its lower corners
  // fall below 180, where the intersection cuts it straight.
  photo.addRoundedRect(QRectF(0, 0, width(), 180 + 20), 20, 20);
  photo = photo.intersected([&] {
    QPainterPath clip;
    clip.addRect(QRectF(0, 0, width(), 180));
    return clip;
  }());
  p.fillPath(photo, kSkeletonBase);
  QPainterPath bars;
  bars.addRoundedRect(QRectF(16, 180 + 16, 160, 18), 8, 8);
  bars.addRoundedRect(QRectF(16, 180 + 16 + 18 + 10, 100, 14), 8, 8);
  p.fillPath(bars, kSkeletonBase);
}

SkeletonWallList::SkeletonWallList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  // The count must agree with cardCount(), which returns a fixed 3. Cards, gaps and margins take 3
  // * 254 + 2 * 16 + 2 * 16 = 826 px.
  for (int i = 0; i < 3; ++i) {
    auto* card = new SkeletonWallCard;
    card->setObjectName(QStringLiteral("skeletonWallCard"));
    layout->addWidget(card);
  }
  layout->addStretch(1);
}

// Builds the view with an empty text and no button, then binds the message; the delegated
// constructor must run first because it creates message_.
DorvEmptyState::DorvEmptyState(const QString& icon, LocalText message, QWidget* parent)
    : DorvEmptyState(icon, QString(), QString(), {}, parent) {
  bindText(message_, std::move(message));
}

// ---- DorvEmptyState ----------------------------------------------------------------------------

namespace {
class TintedCircle final : public QWidget {
 public:
  explicit TintedCircle(QString icon, QWidget* parent = nullptr) : QWidget(parent), icon_(std::move(icon)) {
    setFixedSize(88, 88);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(QColor::fromRgba(kBrandBlue), 0.08));
    p.drawEllipse(rect());
    ui::Icon(icon_, 42, withOpacity(AppColorsX::col(this).accent, 0.7)).paint(p, QRectF(rect()));
  }

 private:
  QString icon_;
};
}  // namespace

DorvEmptyState::DorvEmptyState(const QString& icon, const QString& message, const QString& actionLabel,
                               std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 48, 24, 48);
  layout->setSpacing(0);
  // Centred as one group: room to spare goes above and below it, never between the circle and
  // its message.
  layout->addStretch(1);
  auto* circle = new TintedCircle(icon);
  circle->setObjectName(QStringLiteral("emptyCircle"));
  layout->addWidget(circle, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  auto* text = new QLabel(message);
  text->setTextFormat(Qt::PlainText);
  message_ = text;
  text->setObjectName(QStringLiteral("emptyMessage"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setMaximumWidth(420);
  setThemedStyleSheet(text, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 14px;").arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  // Centred by stretches, not by an alignment flag, so that the wrapped text gets its full height.
  auto* textRow = new QHBoxLayout;
  textRow->addStretch(1);
  // The weight of 100 against 1 and 1 gives the label nearly the whole row up to its maximum of
  // 420; in a 1000 px row the other 580 is split into 290 on each side.
  textRow->addWidget(text, 100);
  textRow->addStretch(1);
  layout->addLayout(textRow);
  if (!actionLabel.isEmpty() && action) {
    layout->addSpacing(14);
    auto* button = new QPushButton(actionLabel);
    button->setObjectName(QStringLiteral("emptyAction"));
    button->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(button, [](const AppTheme& t) {
      return QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                 " padding: 10px 24px; font-size: 14px; font-weight: 600; }")
          .arg(withOpacity(QColor::fromRgba(kBrandBlue), 0.14).name(QColor::HexArgb),
               t.colors.accent.name(QColor::HexArgb));
    });
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    button_ = button;
  }
  layout->addStretch(1);
}

}  // namespace dorv::core
