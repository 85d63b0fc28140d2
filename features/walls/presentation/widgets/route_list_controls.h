// The controls above a wall's route list: the sort and filter pills and the sheets in which the
// climber picks an order or a progress filter, with the labels and icons of both choice sets.
#pragma once

#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <optional>

#include "features/walls/domain/route_list_pipeline.h"
#include "platform/async/task.h"

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::walls {

QString sortModeLabel(SortMode mode, const l10n::AppLocalizations& l);
QString sortModeIcon(SortMode mode);
QString filterModeLabel(FilterMode mode, const l10n::AppLocalizations& l);
QString filterModeIcon(FilterMode mode);

// The filter sheet's answer. `grouped` is never set in this build.
struct FilterSheetAnswer {
  QSet<FilterMode> filters;
  bool grouped = false;
};
// The filter is a single choice that can be cleared: tapping the only selected mode clears it,
// any other tap selects that mode alone.
FilterSheetAnswer filterSheetChoice(const QSet<FilterMode>& selected, FilterMode tapped);

// "Sort": neutral in the default order, highlighted in the accent colour otherwise.
class SortPill final : public QPushButton {
  Q_OBJECT
 public:
  explicit SortPill(QWidget* parent = nullptr);
  void setDefaultOrder(bool isDefault);
  bool isDefaultOrder() const { return default_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool default_ = true;
};

// "Filter", with the number of chosen filters in a badge when there are any.
class FilterPill final : public QPushButton {
  Q_OBJECT
 public:
  explicit FilterPill(QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = 0;
};

// The sheets' panels (shown by the functions below); exposed for tests and the look walk.
class SortPickerSheet final : public QWidget {
  Q_OBJECT
 public:
  // Without `offerBySector` (the case in this build) the sector grouping is not offered.
  SortPickerSheet(QWidget* context, SortMode current, bool offerBySector = false);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class FilterPickerSheet final : public QWidget {
  Q_OBJECT
 public:
  FilterPickerSheet(QWidget* context, QSet<FilterMode> selected);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The chosen order, or none when the sheet was dismissed (also when the current one is tapped
// again, the answer is that mode).
platform::async::Task<std::optional<SortMode>> showSortSheet(QWidget* context, SortMode current);
platform::async::Task<std::optional<FilterSheetAnswer>> showFilterSheet(QWidget* context, QSet<FilterMode> selected);

}  // namespace dorv::walls
