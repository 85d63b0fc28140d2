/*
 * Turns counts per grade into rows of label, bar and number, scaled against the largest count.
 * rowsFor does the arithmetic without touching a widget; rebuild throws the old rows away and lays
 * out new ones from its result. New counts arrive through setCounts and a changed grade scale
 * through refresh, and both rebuild only on a real difference. builtScale_ records the scale the
 * visible rows were made for, which is what refresh compares with.
 */
#include "features/ascents/presentation/widgets/grade_frequency_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/grade/grade_format.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"

namespace dorv::ascents {

namespace {

constexpr int kLabelWidth = 48;
constexpr int kCountWidth = 36;
constexpr int kRowHeight = 22;
constexpr int kTrackHeight = 10;

// The track in the border colour and the part of it the count fills.
class FrequencyBar final : public QWidget {
 public:
  explicit FrequencyBar(double fraction) : fraction_(fraction) {
    setObjectName(QStringLiteral("gradeChartBar"));
    setFixedHeight(kRowHeight);
    setMinimumWidth(40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the row: at a height of 22 the 10-pixel track starts 6 pixels down.
    const QRectF track(0, (height() - kTrackHeight) / 2.0, width(), kTrackHeight);
    const double radius = kTrackHeight / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(core::AppColorsX::col(this).border);
    p.drawRoundedRect(track, radius, radius);
    QColor fill = QColor::fromRgba(GradeFrequencyChart::kFill);
    fill.setAlphaF(0.45);
    p.setBrush(fill);
    // The fill starts at the track's left edge and is translucent, so the border colour shows
    // through. A track of 200 pixels with a fraction of 0.5 is filled for 100.
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction_, track.height())), radius, radius);
  }

 private:
  double fraction_;
};

}  // namespace

QList<GradeFrequencyChart::Row> GradeFrequencyChart::rowsFor(const QMap<QString, int>& counts, core::GradeScale scale) {
  QMap<QString, int> buckets;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.key().trimmed() == QLatin1String("?")) continue;
    // Several grades can share a bucket, so counts are added: 2 and 3 under the same label become
    // one row of 5. A new bucket starts at 0.
    buckets[core::GradeFormat::bucket(it.key(), scale)] += it.value();
  }
  QList<Row> rows;
  int max = 0;
  for (auto it = buckets.cbegin(); it != buckets.cend(); ++it) {
    // The fraction stays 0 until the loop has found the largest count.
    rows.append({it.key(), it.value(), 0});
    max = std::max(max, it.value());
  }
  // The map yields its keys in text order, where "V10" comes before "V2", so the rows are put in
  // grade order here.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return core::GradeScales::order(a.label) < core::GradeScales::order(b.label);
  });
  // With a largest count of 100, a count of 50 fills 0.5 of the track, while a count of 1 would
  // fill 0.01 and is raised to 0.02 to stay visible. If the largest count is 0 the division is
  // skipped and the minimum applies. The printed count is unaffected.
  for (Row& row : rows) row.fraction = std::clamp(max > 0 ? double(row.count) / max : 0.0, kMinFraction, 1.0);
  return rows;
}

GradeFrequencyChart::GradeFrequencyChart(QMap<QString, int> counts, QWidget* parent)
    : ConsumerWidget(parent), counts_(std::move(counts)) {
  setObjectName(QStringLiteral("gradeFrequencyChart"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  rebuild();
}

void GradeFrequencyChart::setCounts(QMap<QString, int> counts) {
  if (counts == counts_) return;
  counts_ = std::move(counts);
  rebuild();
}

void GradeFrequencyChart::refresh(platform::state::WidgetRef&) {
  // The viewer's scale is known once the chart stands in the view tree; a change of it comes here.
  if (core::GradeScaleScope::of(this) != builtScale_) rebuild();
}

void GradeFrequencyChart::rebuild() {
  builtScale_ = core::GradeScaleScope::of(this);
  while (QLayoutItem* item = column_->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the widget is released separately,
    // once control is back in the event loop.
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* l = item->layout()) {
      // A row is a nested layout whose widgets are children of the chart. Deleting the layout
      // alone would leave them on screen, so it is emptied first.
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  rows_ = rowsFor(counts_, builtScale_);
  if (rows_.isEmpty()) {
    QLabel* none = core::themedLabel(12, QFont::Normal, &core::AppColors::textMuted);
    none->setObjectName(QStringLiteral("gradeChartNoVotes"));
    core::bindText(none, [](const l10n::AppLocalizations& l) { return l.gradeChartNoVotes(); });
    column_->addWidget(none);
    return;
  }
  for (const Row& row : rows_) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    QLabel* label = core::themedLabel(13, QFont::DemiBold, &core::AppColors::text);
    label->setObjectName(QStringLiteral("gradeChartLabel"));
    label->setText(row.label);
    label->setFixedWidth(kLabelWidth);
    line->addWidget(label);
    // The bar takes the width the fixed label and count leave, so bars start and end alike in all
    // rows: a chart 300 wide leaves 300 - 48 - 36 - 2 * 10 = 196.
    line->addWidget(new FrequencyBar(row.fraction), 1);
    QLabel* count = core::themedLabel(13, QFont::Normal, &core::AppColors::textSecondary);
    count->setObjectName(QStringLiteral("gradeChartRowCount"));
    count->setText(QString::number(row.count));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setFixedWidth(kCountWidth);
    line->addWidget(count);
    column_->addLayout(line);
  }
}

}  // namespace dorv::ascents
