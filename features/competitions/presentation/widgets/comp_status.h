// A boulder's state for one climber (not started, tried, zone, top, flash), the colours and label
// of each state, and the summary row that counts the climber's boulders in each state.
#pragma once

#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "features/competitions/domain/ranking.h"

class QLabel;

namespace dorv::competitions {

// In the order of the summary's counts.
enum class CompBoulderStatus { none, tried, zone, top, flash };
inline constexpr CompBoulderStatus kCompBoulderStatuses[] = {CompBoulderStatus::none, CompBoulderStatus::tried,
                                                             CompBoulderStatus::zone, CompBoulderStatus::top,
                                                             CompBoulderStatus::flash};

CompBoulderStatus compStatusOf(const std::optional<BoulderAttempt>& result);

// How a state looks in the theme of `context`.
struct CompBoulderStatusLook {
  static QColor fill(CompBoulderStatus status, const QWidget* context);  // badges and dots
  static QColor text(CompBoulderStatus status, const QWidget* context);  // texts and icons
  static QString label(CompBoulderStatus status, const QWidget* context);
};

class CompStatusSummary : public QWidget {
  Q_OBJECT
 public:
  using Counts = QMap<CompBoulderStatus, int>;

  explicit CompStatusSummary(Counts counts = {}, QWidget* parent = nullptr);
  void setCounts(Counts counts);

  // All five states, each counted from 0, one per boulder id by its result (none without one).
  static Counts count(const QStringList& boulderIds, const QHash<QString, BoulderAttempt>& results);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();

  Counts counts_;
  QWidget* row_ = nullptr;
};

}  // namespace dorv::competitions
