/*
 * Drives the grade pickers and notes as a user would and checks the grades they show, return and
 * store. The wheel sheet links a Font wheel and a V wheel: turning one moves the other, and the
 * result comes back in the scale of the initial grade. Sheets opened over a window are awaited
 * through capture, whose state is read after the event loop has run. The scale toggle is tested
 * inside a provider scope on a preferences store in memory, so that its writes can be counted.
 * Several tests also save a picture.
 */
#include "core/widgets/grade_scale_toggle.h"
#include "core/widgets/grade_table_sheet.h"
#include "core/widgets/grade_unknown_note.h"
#include "core/widgets/grade_wheel_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/text.h"
#include "platform/ui/wheel_picker.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"

namespace dorv::core {
namespace {

using platform::ui::AnimationDriver;
using platform::ui::WheelPicker;

// Switches animations off for as long as the object lives, so that sheets and wheels reach their
// final state at once and can be read right after an action. The destructor turns them on without
// regard to the earlier state, so two of these must not be nested.
class NoAnimations {
 public:
  NoAnimations() { AnimationDriver::instance().setAnimationsEnabled(false); }
  ~NoAnimations() { AnimationDriver::instance().setAnimationsEnabled(true); }
};

// The user turns a wheel to a grade: a press on it, then the new row.
void userTurns(WheelPicker* wheel, const QString& grade) {
  // The sheet moves the other wheel only for a wheel that the user has touched. A press and
  // release on one spot give that mark without turning it, and setting the index then stands for
  // the turn. The grade must be spelled as in the wheel's items, since indexOf gives -1 for an
  // unknown one.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), wheel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(wheel, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), wheel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(wheel, &release);
  wheel->setCurrentIndex(int(wheel->items().indexOf(grade)));
}

TEST(GradeWheelSheet, StartsLinksAndReturnsInTheInitialScale) {
  NoAnimations still;
  struct Case {
    const char* name;
    const char* initial;
    bool allowUnknown;
    const char* startFont;
    const char* startV;
    const char* confirmAtOnce;
    bool turnFont;  // else the V wheel
    const char* turnTo;
    const char* otherFollows;
    const char* confirmAfter;
  };
  // The result keeps the initial scale whichever wheel is turned. From "V5" the wheels start at 6C
  // and V5; turning Font to 7A moves V to V6, and V6 is returned. From "6A+", turning V to V10
  // returns 7C+. Lower-case "6b+" is not recognised and starts at 6A, as does "?" where it is not
  // allowed. 6A and 6A+ both stand at V3, and starting from V3 picks 6A. An allowed "?" appears on
  // both wheels together.
  const Case cases[] = {
      {"V5, unknown allowed", "V5", true, "6C", "V5", "V5", true, "7A", "V6", "V6"},
      {"lower-case 6b+", "6b+", false, "6A", "V3", "6A", true, "7B", "V8", "7B"},
      {"? allowed", "?", true, "?", "?", "?", false, "V2", "5+", "5+"},
      {"? not allowed", "?", false, "6A", "V3", "6A", false, "V4", "6B", "6B"},
      {"6A+ turned on V", "6A+", false, "6A+", "V3", "6A+", false, "V10", "7C+", "7C+"},
      {"V turned to ?", "V3", true, "6A", "V3", "V3", false, "?", "?", "?"},
  };
  for (const Case& c : cases) {
    GradeWheelSheet sheet("Save", "Pick a grade", c.initial, "Grade", c.allowUnknown);
    sheet.resize(420, 420);
    sheet.show();
    EXPECT_EQ(sheet.fontList().contains("?"), c.allowUnknown) << c.name;
    EXPECT_EQ(sheet.fontWheel()->currentText().toStdString(), c.startFont) << c.name;
    EXPECT_EQ(sheet.vWheel()->currentText().toStdString(), c.startV) << c.name;
    EXPECT_EQ(sheet.result().toStdString(), c.confirmAtOnce) << c.name;
    WheelPicker* turned = c.turnFont ? sheet.fontWheel() : sheet.vWheel();
    WheelPicker* other = c.turnFont ? sheet.vWheel() : sheet.fontWheel();
    userTurns(turned, c.turnTo);
    EXPECT_EQ(other->currentText().toStdString(), c.otherFollows) << c.name;
    EXPECT_EQ(sheet.result().toStdString(), c.confirmAfter) << c.name;
  }
}

TEST(GradeWheelSheet, AProgrammaticMoveDoesNotDragTheOtherWheel) {
  NoAnimations still;
  GradeWheelSheet sheet("Save", "", "7A", "Grade");
  sheet.show();
  sheet.vWheel()->setCurrentIndex(int(sheet.vList().indexOf("V2")));  // nobody touched a wheel
  EXPECT_EQ(sheet.fontWheel()->currentText(), "7A");
  // The initial grade was a Font grade, so the result follows the Font wheel, which has stayed
  // where it was.
  EXPECT_EQ(sheet.result(), "7A");
}

TEST(GradeWheelSheet, ConfirmClosesWithTheGradeAndDismissalGivesNone) {
  NoAnimations still;
  QWidget window;
  window.resize(480, 800);
  window.show();
  auto confirmed = platform::async::test::capture(showGradeWheelSheet(&window, "Save", "hint", "V5", "Grade", true));
  auto* sheet = window.findChild<GradeWheelSheet*>();
  ASSERT_TRUE(sheet);
  dorv::test::renderToPng(window.window(), "grade_wheel_sheet_light");
  QTest::mouseClick(sheet->findChild<QWidget*>("gradeWheelConfirm"), Qt::LeftButton);
  // Gives the close and the coroutine waiting on it a chance to run before done is read.
  QApplication::processEvents();
  ASSERT_TRUE(confirmed->done);
  // There are two layers of "maybe": the outer value is filled when the task has finished, and the
  // inner one holds the grade or, after a dismissal, nothing.
  EXPECT_EQ(*confirmed->value, std::optional<QString>("V5"));

  auto dismissed = platform::async::test::capture(showGradeWheelSheet(&window, "Save", "hint", "6A", "Grade"));
  auto* layer = platform::ui::OverlayLayer::topmost(&window);
  ASSERT_TRUE(layer);
  // Closing the layer directly stands for leaving the sheet without confirming.
  layer->close();
  QApplication::processEvents();
  ASSERT_TRUE(dismissed->done);
  EXPECT_EQ(*dismissed->value, std::nullopt);
}

TEST(GradeTableSheet, OneCardPerCategoryWithEveryLevel) {
  NoAnimations still;
  QWidget window;
  window.resize(480, 900);
  window.show();
  auto closed = platform::async::test::capture(showGradeTableSheet(&window));
  auto* sheet = window.findChild<GradeTableSheet*>();
  ASSERT_TRUE(sheet);
  QList<int> levels;
  for (QWidget* row : sheet->findChildren<QWidget*>()) {
    // Without the isValid check, a widget that lacks the property would read as 0 and pass for the
    // row of level 0.
    if (row->property("levelRow").isValid()) levels << row->property("levelRow").toInt();
  }
  // The order in which the rows are found does not matter. Once sorted, 18 entries that equal
  // their own index prove that the levels 0 to 17 are there once each; a double or a gap would
  // shift the rest.
  std::sort(levels.begin(), levels.end());
  ASSERT_EQ(levels.size(), 18);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(levels[i], i);
  EXPECT_TRUE(sheet->findChild<QWidget*>("gradeTableMore"));
  dorv::test::renderToPng(&window, "grade_table_sheet_light");
  // The theme is changed before the second window is built, so its sheet is dark from the start,
  // and set back once the picture is taken.
  AppTheme::setCurrent(AppTheme::darkTheme());
  QWidget dark;
  dark.resize(480, 900);
  dark.show();
  auto darkClosed = platform::async::test::capture(showGradeTableSheet(&dark));
  dorv::test::renderToPng(&dark, "grade_table_sheet_dark");
  AppTheme::setCurrent(AppTheme::lightTheme());
  platform::ui::OverlayLayer::topmost(&window)->close();
  QApplication::processEvents();
  EXPECT_TRUE(closed->done);
}

TEST(GradeUnknownNote, CloseRunsTheEditorsAction) {
  int closes = 0;
  GradeUnknownNote note([&] { ++closes; });
  note.resize(360, 48);
  note.show();
  dorv::test::renderToPng(&note, "grade_unknown_note");
  QTest::mouseClick(note.findChild<QWidget*>("gradeUnknownNoteClose"), Qt::LeftButton);
  EXPECT_EQ(closes, 1);
}

TEST(GradeScaleToggle, SwitchesTheScaleAndWritesOnlyChanges) {
  NoAnimations still;
  // The container is handed a pointer to this store and not the store itself, so the scope is
  // deleted by hand at the end, before prefs goes out of scope.
  platform::device::MemoryPreferencesStore prefs;
  auto* scope = new platform::state::ProviderScope(
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
          sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs))}));
  auto* toggle = new GradeScaleToggle(true);
  // The toggle has to sit under the scope to find the container; the event loop then runs once so
  // that it can set itself up before the click.
  scope->setChild(toggle);
  scope->resize(200, 40);
  scope->show();
  QApplication::processEvents();
  QTest::mouseClick(toggle->findChild<QWidget*>("gradeScaleV"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(scope->container().read(gradeScaleProvider), GradeScale::v);
  EXPECT_EQ(prefs.writeCount(), 1);
  QTest::mouseClick(toggle->findChild<QWidget*>("gradeScaleV"), Qt::LeftButton);  // the current tab
  QApplication::processEvents();
  // The count is still 1: choosing the scale that is already current must not write it again.
  EXPECT_EQ(prefs.writeCount(), 1);
  dorv::test::renderToPng(toggle, "grade_scale_toggle_v");
  QTest::mouseClick(toggle->findChild<QWidget*>("gradeScaleFont"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(scope->container().read(gradeScaleProvider), GradeScale::font);
  // The stored value is the scale's name as text, so this string must stay readable between runs
  // of the app.
  EXPECT_EQ(prefs.getString(kGradeScalePreference), QString("font"));
  delete scope;
}

TEST(GradeScaleToggle, TheInfoButtonExplainsTheScales) {
  NoAnimations still;
  platform::device::MemoryPreferencesStore prefs;
  auto* scope = new platform::state::ProviderScope(
      std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
          sharedPreferencesProvider.overrideWithValue(static_cast<platform::device::PreferencesStore*>(&prefs))}));
  auto* toggle = new GradeScaleToggle(true);
  scope->setChild(toggle);
  scope->resize(400, 600);
  scope->show();
  QApplication::processEvents();
  // Collects the texts anew on each call and searches the whole window, since the explanation may
  // open outside the toggle. Hidden views are skipped, so a text prepared in advance does not
  // count as shown.
  const auto shownTexts = [scope] {
    QStringList texts;
    for (auto* view : scope->window()->findChildren<platform::ui::TextView*>())
      if (view->isVisible()) texts.append(view->text());
    return texts;
  };
  const l10n::AppLocalizations& l = l10nOf(toggle);
  // Checked before the click, so that finding the text afterwards proves that the button brought
  // it up.
  EXPECT_FALSE(shownTexts().contains(l.gradeScaleInfo()));
  QTest::mouseClick(toggle->findChild<QWidget*>("gradeScaleInfo"), Qt::LeftButton);
  QApplication::processEvents();
  const QStringList shown = shownTexts();
  EXPECT_TRUE(shown.contains(l.gradeScaleTitle())) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(l.gradeScaleInfo())) << shown.join(" | ").toStdString();
  delete scope;
}

}  // namespace
}  // namespace dorv::core
