// A horizontal bar chart of how many routes fall on each grade, in the viewer's grade scale:
// grades given in the other scale are counted under their equivalent, so that one chart never
// mixes scales, and the unknown grade is left out.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "core/constants/grade_scales.h"
#include "core/theme/app_colors.h"
#include "platform/state/consumer_widget.h"

class QVBoxLayout;

namespace dorv::ascents {

class GradeFrequencyChart final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kFill = core::kBrandBlue;  // at 45 % opacity
  static constexpr double kMinFraction = 0.02;

  struct Row {
    QString label;
    int count = 0;
    double fraction = 0;  // of the track the bar fills
    bool operator==(const Row&) const = default;
  };
  // One row per grade of the scale, lowest first; none when the counts hold only "?".
  static QList<Row> rowsFor(const QMap<QString, int>& counts, core::GradeScale scale);

  explicit GradeFrequencyChart(QMap<QString, int> counts, QWidget* parent = nullptr);
  void setCounts(QMap<QString, int> counts);
  const QList<Row>& rows() const { return rows_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void rebuild();
  QMap<QString, int> counts_;
  QList<Row> rows_;
  bool built_ = false;
  core::GradeScale builtScale_ = core::GradeScale::font;
  QVBoxLayout* column_;
};

}  // namespace dorv::ascents
