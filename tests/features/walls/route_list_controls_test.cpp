// The sort and filter controls of the wall's route list: the single-choice filter, the sheets'
// rows and their answers, and the pills' states.
#include <gtest/gtest.h>

#include <QPushButton>

#include "features/walls/presentation/widgets/route_list_controls.h"
#include "platform/ui/overlay_layer.h"
#include "tests/platform/async/capture.h"

namespace dorv::walls {
namespace {

using platform::async::test::capture;

// A tap clears the filter when the tapped mode is the whole selection; otherwise the tapped mode
// replaces what was selected. With Sent and Not sent both selected, a tap on Sent leaves Sent
// alone and does not clear it.
TEST(RouteListControls, TheFilterIsOneChoiceThatCanBeCleared) {
  struct Case {
    const char* name;
    QSet<FilterMode> selected;
    FilterMode tapped;
    QSet<FilterMode> filters;
  };
  const Case cases[] = {
      {"Sent again clears it", {FilterMode::sent}, FilterMode::sent, {}},
      {"Never tried replaces Sent", {FilterMode::sent}, FilterMode::notTried, {FilterMode::notTried}},
      {"from nothing", {}, FilterMode::inProgress, {FilterMode::inProgress}},
      {"one of two selected", {FilterMode::sent, FilterMode::notSent}, FilterMode::sent, {FilterMode::sent}},
  };
  for (const Case& c : cases) {
    const FilterSheetAnswer a = filterSheetChoice(c.selected, c.tapped);
    EXPECT_EQ(a.filters, c.filters) << c.name;
    EXPECT_FALSE(a.grouped) << c.name;
  }
}

// The sheets open inside this window, which is shown and given a size first. The tests find them
// as its children.
class RouteListSheetsTest : public ::testing::Test {
 protected:
  RouteListSheetsTest() {
    window_.resize(420, 800);
    window_.show();
  }
  QWidget window_;
};

TEST_F(RouteListSheetsTest, SortSheetOffersSixOrdersAndAnswersTheTappedOne) {
  auto answer = capture(showSortSheet(&window_, SortMode::hardest));
  // The sheet is already there when showSortSheet returns its task, so the test can look for it
  // without running the event loop.
  auto* sheet = window_.findChild<SortPickerSheet*>();
  ASSERT_NE(sheet, nullptr);
  QStringList rows;
  // Collects every button in the sheet, so a button that is not a sort row would also change the
  // count.
  for (QPushButton* b : sheet->findChildren<QPushButton*>()) rows << b->objectName();
  EXPECT_EQ(rows.size(), 6);  // no grouping by sector in this build
  EXPECT_FALSE(rows.contains("sortOption0"));
  EXPECT_NE(sheet->findChild<QPushButton*>("sortOption3")->findChild<QWidget*>("optionSelected"), nullptr);
  EXPECT_EQ(sheet->findChild<QPushButton*>("sortOption1")->findChild<QWidget*>("optionSelected"), nullptr);
  sheet->findChild<QPushButton*>("sortOption3")->click();  // the current one again
  platform::async::test::processEventsUntil([&] { return answer->done; }, 2000);
  ASSERT_TRUE(answer->done);
  ASSERT_TRUE(answer->value.has_value());
  // The outer value means that the task ended without an exception, the inner one holds the
  // choice. Tapping the current order answers that order again, unlike the filter, where it
  // clears.
  EXPECT_EQ(*answer->value, std::optional<SortMode>(SortMode::hardest));

  // Dismissed: no answer.
  auto dismissed = capture(showSortSheet(&window_, SortMode::newest));
  // The first sheet may still be a child of the window, so the last one found is taken.
  const QList<SortPickerSheet*> sheets = window_.findChildren<SortPickerSheet*>();
  ASSERT_FALSE(sheets.isEmpty());
  auto* layer = platform::ui::OverlayLayer::enclosing(sheets.last());
  ASSERT_NE(layer, nullptr);
  // Closing the layer around the sheet ends the task without a row having been tapped.
  layer->close();
  platform::async::test::processEventsUntil([&] { return dismissed->done; }, 2000);
  ASSERT_TRUE(dismissed->done);
  ASSERT_TRUE(dismissed->value.has_value());
  EXPECT_FALSE(dismissed->value->has_value());
}

TEST_F(RouteListSheetsTest, FilterSheetMarksTheSelectionAndAnswersTheChoice) {
  auto answer = capture(showFilterSheet(&window_, {FilterMode::sent}));
  auto* sheet = window_.findChild<FilterPickerSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChildren<QPushButton*>().size(), 4);
  EXPECT_NE(sheet->findChild<QPushButton*>("filterOption3")->findChild<QWidget*>("optionSelected"), nullptr);
  sheet->findChild<QPushButton*>("filterOption3")->click();
  platform::async::test::processEventsUntil([&] { return answer->done; }, 2000);
  ASSERT_TRUE(answer->done && answer->value.has_value());
  ASSERT_TRUE(answer->value->has_value());
  // An empty set inside a present answer means "filter cleared". It must stay distinct from a
  // missing answer, which in the sort sheet means that it was dismissed.
  EXPECT_TRUE((*answer->value)->filters.isEmpty());
}

TEST(RouteListControls, PillsShowTheirState) {
  SortPill sort;
  EXPECT_TRUE(sort.isDefaultOrder());
  sort.setDefaultOrder(false);
  EXPECT_FALSE(sort.isDefaultOrder());
  FilterPill filter;
  filter.setCount(1);
  EXPECT_EQ(filter.count(), 1);
  EXPECT_TRUE(filter.accessibleName().contains("1"));
  filter.resize(160, 40);
  // Grabbing renders the widget into a pixmap, so the painting code runs with a count set; the
  // picture itself is not compared.
  EXPECT_FALSE(filter.grab().isNull());
}

}  // namespace
}  // namespace dorv::walls
