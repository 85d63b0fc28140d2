// The day and time dialogs in the running program: opened over a page, the wheels turned with the
// keys, OK answering what they show, Cancel, a tap beside the dialog and Escape answering nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/widgets/date_time_dialogs.h"
#include "l10n/app_localizations.h"
#include "platform/ui/date_time_pickers.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/wheel_picker.h"
#include "tests/support/screen_fixture.h"

namespace dorv::core {
namespace {

namespace async = platform::async;
namespace ui = platform::ui;

// Drives real dialogs through their widgets and catches what each one answers. A test detaches
// keep() on the dialog's task, lets the interface settle, turns the wheels and closes the dialog;
// the coroutine then resumes and fills this shared record. The flag is needed beside the value,
// because an empty value alone could mean either a dialog still open or one closed without an
// answer. Wheels and buttons are found by the name given to the dialog plus a fixed ending.
template <typename T>
struct Answer {
  bool closed = false;
  std::optional<T> value;
};

// Both arguments are taken by value, so they live in the coroutine and remain valid after the
// detaching statement has ended. The value is stored before the flag, so a record marked closed is
// complete.
template <typename T>
async::Task<void> keep(async::Task<std::optional<T>> task, std::shared_ptr<Answer<T>> out) {
  out->value = co_await task;
  out->closed = true;
}

class DateTimeDialogsTest : public test::ScreenTest {
 protected:
  // Turns the wheel `steps` labels down (up when negative) with the arrow keys.
  void turn(ui::WheelPicker* wheel, int steps) {
    // One key press moves the wheel by one label, so -5 means five presses of the up key; 0
    // presses nothing.
    for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(wheel, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    // Twice the snap time, so the wheel has come to rest before its value is read or another wheel
    // is turned.
    advanceUi(std::chrono::milliseconds(ui::WheelPicker::kSnapMs * 2));
  }
  // Closes the open dialog the way `how` says: "ok", "cancel", "scrim" or "escape".
  void close(test::ProgramWindow& window, const QString& name, const QString& how) {
    // The buttons carry the dialog's name, for example "tripDateOk". A failed check here ends only
    // this helper, and the test goes on to its own checks.
    if (how == "ok" || how == "cancel") {
      ASSERT_TRUE(window.press(name + (how == "ok" ? "Ok" : "Cancel")));
    } else {
      ui::OverlayLayer* layer = ui::OverlayLayer::topmost(window.topPage());
      ASSERT_NE(layer, nullptr);
      // The point lies in the corner of the layer, outside the dialog in its middle.
      if (how == "scrim")
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
      else
        QTest::keyClick(layer, Qt::Key_Escape);
    }
    // Gives the closing time to finish, so that the answer is in and the widgets are gone when the
    // test looks.
    advanceUi(std::chrono::milliseconds(400));
  }
};

TEST_F(DateTimeDialogsTest, TheDayDialogAnswersTheWheelsOnOkAndNothingOtherwise) {
  test::ProgramWindow window(*this, "/walls", 480);
  struct Case {
    const char* how;
    std::optional<QDate> answer;
  };
  // Every row turns the wheels the same way, so the rows without an answer show that a changed day
  // is discarded unless OK is pressed.
  const Case cases[] = {
      {"ok", QDate(2024, 4, 12)},
      {"cancel", std::nullopt},
      {"scrim", std::nullopt},
      {"escape", std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh record per round; a reused one would already be marked closed.
    auto answer = std::make_shared<Answer<QDate>>();
    async::detach(keep(pickDateDialog(window.topPage(), {.name = QStringLiteral("tripDate"),
                                                         .first = QDate(2024, 1, 1),
                                                         .last = QDate(2024, 12, 31),
                                                         .initial = QDate(2024, 3, 10)}),
                       answer));
    settleUi();
    ASSERT_NE(window.find("tripDateDialog"), nullptr) << c.how;
    auto* picker = window.find<ui::DatePicker>("tripDateWheels");
    ASSERT_NE(picker, nullptr) << c.how;
    EXPECT_EQ(picker->date(), QDate(2024, 3, 10)) << c.how;
    // One month on from 10 March is 10 April, and two days more give the 12th. Both steps stay
    // inside the year allowed.
    turn(picker->monthWheel(), 1);
    turn(picker->dayWheel(), 2);
    EXPECT_EQ(picker->date(), QDate(2024, 4, 12)) << c.how;
    close(window, "tripDate", c.how);
    EXPECT_TRUE(answer->closed) << c.how;
    EXPECT_EQ(answer->value, c.answer) << c.how;
    // The next round looks for the same names, so a dialog left behind would be found in place of
    // the new one.
    EXPECT_EQ(window.find("tripDateDialog"), nullptr) << c.how << ": the dialog is gone";
  }
}

TEST_F(DateTimeDialogsTest, TheDayDialogOpensWithinItsDaysUnderItsHint) {
  test::ProgramWindow window(*this, "/walls", 480);
  auto answer = std::make_shared<Answer<QDate>>();
  async::detach(keep(
      pickDateDialog(window.topPage(), {.name = QStringLiteral("tripDate"),
                                        .first = QDate(2024, 1, 1),
                                        .last = QDate(2024, 6, 30),
                                        .initial = QDate(2025, 2, 1),
                                        .hint = [](const l10n::AppLocalizations&) { return QStringLiteral("When?"); }}),
      answer));
  settleUi();
  auto* picker = window.find<ui::DatePicker>("tripDateWheels");
  ASSERT_NE(picker, nullptr);
  // The initial day is moved to the nearest allowed one and not refused.
  EXPECT_EQ(picker->date(), QDate(2024, 6, 30)) << "a day after the last opens at the last";
  bool hinted = false;
  // Only visible labels count, since a hint that exists but is hidden would not help the climber.
  for (QLabel* label : window.find("tripDateDialog")->findChildren<QLabel*>())
    hinted = hinted || (label->isVisible() && label->text() == "When?");
  EXPECT_TRUE(hinted);
  // The range lies within 2024, so the year wheel has no label above and the key leaves the day as
  // it is.
  turn(picker->yearWheel(), -1);
  close(window, "tripDate", "ok");
  EXPECT_EQ(answer->value, QDate(2024, 6, 30)) << "no year before the first";
}

TEST_F(DateTimeDialogsTest, TheTimeDialogAnswersHoursAndMinutesOnOkAndNothingOtherwise) {
  test::ProgramWindow window(*this, "/walls", 480);
  // Each way of closing gets its own dialog and record, as in the day dialog's test.
  for (const QString how : {"ok", "cancel", "scrim"}) {
    auto answer = std::make_shared<Answer<QTime>>();
    async::detach(keep(
        pickTimeDialog(window.topPage(), {.name = QStringLiteral("tripTime"), .initial = QTime(9, 30, 45)}), answer));
    settleUi();
    auto* picker = window.find<ui::TimePicker>("tripTimeWheels");
    ASSERT_NE(picker, nullptr) << how.toStdString();
    EXPECT_EQ(picker->time(), QTime(9, 30)) << "seconds are not picked";
    // Two hours on from 9 is 11, and five minutes back from 30 is 25, so OK must answer 11:25.
    turn(picker->hourWheel(), 2);
    turn(picker->minuteWheel(), -5);
    close(window, "tripTime", how);
    EXPECT_TRUE(answer->closed) << how.toStdString();
    EXPECT_EQ(answer->value, how == "ok" ? std::optional<QTime>(QTime(11, 25)) : std::nullopt) << how.toStdString();
  }
}

}  // namespace
}  // namespace dorv::core
