/*
 * Turns a climber's stored results into one of five states per boulder and shows how many boulders
 * are in each. The totals come from a static count over the boulder ids and reach the screen when
 * the summary rebuilds its row of small counters. Colours are looked up at paint time, so a theme
 * change needs only a repaint, while new counts or another language replace the whole row.
 */
#include "features/competitions/presentation/widgets/comp_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/badges.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/ui/flow_layout.h"

namespace dorv::competitions {

namespace {

constexpr double kSummaryRadius = 16;
constexpr int kDot = 10;

// One state's count: the dot, the number and the label.
class StatusCount final : public QWidget {
 public:
  StatusCount(CompBoulderStatus status, int count, QWidget* parent) : QWidget(parent), status_(status) {
    setObjectName(QStringLiteral("compStatusCount_%1").arg(int(status)));
    auto* row = new QHBoxLayout(this);
    // The left margin keeps 16 px free, the 10 px dot and a 6 px gap, because paintEvent draws the
    // dot itself and the layout knows nothing of it.
    row->setContentsMargins(kDot + 6, 0, 0, 0);
    row->setSpacing(4);
    number_ = new QLabel(QString::number(count), this);
    number_->setObjectName(QStringLiteral("compStatusNumber"));
    QFont bold = number_->font();
    bold.setPixelSize(14);
    bold.setWeight(QFont::Bold);
    number_->setFont(bold);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("compStatusLabel"));
    label_->setTextFormat(Qt::PlainText);
    QFont small = label_->font();
    small.setPixelSize(12);
    label_->setFont(small);
    row->addWidget(number_);
    row->addWidget(label_);
    core::followTextColour(number_, &core::AppColors::text);
    core::followTextColour(label_, &core::AppColors::textSecondary);
    core::onLanguageChange(this, [this] { label_->setText(CompBoulderStatusLook::label(status_, this)); });
    core::onThemeChange(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5 px outline is centred on the ellipse's edge, so the left side is inset by half of
    // it: across, the ink runs from 0 to 10, exactly kDot.
    const QRectF dot(0.75, (height() - kDot) / 2.0, kDot - 1.5, kDot - 1.5);
    p.setPen(QPen(CompBoulderStatusLook::text(status_, this), 1.5));
    // A boulder not started gets a hollow ring, so it differs from the others by shape and not by
    // colour alone.
    p.setBrush(status_ == CompBoulderStatus::none ? QColor(Qt::transparent)
                                                  : CompBoulderStatusLook::fill(status_, this));
    p.drawEllipse(dot);
  }

 private:
  CompBoulderStatus status_;
  QLabel* number_;
  QLabel* label_;
};

}  // namespace

// The best achievement decides, so the order of the tests matters: a top outranks a zone, and a
// zone outranks failed tries. One top with two failed attempts is a top, one top with none is a
// flash. A result whose counters are all zero gives none, as a missing result does.
CompBoulderStatus compStatusOf(const std::optional<BoulderAttempt>& result) {
  if (!result) return CompBoulderStatus::none;
  if (result->tops > 0) return result->failedAttempts == 0 ? CompBoulderStatus::flash : CompBoulderStatus::top;
  if (result->zoneAttempts > 0) return CompBoulderStatus::zone;
  if (result->failedAttempts > 0) return CompBoulderStatus::tried;
  return CompBoulderStatus::none;
}

QColor CompBoulderStatusLook::fill(CompBoulderStatus status, const QWidget* context) {
  switch (status) {
    case CompBoulderStatus::none:
      return core::AppColorsX::col(context).textMuted;
    case CompBoulderStatus::tried:
      return QColor::fromRgba(kCompBlue);
    case CompBoulderStatus::zone:
      return QColor::fromRgba(kCompZoneFill);
    case CompBoulderStatus::top:
      return QColor::fromRgba(kCompDeepGreen);
    case CompBoulderStatus::flash:
      return QColor::fromRgba(kCompFlashFill);
  }
  return core::AppColorsX::col(context).textMuted;
}

QColor CompBoulderStatusLook::text(CompBoulderStatus status, const QWidget* context) {
  const core::AppColors c = core::AppColorsX::col(context);
  switch (status) {
    case CompBoulderStatus::none:
      return c.textMuted;
    case CompBoulderStatus::tried:
      return c.accent;
    case CompBoulderStatus::zone:
      return QColor::fromRgba(core::AppColorsX::isDark(context) ? kCompZoneTextDark : kCompZoneFill);
    case CompBoulderStatus::top:
      return c.success;
    case CompBoulderStatus::flash:
      return c.warning;
  }
  return c.textMuted;
}

QString CompBoulderStatusLook::label(CompBoulderStatus status, const QWidget* context) {
  const l10n::AppLocalizations& t = core::l10nOf(context);
  switch (status) {
    case CompBoulderStatus::none:
      return t.compStatNone();
    case CompBoulderStatus::tried:
      return t.compStatTried();
    case CompBoulderStatus::zone:
      return t.compStatusZone();
    case CompBoulderStatus::top:
      return t.compStatTop();
    case CompBoulderStatus::flash:
      return t.ascentFlash();
  }
  return t.compStatNone();
}

CompStatusSummary::Counts CompStatusSummary::count(const QStringList& boulderIds,
                                                   const QHash<QString, BoulderAttempt>& results) {
  Counts counts;
  // Each state gets its key first, so a caller finds a 0 instead of a missing entry.
  for (CompBoulderStatus s : kCompBoulderStatuses) counts.insert(s, 0);
  for (const QString& id : boulderIds) {
    // Results of boulders outside the list are not looked up, and an id listed twice counts twice,
    // so the counts add up to the length of the list. With ids a, b and c and a flash on a alone,
    // the outcome is flash 1 and none 2.
    const auto it = results.constFind(id);
    ++counts[compStatusOf(it == results.constEnd() ? std::nullopt : std::optional<BoulderAttempt>(*it))];
  }
  return counts;
}

CompStatusSummary::CompStatusSummary(Counts counts, QWidget* parent) : QWidget(parent), counts_(std::move(counts)) {
  setObjectName(QStringLiteral("compStatusSummary"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(12, 10, 4, 10);
  outer->setSpacing(4);
  row_ = new QWidget(this);
  outer->addWidget(row_, 1);
  core::onLanguageChange(this, [this] { rebuild(); });
  core::onThemeChange(this, [this] { update(); });
}

void CompStatusSummary::setCounts(Counts counts) {
  counts_ = std::move(counts);
  rebuild();
}

// Builds the new row completely before it takes the old one's slot; row_ changes last because both
// the swap and the retirement need the old pointer. The cast relies on the constructor having
// installed a QHBoxLayout.
void CompStatusSummary::rebuild() {
  auto* outer = static_cast<QHBoxLayout*>(layout());
  QWidget* next = new QWidget(this);
  auto* flow = new platform::ui::FlowLayout(next, 12, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (CompBoulderStatus s : kCompBoulderStatuses) flow->addWidget(new StatusCount(s, counts_.value(s, 0), next));
  const l10n::AppLocalizations& t = core::l10nOf(this);
  auto* info = new core::InfoDot(t.compStatusInfo(), t.compStatusInfoTitle(), next);
  info->setObjectName(QStringLiteral("compStatusInfo"));
  flow->addWidget(info);
  outer->replaceWidget(row_, next);
  core::retireWidget(row_);
  row_ = next;
}

void CompStatusSummary::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const core::AppColors c = core::AppColorsX::col(this);
  QPainterPath path;
  // Half a pixel inward puts the 1 px border on pixel centres, so that it stays sharp and is not
  // cut off at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSummaryRadius, kSummaryRadius);
  p.fillPath(path, c.card);
  p.setPen(QPen(c.border, 1));
  p.drawPath(path);
}

}  // namespace dorv::competitions
