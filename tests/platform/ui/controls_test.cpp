/*
 * Drives the pickers, buttons, sliders, tabs and the flow layout with synthetic mouse, wheel and
 * key events and checks the state and the signals that follow. Events are delivered synchronously,
 * so a state that changes at once can be read on the next line. Where a value has to slide or snap
 * into place, the test advances a manual clock past the animation's length first, which keeps the
 * results independent of real time. Several tests end by rendering the widget to a named picture.
 */
#include "platform/ui/animation_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_time_pickers.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/wheel_picker.h"
#include "tests/support/render.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

// Sends a press, evenly spaced moves and a release straight to the widget along its vertical
// middle line. Because the events bypass hit testing, toY may lie far outside the widget, as it
// does while a real mouse is grabbed. The positions are local, and the global ones are derived
// from the widget's place before the drag.
void dragY(QWidget* w, double fromY, double toY, int steps = 10) {
  const QPointF origin = w->mapToGlobal(QPointF(0, 0));
  const double x = w->width() / 2.0;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, fromY), origin + QPointF(x, fromY), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  for (int i = 1; i <= steps; ++i) {
    const QPointF p(x, fromY + (toY - fromY) * i / steps);
    // A move is caused by no button but has the left one held, while the release below names the
    // left button and has none held. This is how Qt reports a real drag.
    QMouseEvent move(QEvent::MouseMove, p, origin + p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, toY), origin + QPointF(x, toY), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// Delta is in Qt's wheel units, 120 for one notch of a common mouse. A negative value turns the
// wheel towards the user.
void wheel(QWidget* w, int delta) {
  QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(WheelPickerTest, DragWheelAndKeysSnapToLabels) {
  ManualAnimationClock clock;
  WheelPicker picker;
  QStringList items;
  for (int i = 0; i < 20; ++i) items << QString::number(i);
  picker.setItems(items);
  picker.resize(picker.sizeHint());
  picker.show();
  QSignalSpy changed(&picker, &WheelPicker::currentIndexChanged);
  dragY(&picker, 150, 150 - 36 * 3 - 10);  // a little more than three labels up
  // The drag covers 118 pixels, about 3.3 labels of 36, so the picker rests between two labels
  // until the snap has run. The 20 ms on top make sure that the animation has ended.
  clock.advance(WheelPicker::kSnapMs + 20);
  EXPECT_EQ(picker.currentIndex(), 3);
  EXPECT_DOUBLE_EQ(picker.position(), 3.0) << "rests exactly on a label";
  // Two notches move two labels on, from 3 to 5.
  wheel(&picker, -240);
  clock.advance(WheelPicker::kSnapMs + 20);
  EXPECT_EQ(picker.currentIndex(), 5);
  picker.setFocus();
  QTest::keyClick(&picker, Qt::Key_Up);
  clock.advance(WheelPicker::kSnapMs + 20);
  EXPECT_EQ(picker.currentIndex(), 4);
  QTest::keyClick(&picker, Qt::Key_End);
  clock.advance(WheelPicker::kSnapMs + 20);
  EXPECT_EQ(picker.currentText(), "19");
  // 690 pixels are about 19 labels of 36, enough to get from the last one back to index 0.
  dragY(&picker, 10, 700);  // far past the start
  clock.advance(WheelPicker::kSnapMs + 20);
  EXPECT_EQ(picker.currentIndex(), 0);
  // One report for each of the five gestures, with the rows 3, 5, 4, 19 and 0. The labels passed
  // on the way are not reported.
  EXPECT_EQ(changed.count(), 5);
  dorv::test::renderToPng(&picker, "ui_wheel_picker");
}

TEST(DatePickerTest, StaysWithinFirstAndLastDateAndClampsDays) {
  // This clock is never advanced, so the date has to be right immediately after each
  // setCurrentIndex.
  ManualAnimationClock clock(false);
  DatePicker picker(QDate(2024, 1, 15), QDate(2025, 3, 10), QDate(2024, 1, 31));
  picker.show();
  EXPECT_EQ(picker.date(), QDate(2024, 1, 31));
  picker.monthWheel()->setCurrentIndex(1);  // February of a leap year
  EXPECT_EQ(picker.date(), QDate(2024, 2, 29));
  EXPECT_EQ(picker.dayWheel()->items().size(), 29);
  picker.yearWheel()->setCurrentIndex(1);  // February 2025: 28 days
  // The day is cut to the length of the new month, so day 31 has become 29 and now 28.
  EXPECT_EQ(picker.date(), QDate(2025, 2, 28));
  picker.monthWheel()->setCurrentIndex(5);  // June 2025 is after the last date
  EXPECT_EQ(picker.date(), QDate(2025, 3, 10));
  // The clamped date is written back to the wheels, so the month wheel shows March (index 2) and
  // not the June that was asked for.
  EXPECT_EQ(picker.monthWheel()->currentIndex(), 2);
  picker.setDate(QDate(2020, 1, 1));
  EXPECT_EQ(picker.date(), QDate(2024, 1, 15));
  dorv::test::renderToPng(&picker, "ui_date_picker", 320, 180);
}

TEST(TimePickerTest, TwentyFourHoursAndMinuteSteps) {
  ManualAnimationClock clock(false);
  TimePicker picker(QTime(18, 47), 5);
  // With steps of 5 the minute 47 is not on the wheel and becomes 45. The hour then holds 12
  // entries, and index 11 stands for 55.
  EXPECT_EQ(picker.time(), QTime(18, 45));
  EXPECT_EQ(picker.hourWheel()->items().size(), 24);
  EXPECT_EQ(picker.hourWheel()->items().last(), "23");
  EXPECT_EQ(picker.minuteWheel()->items().size(), 12);
  QSignalSpy changed(&picker, &TimePicker::timeChanged);
  picker.hourWheel()->setCurrentIndex(23);
  picker.minuteWheel()->setCurrentIndex(11);
  EXPECT_EQ(picker.time(), QTime(23, 55));
  EXPECT_EQ(changed.count(), 2);
  dorv::test::renderToPng(&picker, "ui_time_picker", 200, 180);
}

TEST(ControlsTest, KeyboardAndPointerActivateEveryControl) {
  ManualAnimationClock clock;
  QWidget root;
  auto* column = new QVBoxLayout(&root);
  auto* tabs = new TabBar;
  tabs->setTabs({"Routes", "Climbers", "Photos"});
  auto* segments = new SegmentedButtons;
  segments->setSegments({{"List", Icon("view_list", 18)}, {"Grid", Icon("grid_view", 18)}, {"Map", Icon("map", 18)}});
  auto* toggle = new Switch;
  auto* chip = new Chip("Crimp");
  chip->setCheckable(true);
  chip->setLeadingIcon(Icon("tag", 16));
  auto* removable = new Chip("Sloper");
  removable->setDeletable(true);
  auto* slider = new Slider;
  slider->setRange(0, 10);
  // Adding to the column makes the root the parent of each control, and the root on the stack
  // deletes them at the end.
  for (QWidget* w : std::initializer_list<QWidget*>{tabs, segments, toggle, chip, removable, slider})
    column->addWidget(w);
  root.resize(360, 360);
  root.show();

  QSignalSpy tabChanged(tabs, &TabBar::currentChanged);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  EXPECT_EQ(tabs->currentIndex(), 2);
  tabs->setFocus();
  QTest::keyClick(tabs, Qt::Key_Left);
  EXPECT_EQ(tabs->currentIndex(), 1);
  QTest::keyClick(tabs, Qt::Key_Home);
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The click and the two keys each changed the tab once.
  EXPECT_EQ(tabChanged.count(), 3);

  segments->setFocus();
  QTest::keyClick(segments, Qt::Key_Right);
  QTest::keyClick(segments, Qt::Key_Space);
  EXPECT_EQ(segments->selectedIndex(), 1);
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(2).center());
  // With single selection a click replaces the old choice, so segment 1 drops out. After
  // setMultiSelect a click adds or removes only its own segment.
  EXPECT_EQ(segments->selection(), QSet<int>{2});
  segments->setMultiSelect(true);
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(0).center());
  EXPECT_EQ(segments->selection(), (QSet<int>{0, 2}));
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(0).center());
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(2).center());
  EXPECT_EQ(segments->selection(), QSet<int>{2}) << "the last one stays unless empty is allowed";

  toggle->setFocus();
  QTest::keyClick(toggle, Qt::Key_Return);
  EXPECT_TRUE(toggle->isChecked());
  // The checked state flips at once and only the thumb lags behind, so the two must be read
  // separately.
  EXPECT_LT(toggle->thumbPosition(), 1.0) << "the thumb slides";
  clock.advance(200);
  EXPECT_DOUBLE_EQ(toggle->thumbPosition(), 1.0);
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_FALSE(toggle->isChecked());

  chip->setFocus();
  QTest::keyClick(chip, Qt::Key_Space);
  EXPECT_TRUE(chip->isChecked());
  QSignalSpy removed(removable, &Chip::removeRequested);
  QSignalSpy chipClicked(removable, &Chip::clicked);
  QTest::mouseClick(removable, Qt::LeftButton, {}, removable->deleteRect().center());
  removable->setFocus();
  QTest::keyClick(removable, Qt::Key_Backspace);
  // The delete area and Backspace each ask for removal once, and neither counts as a click on the
  // chip. The chip still takes the key after the first request, so it does not remove itself and
  // leaves that to its owner.
  EXPECT_EQ(removed.count(), 2);
  EXPECT_EQ(chipClicked.count(), 0);

  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 12, slider->height() / 2));
  EXPECT_EQ(slider->value(), 10);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(slider->value(), 9);
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(slider->value(), 0);
  slider->setValue(4);
  // Lets the running animations finish, so that the picture shows the controls at rest.
  clock.advance(300);
  dorv::test::renderToPng(&root, "ui_controls");
}

TEST(ControlsTest, AnUndressedOffSwitchTakesADarkPalettesColours) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x0B, 0x0E, 0x1A));
  dark.setColor(QPalette::Mid, QColor(0x2A, 0x30, 0x50));
  dark.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x93, 0xB0));
  for (const bool darkPage : {false, true}) {
    // A new switch for each round keeps the dark palette from leaking into the light case. It is
    // never shown, since grab renders a hidden widget too, but it needs a size first.
    Switch control;
    if (darkPage) control.setPalette(dark);
    control.resize(control.sizeHint());
    const QImage picture = control.grab().toImage();
    // Inside the track, right of the off thumb.
    const QColor track = picture.pixelColor(control.width() - 10, control.height() / 2);
    if (darkPage)
      EXPECT_LT(track.lightnessF(), 0.3) << "the off track on a dark page is dark";
    else
      EXPECT_GT(track.lightnessF(), 0.8) << "the light default stays";
  }
}

TEST(TabViewTest, ShowsThePageOfTheSelectedTab) {
  TabView view;
  auto* a = new QLabel("First");
  auto* b = new QLabel("Second");
  view.addTab("One", a);
  view.addTab("Two", b);
  view.resize(300, 200);
  view.show();
  // No tab was selected by hand, so the first one added is the current one.
  EXPECT_EQ(view.currentPage(), a);
  QTest::mouseClick(view.tabBar(), Qt::LeftButton, {}, view.tabBar()->tabRect(1).center());
  EXPECT_EQ(view.currentPage(), b);
}

TEST(FlowLayoutTest, WrapsIntoRows) {
  QWidget box;
  auto* flow = new FlowLayout(&box, 8, 6);
  for (int i = 0; i < 5; ++i) {
    auto* w = new QWidget;
    w->setFixedSize(100, 30);
    flow->addWidget(w);
  }
  struct Case {
    int width;
    int height;
  };
  // The items are 100 by 30, with gaps of 8 across and 6 down. Five need 532, so 600 holds one
  // row. 320 holds three (316), giving two rows and 30 + 6 + 30 = 66. 216 holds two, giving three
  // rows and 102. At 50 not even one fits, yet each still gets its own row: 5 * 30 + 4 * 6 = 174.
  for (const Case c : {Case{600, 30}, Case{320, 66}, Case{216, 102}, Case{50, 174}}) {
    EXPECT_EQ(flow->heightForWidth(c.width), c.height) << c.width;
  }
  box.resize(320, 66);
  box.show();
  // The fourth item opens the second row at 30 + 6, and the third stands at 2 * (100 + 8) = 216.
  EXPECT_EQ(flow->itemAt(3)->geometry().topLeft(), QPoint(0, 36));
  EXPECT_EQ(flow->itemAt(2)->geometry().topLeft(), QPoint(216, 0));
}

TEST(RangeSliderTest, ThumbsKeepTheirOrderAndMoveByPointerAndKeys) {
  QWidget root;
  auto* column = new QVBoxLayout(&root);
  auto* range = new RangeSlider;
  range->setBounds(0, 19);
  // Given in the wrong order on purpose: the slider sorts them into low 3 and high 9.
  range->setValues(9, 3);
  range->setLabeler([](int v) { return QStringLiteral("G%1").arg(v); });
  column->addWidget(range);
  root.resize(400, 80);
  root.show();
  QApplication::setActiveWindow(&root);  // focus needs an active window, also offscreen
  EXPECT_EQ(range->low(), 3);
  EXPECT_EQ(range->high(), 9);
  EXPECT_EQ(range->steps(), 19);

  QSignalSpy changed(range, &RangeSlider::valuesChanged);
  // A press near the high thumb takes it; dragged below the low thumb it stops on it.
  const QPoint highAt = range->thumbRect(RangeSlider::Thumb::high).center().toPoint();
  QTest::mousePress(range, Qt::LeftButton, {}, highAt + QPoint(3, 0));
  EXPECT_EQ(range->activeThumb(), RangeSlider::Thumb::high);
  EXPECT_TRUE(range->showsLabel(RangeSlider::Thumb::high));
  EXPECT_EQ(range->labelOf(RangeSlider::Thumb::high), "G9");
  // x 2 is at the far left, well below the low thumb, so the high value is held at 3.
  QTest::mouseMove(range, QPoint(2, highAt.y()));
  QTest::mouseRelease(range, Qt::LeftButton, {}, QPoint(2, highAt.y()));
  EXPECT_EQ(range->low(), 3);
  EXPECT_EQ(range->high(), 3);
  EXPECT_FALSE(range->showsLabel(RangeSlider::Thumb::high));
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last(), (QList<QVariant>{3, 3}));

  // Keys: Tab lands on the low thumb, a second Tab on the high one.
  const qsizetype before = changed.count();
  // The press may have left the focus here, and setFocus on a widget that already has it sends no
  // focus event. Without clearing it first, the Tab reason would never reach the slider.
  range->clearFocus();
  ASSERT_FALSE(range->hasFocus());
  range->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(range->activeThumb(), RangeSlider::Thumb::low);
  QTest::keyClick(range, Qt::Key_Right);
  EXPECT_EQ(range->low(), 3) << "the low thumb never passes the high one";
  QTest::keyClick(range, Qt::Key_Left);
  EXPECT_EQ(range->low(), 2);
  QTest::keyClick(range, Qt::Key_Tab);
  EXPECT_TRUE(range->hasFocus());
  EXPECT_EQ(range->activeThumb(), RangeSlider::Thumb::high);
  EXPECT_TRUE(range->showsLabel(RangeSlider::Thumb::high));
  QTest::keyClick(range, Qt::Key_End);
  EXPECT_EQ(range->high(), 19);
  QTest::keyClick(range, Qt::Key_Right);
  // The two reports are low going to 2 and high going to 19. The blocked Right on the low thumb
  // and the Right at the upper bound add none.
  EXPECT_EQ(changed.count(), before + 2) << "a step that changes nothing is not reported";

  // New bounds clamp without a report.
  range->setBounds(0, 15);
  EXPECT_EQ(range->high(), 15);
  EXPECT_EQ(changed.count(), before + 2);
  dorv::test::renderToPng(&root, "ui_range_slider");
}
