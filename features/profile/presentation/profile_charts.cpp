/*
 * Draws the profile's two statistics: climbs per grade level as columns, and tag counts as a
 * radar, chips or a hint. DifficultyBarChart gets its histogram once and wraps DifficultyColumns
 * in a card, which looks up scale and colours at each paint. TagRadarChart follows a provider:
 * refresh stores the counts and calls rebuild when they changed, and rebuild chooses the shape.
 * While the radar remains the right shape, it is fed through RadarPainter::set instead of being
 * built again. Changes are detected by whether two containers share their data, not by comparing
 * elements.
 */
#include "features/profile/presentation/profile_charts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/grade/grade_format.h"
#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/grade_scale_toggle.h"
#include "platform/ui/charts.h"
#include "platform/ui/flow_layout.h"

namespace dorv::profile {

namespace {

// The context serves only to look up the theme's text colour. The label has no parent until a
// layout takes it, so the caller must add it to one.
QLabel* title(const QString& text, QWidget* context) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(16);
  f.setWeight(QFont::ExtraBold);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColorsX::col(context).text.name()));
  return l;
}

QLabel* hint(const QString& text, int weight, const QColor& colour, const QString& name) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPixelSize(13);
  // The weight is a number on Qt's 100 to 900 scale; the callers pass 400 and 600.
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  return l;
}

}  // namespace

DifficultyColumns::DifficultyColumns(QList<std::pair<int, int>> histogram, QWidget* parent)
    : QWidget(parent), histogram_(std::move(histogram)) {
  setObjectName(QStringLiteral("difficultyBars"));
  setFixedHeight(150);
  setMinimumWidth(0);
}

// Gives one height for each level from 0 to the highest in the histogram, so the index in the
// result is the level. Levels the histogram lacks count as 0: {(1, 2), (3, 5)} is read as the
// counts 0, 2, 0, 5 and yields four heights scaled against 5.
QList<double> DifficultyColumns::barHeights(const QList<std::pair<int, int>>& histogram) {
  QList<double> heights;
  if (histogram.isEmpty()) return heights;
  int top = 0, maxCount = 0;
  for (const auto& [level, count] : histogram) {
    top = std::max(top, level);
    maxCount = std::max(maxCount, count);
  }
  const platform::ui::ColumnChartMetrics metrics;
  for (int level = 0; level <= top; ++level) {
    int count = 0;
    for (const auto& e : histogram)
      if (e.first == level) count = e.second;
    heights.append(platform::ui::columnBarHeight(count, maxCount, metrics));
  }
  return heights;
}

void DifficultyColumns::paintEvent(QPaintEvent*) {
  if (histogram_.isEmpty()) return;
  const core::AppColors colors = core::AppColorsX::col(this);
  const core::GradeScale scale = core::GradeScaleScope::of(this);
  const QList<double> heights = barHeights(histogram_);
  // The metrics must equal those used in barHeights, here the defaults in both places, or the bars
  // would not fit the slots laid out for them.
  const QList<platform::ui::ColumnSlot> cells =
      platform::ui::columnChartLayout(QRectF(rect()), heights, platform::ui::ColumnChartMetrics{});
  QList<platform::ui::ChartColumn> columns;
  // Adds one column per height, so columns and cells line up by index. The count is looked up the
  // same way as in barHeights, which keeps number and bar height in agreement.
  for (int level = 0; level < heights.size(); ++level) {
    int count = 0;
    for (const auto& e : histogram_)
      if (e.first == level) count = e.second;
    platform::ui::ChartColumn column;
    // An empty level still gets its caption, in a muted normal weight, and a faint stub colour,
    // but no number; the grade axis therefore has no gaps.
    column.value = count > 0 ? QString::number(count) : QString();
    column.caption = core::GradeFormat::levelShort(level, scale);
    QColor stub = colors.border;
    stub.setAlphaF(0.6);
    column.bar = count > 0 ? QColor::fromRgba(core::kBrandBlue) : stub;
    column.captionColour = count > 0 ? colors.textSecondary : colors.textMuted;
    column.captionFont = font();
    column.captionFont.setPixelSize(7);
    column.captionFont.setWeight(count > 0 ? QFont::Bold : QFont::Normal);
    columns.append(column);
  }
  platform::ui::ColumnChartStyle style;
  style.valueColour = colors.accent;
  style.valueFont = font();
  style.valueFont.setPixelSize(8);
  style.valueFont.setWeight(QFont::Bold);
  QPainter p(this);
  platform::ui::paintColumnChart(p, cells, columns, style);
}

DifficultyBarChart::DifficultyBarChart(QList<std::pair<int, int>> histogram, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("difficultyBarChart"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  if (histogram.isEmpty()) {
    // With nothing to count, no child is made. Qt keeps an explicitly hidden child hidden when its
    // parent is shown, so the empty chart takes no room in the parent's layout.
    hide();
    return;
  }
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(title(core::l10nOf(this).difficulty_statistics(), this), 1);
  head->addWidget(new core::GradeScaleToggle(true));
  column->addLayout(head);
  column->addSpacing(20);
  // The histogram is moved away here, so the check for an empty one has to come before.
  column->addWidget(new DifficultyColumns(std::move(histogram)));
  auto* card = new core::DorvCard(inner);
  card->setPadding(QMargins(16, 20, 16, 16));
  root->addWidget(card);
}

RadarPainter::RadarPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tagRadar"));
  setFixedHeight(220);
}

bool RadarPainter::shouldRepaint(const TagCounts& before, const QColor& beforeColour, const TagCounts& after,
                                 const QColor& afterColour) {
  // A copy of the same container counts as unchanged. Equal counts in a separately built container
  // count as changed, which costs one needless repaint but never misses a change.
  return !before.isSharedWith(after) || beforeColour != afterColour;
}

void RadarPainter::set(TagCounts counts, QColor labelColour) {
  // Compared before the assignments below, which overwrite the old counts and colour.
  const bool repaint = shouldRepaint(counts_, labelColour_, counts, labelColour);
  counts_ = std::move(counts);
  labelColour_ = labelColour;
  if (repaint) update();
}

void RadarPainter::paintEvent(QPaintEvent*) {
  ++paints_;
  QList<int> values;
  QStringList labels;
  // Labels and values are filled in one pass, so that index i means the same tag in both.
  for (const auto& [tag, count] : counts_) {
    labels << tag;
    values << count;
  }
  const platform::ui::RadarGeometry geometry = platform::ui::radarLayout(QSizeF(size()), values);
  platform::ui::RadarStyle style;
  style.grid = QColor(128, 128, 128, 51);
  style.stroke = QColor::fromRgba(core::kBrandBlue);
  style.fill = style.stroke;
  // The fill is a copy of the stroke colour, so lowering its alpha leaves the outline opaque.
  style.fill.setAlphaF(0.2);
  style.label = labelColour_;
  style.labelFont = font();
  style.labelFont.setPixelSize(10);
  QPainter p(this);
  platform::ui::paintRadar(p, geometry, labels, style);
}

TagRadarChart::TagRadarChart(std::optional<QString> uid, QWidget* parent)
    : ConsumerWidget(parent), uid_(std::move(uid)) {
  setObjectName(QStringLiteral("tagRadarChart"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  core::onLanguageOrThemeChange(this, [this] {
    // An impossible shape keeps rebuild from taking its in-place path, which would leave the old
    // title language and card standing. Before the first refresh there is nothing to rebuild.
    shape_ = -1;
    if (built_) rebuild();
  });
}

void TagRadarChart::refresh(platform::state::WidgetRef& ref) {
  TagCounts counts;
  // Without a user id, or while the provider has no value, the counts stay empty and the chart
  // shows its hint.
  if (uid_ && !uid_->isEmpty())
    if (const TagCounts* value = ref.watch(sentRouteTagsProvider(*uid_)).valueOrNull()) counts = *value;
  // Has to be worked out before counts_ is overwritten. built_ makes sure the first refresh builds
  // something even when the counts are empty.
  const bool same = built_ && counts.isSharedWith(counts_);
  counts_ = counts;
  built_ = true;
  if (!same || shape_ < 0) rebuild();
}

void TagRadarChart::rebuild() {
  bool anyAbove = false;
  for (const auto& e : counts_) anyAbove = anyAbove || e.second > 0;
  // One or two tags give chips (1), whatever their counts, since a radar needs three axes to
  // enclose an area. Otherwise a single count above 0 is enough for the radar (2), and no tags or
  // all zeros give the hint (0). So counts of 5 and 0 give chips, 0, 0 and 1 the radar, and four
  // zeros the hint.
  const int shape = counts_.size() == 1 || counts_.size() == 2 ? 1 : (anyAbove ? 2 : 0);
  const core::AppColors colors = core::AppColorsX::col(this);
  // A radar already on screen only takes the new counts and colour; the other shapes are built
  // anew on every call.
  if (shape == 2 && shape_ == 2 && radar_) {
    radar_->set(counts_, colors.textSecondary);
    return;
  }
  shape_ = shape;
  // The painter is a child of the body about to be deleted, so the pointer is cleared first and
  // set again only in the radar branch.
  radar_ = nullptr;
  if (body_) body_->deleteLater();
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(title(l.profileTagsChart(), this));
  if (shape == 1) {
    auto* wrap = new QWidget;
    auto* flow = new platform::ui::FlowLayout(wrap, 6, 6);
    flow->setContentsMargins(0, 4, 0, 0);
    QColor tint = QColor::fromRgba(core::kBrandBlue);
    tint.setAlphaF(0.12);
    for (const auto& [tag, count] : counts_) {
      auto* chip =
          new QLabel(core::CensorContext::censor(this, tag) + QStringLiteral(" \u00B7 ") + QString::number(count));
      chip->setObjectName(QStringLiteral("tagChip"));
      chip->setTextFormat(Qt::PlainText);
      chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 4px 10px;"
                                         " font-size: 12px; font-weight: 600;")
                              .arg(tint.name(QColor::HexArgb), colors.text.name()));
      flow->addWidget(chip);
    }
    column->addWidget(wrap);
    column->addWidget(hint(l.profileTagsFewHint(), 400, colors.textMuted, QStringLiteral("tagsFewHint")));
  } else {
    auto* area = new QWidget;
    // The same height as RadarPainter's fixed 220, so the card does not jump when it changes
    // between hint and radar.
    area->setFixedHeight(220);
    auto* al = new QVBoxLayout(area);
    al->setContentsMargins(0, 0, 0, 0);
    if (shape == 2) {
      radar_ = new RadarPainter;
      radar_->set(counts_, colors.textSecondary);
      al->addWidget(radar_);
    } else {
      QLabel* empty = hint(l.profileTagsEmptyHint(), 600, colors.textMuted, QStringLiteral("tagsEmptyHint"));
      empty->setAlignment(Qt::AlignCenter);
      al->addWidget(empty);
    }
    column->addWidget(area);
  }
  auto* card = new core::DorvCard(inner);
  card->setPadding(QMargins(16, 16, 16, 16));
  body_ = card;
  layout()->addWidget(card);
}

}  // namespace dorv::profile
