// The profile's two charts: how many sends the climber has at each difficulty level (columns from
// level 0 to the highest, labelled in the chosen grade scale), and a radar of the tags of their
// sent routes. Another climber's profile draws the same columns.
//
//   column->addWidget(new DifficultyBarChart({{3, 2}, {6, 1}}));
//   column->addWidget(new TagRadarChart(uid));
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

#include "features/profile/presentation/profile_providers.h"
#include "platform/state/consumer_widget.h"

namespace dorv::profile {

// The columns themselves: 150 px high, one per level from 0 to the highest key.
class DifficultyColumns final : public QWidget {
  Q_OBJECT
 public:
  explicit DifficultyColumns(QList<std::pair<int, int>> histogram, QWidget* parent = nullptr);
  // The bar height of every level from 0 to the highest (a 2 px stub where there is no send).
  static QList<double> barHeights(const QList<std::pair<int, int>>& histogram);
  const QList<std::pair<int, int>>& histogram() const { return histogram_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<std::pair<int, int>> histogram_;
};

// The card "Difficulty statistics" with the grade-scale toggle and the columns; empty for an
// empty histogram.
class DifficultyBarChart final : public QWidget {
  Q_OBJECT
 public:
  explicit DifficultyBarChart(QList<std::pair<int, int>> histogram, QWidget* parent = nullptr);
};

// Paints the radar of tag counts; a new result (a list that shares no data with the last) or a new
// label colour repaints it, a rebuild with the same result does not.
class RadarPainter final : public QWidget {
  Q_OBJECT
 public:
  explicit RadarPainter(QWidget* parent = nullptr);
  void set(TagCounts counts, QColor labelColour);
  static bool shouldRepaint(const TagCounts& before, const QColor& beforeColour, const TagCounts& after,
                            const QColor& afterColour);
  int paintCount() const { return paints_; }
  const TagCounts& counts() const { return counts_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TagCounts counts_;
  QColor labelColour_;
  int paints_ = 0;
};

// The card "Profile by tags": chips for one or two tags, else the radar (or the empty hint).
class TagRadarChart final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit TagRadarChart(std::optional<QString> uid, QWidget* parent = nullptr);
  RadarPainter* radar() const { return radar_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  std::optional<QString> uid_;
  TagCounts counts_;
  bool built_ = false;
  int shape_ = -1;  // 0 empty, 1 chips, 2 radar
  QWidget* body_ = nullptr;
  RadarPainter* radar_ = nullptr;
};

}  // namespace dorv::profile
