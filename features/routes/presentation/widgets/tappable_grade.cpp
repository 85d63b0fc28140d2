/*
 * Decides once, in the constructor, whether the grade badge is plain or a tap target, and whether
 * it carries an edit badge. The grade, the ids and the time are not changed afterwards, so a new
 * grade needs a new widget. A tap starts the grade dialogue with the values stored here.
 */
#include "features/routes/presentation/widgets/tappable_grade.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/constants/grade_scales.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "features/routes/presentation/widgets/set_grade_sheet.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"

namespace dorv::routes {

namespace {

// Room at the top and the right for the edit badge, which sits half over the child's corner.
constexpr int kBadgeOverhang = TappableGrade::kBadgeSize / 2 - 2;

// The small round edit badge: the brand blue with a white ring and a white pen.
class EditBadge final : public QWidget {
 public:
  explicit EditBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gradeEditBadge"));
    setFixedSize(TappableGrade::kBadgeSize, TappableGrade::kBadgeSize);
    // The badge lies over the tap target, so clicks on it have to pass through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new core::MaterialIcon(QStringLiteral("edit"), 11, Qt::white), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor::fromRgba(core::kBrandBlue));
    // The inset is half the pen's width of 1.5, so the ring's outer edge falls on the widget's
    // edge and is not cut off.
    p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
  }
};

}  // namespace

bool gradeWindowOpen(const std::optional<QDateTime>& setAt, std::optional<QDateTime> now) {
  if (!setAt) return false;
  const QDateTime at = now ? *now : platform::async::defaultScheduler().now();
  // At exactly 72 hours, 259,200,000 ms, the window is closed; one millisecond earlier it is open.
  // A time in the future gives a negative difference and passes.
  return setAt->msecsTo(at) < kGradeWindowMs;
}

TappableGrade::TappableGrade(QString grade, QString wallId, QString routeId, QWidget* child,
                             std::optional<QDateTime> gradeSetAt, QWidget* parent)
    : QWidget(parent),
      grade_(std::move(grade)),
      wallId_(std::move(wallId)),
      routeId_(std::move(routeId)),
      gradeSetAt_(std::move(gradeSetAt)) {
  setObjectName(QStringLiteral("tappableGrade"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const bool unknown = core::GradeScales::isUnknown(grade_);
  windowOpen_ = !unknown && gradeWindowOpen(gradeSetAt_);
  // Without a route id there is nothing to write to, so even an unknown grade stays plain; so does
  // a known grade whose window has closed.
  if (routeId_.isEmpty() || (!unknown && !windowOpen_)) {
    column->addWidget(child);
    return;
  }
  auto* tap = new core::KeyTapDetector(child, [this] { activate(); });
  tap->setObjectName(QStringLiteral("gradeTapTarget"));
  tap->setCursor(Qt::PointingHandCursor);
  tap->setRingRadius(12);
  core::onLanguageChange(tap, [tap] { tap->setToolTip(core::l10nOf(tap).gradeSetTooltip()); });
  tap_ = tap;
  if (windowOpen_) {
    // The margin of 18 / 2 - 2 = 7 pixels at the top and the right lets the 18 pixel badge stick
    // out by 7 and cover 11 of the child's corner.
    column->setContentsMargins(0, kBadgeOverhang, kBadgeOverhang, 0);
    badge_ = new EditBadge(this);
  }
  column->addWidget(tap);
  // The tap target became a child after the badge and would otherwise be stacked above it.
  if (badge_) badge_->raise();
}

void TappableGrade::activate() {
  if (!tap_) return;
  // Detached, as nobody waits for the dialogue; it follows this widget's lifetime itself.
  platform::async::detach(showSetGradeSheet(this, windowOpen_, grade_, gradeSetAt_, routeId_, wallId_));
}

void TappableGrade::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The badge is in no layout, so it is moved to the top-right corner by hand at each resize.
  if (badge_) badge_->move(width() - kBadgeSize, 0);
}

}  // namespace dorv::routes
