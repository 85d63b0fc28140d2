// The reorderable list driven as a user drives it: drags by the handle (and off it), the drop
// report, the gap that follows the pointer, scrolling by itself near an edge, and keyboard moves.
#include "platform/ui/animation_driver.h"
#include "platform/ui/reorderable_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

// Used both as the fixed height of a row and as the list's estimate, so row i starts at i * 40
// while the list is unscrolled and the tests can compute their points.
constexpr int kRow = 40;

// A row: a grip on the left (the handle), its text beside it.
QWidget* row(int index) {
  auto* w = new QWidget;
  w->setFixedHeight(kRow);
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* grip = new QLabel(QStringLiteral("="));
  grip->setObjectName(QStringLiteral("grip"));
  grip->setFixedWidth(32);
  ReorderableList::markHandle(grip);
  layout->addWidget(grip);
  layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(index)), 1);
  // The name tells which built row stands at a position, which is how the tests see rows move
  // aside.
  w->setObjectName(QStringLiteral("row%1").arg(index));
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  // Row 0 alone is red, so a pixel of the grabbed picture shows where it went. The palette's
  // window colour is painted only because auto-fill is on.
  palette.setColor(QPalette::Window, index == 0 ? QColor(200, 40, 40) : QColor(240, 240, 240));
  w->setPalette(palette);
  return w;
}

class ReorderableListTest : public ::testing::Test {
 protected:
  ReorderableListTest() {
    auto owned = std::make_unique<ManualFrameClock>();
    // Taken before the pointer is moved away: the driver owns the clock, and the fixture keeps a
    // plain pointer to advance it.
    clock_ = owned.get();
    AnimationDriver::instance().setClock(std::move(owned));
    list_.setEstimatedItemExtent(kRow);
    list_.setBuilder([](int i) { return row(i); });
    list_.setItemCount(30);
    // 200 px show five of the 30 rows, which are 1200 px tall together, so the list has far to
    // scroll.
    list_.resize(300, 200);
    list_.show();
    settle();
  }
  // The driver outlives the test, so the manual clock is taken out again. This body runs before
  // list_ is destroyed.
  ~ReorderableListTest() override { AnimationDriver::instance().setClock(nullptr); }

  // processEvents() does not by itself deliver deferred deletions posted at this level, so they
  // are sent explicitly. Several rounds are run because handling one event can post the next.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  // Gives null when the list has no widget for that index, for instance a row scrolled far out of
  // view.
  QWidget* grip(int index) {
    QWidget* r = list_.itemWidget(index);
    return r ? r->findChild<QWidget*>(QStringLiteral("grip")) : nullptr;
  }
  // A move or release at a point of the list, with the left button held until the release.
  void send(QEvent::Type type, QPoint at) {
    const bool release = type == QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(at), QPointF(list_.mapToGlobal(at)), release ? Qt::LeftButton : Qt::NoButton,
                  release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&list_, &e);
    settle();
  }

  ManualFrameClock* clock_ = nullptr;
  ReorderableList list_;
};

TEST_F(ReorderableListTest, DroppingRowZeroAfterRowTwoReportsZeroAndThree) {
  QSignalSpy moves(&list_, &ReorderableList::reordered);
  ASSERT_TRUE(grip(0));
  QTest::mousePress(grip(0), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_TRUE(list_.isReordering());
  EXPECT_TRUE(list_.findChild<QLabel*>(QStringLiteral("reorderLifted"))) << "the row is lifted";
  // The lifted row's middle between the middles of rows 2 and 3 (as they stand without it).
  for (int y = 10; y <= 75; y += 13) send(QEvent::MouseMove, QPoint(10, y));
  EXPECT_EQ(list_.dropPosition(), 2);
  EXPECT_EQ(list_.itemWidget(2)->objectName(), QStringLiteral("reorderGap")) << "the others moved aside";
  EXPECT_EQ(list_.itemWidget(0)->objectName(), QStringLiteral("row1"));
  send(QEvent::MouseButtonRelease, QPoint(10, 75));
  ASSERT_EQ(moves.count(), 1);
  EXPECT_EQ(moves.at(0).at(0).toInt(), 0);
  // The target counts places with the dragged row still in the list: gap 2 without it is place 3
  // with it, as the row came from above.
  EXPECT_EQ(moves.at(0).at(1).toInt(), 3);
  EXPECT_FALSE(list_.isReordering());
  EXPECT_EQ(list_.itemWidget(0)->objectName(), QStringLiteral("row0")) << "the owner reorders its data";

  // Dropping a row back where it was reports nothing; dragging up reports the place itself.
  QTest::mousePress(grip(3), Qt::LeftButton, {}, QPoint(5, 5));
  // Row 3 starts at 120 and was pressed 5 px down, so y 125 is the very point of the press.
  send(QEvent::MouseMove, QPoint(10, 3 * kRow + 5));
  send(QEvent::MouseButtonRelease, QPoint(10, 3 * kRow + 5));
  EXPECT_EQ(moves.count(), 1);
  QTest::mousePress(grip(3), Qt::LeftButton, {}, QPoint(5, 5));
  for (int y = 3 * kRow; y >= 5; y -= 20) send(QEvent::MouseMove, QPoint(10, y));
  send(QEvent::MouseButtonRelease, QPoint(10, 5));
  ASSERT_EQ(moves.count(), 2);
  EXPECT_EQ(moves.at(1).at(0).toInt(), 3);
  // Moving up, the dragged row does not lie before its target, so the gap and the reported place
  // are the same.
  EXPECT_EQ(moves.at(1).at(1).toInt(), 0);
}

TEST_F(ReorderableListTest, TheLiftedRowIsDrawnUnderThePointerAndTheNextRowTakesItsPlace) {
  QTest::mousePress(grip(0), Qt::LeftButton, {}, QPoint(5, 5));
  // The top of the row lands at 100, so it covers y 100 to 140. The samples at x 200 lie to the
  // right of the short text.
  send(QEvent::MouseMove, QPoint(10, 105));
  const QImage picture = list_.grab().toImage();
  // The red first row follows the pointer (its top 5 px above it); where it stood, row 1 now is.
  EXPECT_EQ(picture.pixelColor(200, 120), QColor(200, 40, 40));
  EXPECT_EQ(picture.pixelColor(200, 20), QColor(240, 240, 240));
  send(QEvent::MouseButtonRelease, QPoint(10, 105));
  EXPECT_FALSE(list_.findChild<QLabel*>(QStringLiteral("reorderLifted")));
}

TEST_F(ReorderableListTest, ADragOffTheHandleScrollsInstead) {
  QSignalSpy moves(&list_, &ReorderableList::reordered);
  QWidget* body = list_.itemWidget(3);
  const QPoint from(150, 20);
  // Taken once before the drag: the row moves as the list scrolls, and global points computed from
  // its current place would move along with it.
  const QPointF origin = body->mapToGlobal(QPointF(0, 0));
  QTest::mousePress(body, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 8; ++i) {
    const QPointF local(150, 20 - i * 12);
    QMouseEvent move(QEvent::MouseMove, local, origin + local, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, -76), origin + QPointF(150, -76), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(body, &release);
  settle();
  EXPECT_FALSE(list_.isReordering());
  // The pointer travels 96 px in steps of 12; the bound of 40 leaves room for the distance used up
  // before scrolling starts.
  EXPECT_GT(list_.position(), 40) << "the list scrolled";
  EXPECT_EQ(moves.count(), 0);
}

TEST_F(ReorderableListTest, HoldingARowNearTheBottomEdgeScrollsTheList) {
  ASSERT_GT(list_.maxPosition(), 0) << "30 rows are taller than the view";
  QTest::mousePress(grip(1), Qt::LeftButton, {}, QPoint(5, 5));
  // Only 5 px above the lower edge of the 200 px view. The pointer then stays still, so any
  // scrolling comes from the clock alone.
  send(QEvent::MouseMove, QPoint(10, 195));
  const int before = list_.dropPosition();
  clock_->advance(1000);
  settle();
  EXPECT_GT(list_.position(), 300);
  EXPECT_GT(list_.dropPosition(), before + 5) << "the gap follows as the list scrolls";
  const double at = list_.position();
  // Back to the middle of the view, where another half second of clock time must not scroll any
  // further.
  send(QEvent::MouseMove, QPoint(10, 100));
  clock_->advance(500);
  settle();
  EXPECT_DOUBLE_EQ(list_.position(), at) << "away from the edge the list stays";
  QSignalSpy moves(&list_, &ReorderableList::reordered);
  send(QEvent::MouseButtonRelease, QPoint(10, 100));
  ASSERT_EQ(moves.count(), 1);
  EXPECT_EQ(moves.at(0).at(0).toInt(), 1);
  // Scrolled by more than 300, the row's middle lies beyond 300 + 115 = 415 in the list, past the
  // middle of row 9 at 380, so 8 is a cautious bound.
  EXPECT_GT(moves.at(0).at(1).toInt(), 8);
}

TEST_F(ReorderableListTest, AFocusedRowMovesWithAltAndTheArrows) {
  QSignalSpy moves(&list_, &ReorderableList::reordered);
  QWidget* second = list_.itemWidget(1);
  second->setFocus();
  QTest::keyClick(second, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(second, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(second, Qt::Key_Down);                              // without Alt: no move
  QTest::keyClick(list_.itemWidget(0), Qt::Key_Up, Qt::AltModifier);  // the first row stays first
  ASSERT_EQ(moves.count(), 2);
  // The list only reports moves and keeps its own order, so both keys act on the row at index 1:
  // down gives place 3, counted with the row still in the list, and up gives 0.
  EXPECT_EQ(moves.at(0).at(0).toInt(), 1);
  EXPECT_EQ(moves.at(0).at(1).toInt(), 3);
  EXPECT_EQ(moves.at(1).at(1).toInt(), 0);
}

}  // namespace
