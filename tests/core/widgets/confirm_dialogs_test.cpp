/*
 * Exercises the dialogs that ask before something is lost: the plain confirmation, the one with a
 * countdown, a chain of steps, and the guard that holds back an editor with unsaved changes. A
 * dialog opens over a Window, its animations move when the manual clock is advanced, and its
 * controls are found by object name. Where an answer is expected, a detached coroutine awaits the
 * dialog and stores the answer in a shared Result that the test reads afterwards. The order is
 * open, settle, act, settle, read: a control must be in place before it is pressed, and the answer
 * must have arrived before it is checked.
 */
#include "core/widgets/confirm_dialogs.h"

#include "core/localization/app_strings.h"
#include "core/localization/language_change.h"

#include "platform/async/fake_scheduler.h"
#include "platform/ui/animation_driver.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "platform/state/scope.h"
#include "platform/ui/overlay_layer.h"
#include "tests/support/legibility.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/scoped_language.h"

using namespace dorv::core;
using namespace std::chrono_literals;
namespace async = dorv::platform::async;
namespace ui = dorv::platform::ui;

namespace {

// The member order counts: the clock is constructed before the widget and destroyed after it, so
// it is there for the widget's whole life. Each loop pass that makes a new Window starts without
// dialogs left by the pass before.
struct Window {
  ui::ManualAnimationClock clock;
  QWidget widget;
  Window() {
    widget.resize(480, 800);
    widget.show();
  }
  // The button of the topmost open dialog (closed ones wait for their deferred deletion).
  QPushButton* button(const char* name) {
    // With no dialog open the search covers the window itself. With one open it stays inside that
    // layer, because in a chain of steps an earlier dialog holds a confirmYes too and a search
    // from the window could return that one. The result is null when the name is not found.
    QWidget* in = top() ? static_cast<QWidget*>(top()) : &widget;
    return in->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  ui::OverlayLayer* top() { return ui::OverlayLayer::topmost(&widget); }
  // One jump that has to outlast the opening or closing animation; the tests count on a dialog
  // being fully open or gone after a single call.
  void settle() { clock.advance(400); }
};

// An empty value means that no answer has come yet, which for bool differs from the answer false.
// So the tests ask result->value for "answered" and *result->value for the answer itself.
template <typename T>
struct Result {
  std::optional<T> value;
};

// Both parameters are taken by value and so live in the coroutine's frame. The shared pointer
// keeps the Result alive even if the test function returns early while the dialog is still
// waiting. If the awaited task throws, the value stays empty.
template <typename T>
async::Task<void> capture(async::Task<T> task, std::shared_ptr<Result<T>> out) {
  out->value = co_await task;
}

TEST(DorvConfirmTest, AnswersTrueOnlyForTheConfirmButton) {
  struct Case {
    const char* name;
    std::function<void(Window&)> act;
    bool answer;
  };
  // The point (5, 5) lies in the corner of the layer, away from the dialog box, so that click
  // lands on the scrim. Leaving by the scrim or by Escape has to count as "no", the same as the
  // cancel button.
  const Case cases[] = {
      {"confirm", [](Window& w) { w.button("confirmYes")->click(); }, true},
      {"cancel", [](Window& w) { w.button("confirmCancel")->click(); }, false},
      {"scrim", [](Window& w) { QTest::mouseClick(w.top(), Qt::LeftButton, {}, QPoint(5, 5)); }, false},
      {"escape", [](Window& w) { QTest::keyClick(w.top(), Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    Window w;
    auto result = std::make_shared<Result<bool>>();
    async::detach(capture(showDorvConfirm(&w.widget, {.title = QStringLiteral("Delete?"),
                                                      .confirmLabel = QStringLiteral("Delete"),
                                                      .body = QStringLiteral("Gone for good"),
                                                      .destructive = true}),
                          result));
    w.settle();
    ASSERT_NE(w.top(), nullptr) << c.name;
    c.act(w);
    w.settle();
    // An assertion and not an expectation, because the next line dereferences the optional, which
    // is undefined when it is empty.
    ASSERT_TRUE(result->value) << c.name;
    EXPECT_EQ(*result->value, c.answer) << c.name;
  }
}

TEST(DorvConfirmTest, OpensAtTheFilledButtonWhichEnterAndSpacePress) {
  // Qt reports the main Return key and the keypad's Enter as two different codes, so each gets a
  // run of its own.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    Window w;
    QApplication::setActiveWindow(&w.widget);  // focus needs an active window, also offscreen
    auto result = std::make_shared<Result<bool>>();
    async::detach(capture(
        showDorvConfirm(&w.widget, {.title = QStringLiteral("Log out?"), .confirmLabel = QStringLiteral("Log out")}),
        result));
    w.settle();
    ASSERT_NE(w.top(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.button("confirmYes")) << "the default button has the focus";
    // The key goes to whatever holds the focus, not to a button found by name, so the answer below
    // also depends on where the dialog put the focus when it opened.
    QTest::keyClick(QApplication::focusWidget(), key);
    w.settle();
    ASSERT_TRUE(result->value) << key;
    EXPECT_TRUE(*result->value) << key;
  }
}

// How many pixels of the control change at 3:1 or more when it takes the keyboard focus.
int focusPixels(QWidget* control, QWidget* elsewhere) {
  // The focus is first parked on another control so that the first picture shows this one without
  // it. Both moves give Tab as the reason, which marks the focus as coming from the keyboard. The
  // pictures cover the control's own rectangle, so a ring drawn outside it would not be counted,
  // and the control must keep its size between them because pixels are compared by position.
  elsewhere->setFocus(Qt::TabFocusReason);
  const QImage before = control->grab().toImage();
  control->setFocus(Qt::TabFocusReason);
  const QImage after = control->grab().toImage();
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (dorv::test::contrastRatio(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0) ++changed;
  return changed;
}

TEST(DorvConfirmTest, EveryControlShowsItsFocusAtThreeToOne) {
  // applyToolkitLook changes the palette of the whole application. It is kept here and put back
  // after the loop, whose last pass is the dark one; otherwise later tests in this process would
  // paint with dark colours.
  const QPalette before = QApplication::palette();
  for (const bool dark : {false, true}) {
    Window w;
    const AppTheme theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    applyToolkitLook(theme);  // the application's style and palette, as the program sets them
    dorv::platform::state::Scope<ThemeMode>::provide(&w.widget, dark ? ThemeMode::dark : ThemeMode::light);
    QApplication::setActiveWindow(&w.widget);
    // The pointer is kept after the box is handed to the dialog: it is the resting place for the
    // focus when the confirmation's buttons are measured, and is measured itself at the end. The
    // confirmation therefore has to stay open under the second dialog.
    auto* box = new QCheckBox(QStringLiteral("Don't show again"));
    openDorvConfirm(&w.widget, {.title = QStringLiteral("Delete?"),
                                .confirmLabel = QStringLiteral("Delete"),
                                .bodyWidget = box,
                                .destructive = true});
    w.settle();
    openUnsavedChangesDialog(&w.widget, std::optional<QString>());
    w.settle();
    // Despite its name this is the layer on top, the unsaved-changes dialog. The loop over the
    // layers further down skips it to reach the confirmation.
    auto* below = w.top();
    ASSERT_NE(below, nullptr);
    // The unsaved-changes dialog on top, the confirmation under it: each control is measured in
    // its own dialog.
    for (const char* name : {"unsavedSave", "unsavedDiscard", "unsavedStay", "confirmClose"}) {
      auto* control = below->findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(control, nullptr) << name;
      // The focus has to come from a different control or the two pictures would be equal. It
      // rests on unsavedStay, except when that one is measured and unsavedSave takes its place.
      // The std::string makes this a comparison of the text and not of two pointers.
      auto* other = below->findChild<QWidget*>(
          QString::fromLatin1(name == std::string("unsavedStay") ? "unsavedSave" : "unsavedStay"));
      const int ring = focusPixels(control, other);
      // Width plus height is half the perimeter. A button of 100 by 40 must change at least 140
      // pixels, while a closed ring one pixel wide has 276, which leaves room for rounded and
      // softened corners.
      EXPECT_GE(ring, control->width() + control->height()) << name << (dark ? " dark" : " light");
    }
    for (auto* layer : w.widget.findChildren<ui::OverlayLayer*>()) {
      if (layer == below) continue;
      for (const char* name : {"confirmYes", "confirmCancel"}) {
        auto* control = layer->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        const int ring = focusPixels(control, box);
        EXPECT_GE(ring, control->width() + control->height()) << name << (dark ? " dark" : " light");
      }
      // The check box has to reach half of the buttons' limit, a quarter of its perimeter: at 200
      // by 24 that is 112 pixels instead of 224.
      EXPECT_GE(focusPixels(box, layer->findChild<QWidget*>("confirmCancel")), (box->width() + box->height()) / 2)
          << "the check box" << (dark ? " dark" : " light");
    }
  }
  QApplication::setPalette(before);
}

TEST(TimedConfirmTest, ButtonUnlocksAfterTheCountdown) {
  async::FakeScheduler fake;
  // Installed before the dialog opens, so that the countdown is scheduled on the fake. Its time is
  // separate from the animation clock in Window: settle() does not use up a second, and the first
  // label read is still the one with 5.
  async::ScopedDefaultScheduler use(fake);
  Window w;
  auto result = std::make_shared<Result<bool>>();
  async::detach(capture(showTimedConfirm(&w.widget, {.title = QStringLiteral("Leave?"),
                                                     .body = QStringLiteral("Sure?"),
                                                     .confirmLabel = QStringLiteral("Leave")}),
                        result));
  w.settle();
  QPushButton* confirm = w.button("timedConfirm");
  ASSERT_NE(confirm, nullptr);
  QStringList labels;
  // The label is read before each second passes, so five reads give 5 down to 1 and the fifth
  // advance unlocks the button. The dialog was opened without a number of seconds, so this also
  // pins the default at five.
  for (int i = 0; i < 5; ++i) {
    labels.append(confirm->text());
    EXPECT_FALSE(confirm->isEnabled());
    fake.advance(1s);
  }
  EXPECT_EQ(labels, (QStringList{"Leave (5)", "Leave (4)", "Leave (3)", "Leave (2)", "Leave (1)"}));
  EXPECT_TRUE(confirm->isEnabled());
  EXPECT_EQ(confirm->text(), QStringLiteral("Leave"));
  // After unlocking, no timer may be left that would go on ticking for a finished countdown.
  EXPECT_EQ(fake.pendingCount(), 0);
  // Not dismissible by the scrim.
  QTest::mouseClick(w.top(), Qt::LeftButton, {}, QPoint(5, 5));
  w.settle();
  // Checks that there is no answer at all, not that the answer is false: the click on the scrim
  // must leave the dialog waiting.
  EXPECT_FALSE(result->value);
  confirm->click();
  w.settle();
  ASSERT_TRUE(result->value);
  EXPECT_TRUE(*result->value);
}

TEST(TimedConfirmTest, ZeroSecondsIsEnabledAtOnce) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  Window w;
  openTimedConfirm(
      &w.widget,
      {.title = QStringLiteral("t"), .body = QStringLiteral("b"), .confirmLabel = QStringLiteral("Go"), .seconds = 0});
  w.settle();
  // The fake time has not moved, so the button must have started unlocked, with a plain label and
  // no "(0)" behind it.
  EXPECT_TRUE(w.button("timedConfirm")->isEnabled());
  EXPECT_EQ(w.button("timedConfirm")->text(), QStringLiteral("Go"));
}

TEST(TimedConfirmTest, RedOnlyForWhatCannotBeUndone) {
  async::FakeScheduler fake;
  async::ScopedDefaultScheduler use(fake);
  for (const bool destructive : {true, false}) {
    Window w;
    // Zero seconds makes the button enabled from the start, so the picture shows its normal fill
    // and not that of a locked button.
    openTimedConfirm(&w.widget, {.title = QStringLiteral("Start"),
                                 .body = QStringLiteral("b"),
                                 .confirmLabel = QStringLiteral("Start"),
                                 .seconds = 0,
                                 .destructive = destructive});
    w.settle();
    QPushButton* button = w.button("timedConfirm");
    ASSERT_NE(button, nullptr);
    const QImage picture = button->grab().toImage();
    // Taken 8 pixels from the left edge at half height, beside the centred label, so that the fill
    // is read and not a letter. More red than blue counts as red; a grey with equal channels would
    // count as not red.
    const QColor fill = picture.pixelColor(8, picture.height() / 2);
    EXPECT_EQ(fill.red() > fill.blue(), destructive) << "fill " << fill.name().toStdString();
  }
}

TEST(ConfirmStepsTest, StepLinesAndCancellingStops) {
  // The step line is compared with an English literal below, so the language is fixed for the
  // length of the test.
  const ::dorv::test::ScopedLanguage english("en");
  Window w;
  auto result = std::make_shared<Result<bool>>();
  const QList<ConfirmStep> steps = {{QStringLiteral("One"), QStringLiteral("1"), QStringLiteral("Yes 1")},
                                    {QStringLiteral("Two"), QStringLiteral("2"), QStringLiteral("Yes 2")},
                                    {QStringLiteral("Three"), QStringLiteral("3"), QStringLiteral("Yes 3")}};
  async::detach(capture(confirmSteps(&w.widget, steps), result));
  w.settle();
  w.button("confirmYes")->click();
  w.settle();
  auto* line = w.top()->findChild<QLabel*>(QStringLiteral("confirmStepLine"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("Confirmation 2 of 3"));
  w.button("confirmCancel")->click();
  w.settle();
  ASSERT_TRUE(result->value);
  EXPECT_FALSE(*result->value);
  // Cancelling at step 2 ends the chain with false, and the third step must not open after it.
  EXPECT_EQ(w.top(), nullptr);

  Window single;
  openDorvConfirm(&single.widget, {.title = QStringLiteral("Only")});
  auto resultOne = std::make_shared<Result<bool>>();
  // A plain dialog is opened and closed on this window first, so that the layer on top afterwards
  // has to be the one of the single step. A chain of one has nothing to count and shows no step
  // line.
  single.top()->close();
  single.settle();
  async::detach(capture(confirmSteps(&single.widget, {steps[0]}), resultOne));
  single.settle();
  EXPECT_EQ(single.top()->findChild<QLabel*>(QStringLiteral("confirmStepLine")), nullptr);
}

// Steps that take their texts from the catalogue: the open step and its step line follow a
// change of language, and the next step opens in the new one.
TEST(ConfirmStepsTest, CatalogueStepsFollowALanguageChange) {
  const ::dorv::test::ScopedLanguage english("en");
  Window w;
  auto result = std::make_shared<Result<bool>>();
  ConfirmStep first;
  // A step given as a function can be filled again from another catalogue, whereas the literal
  // strings of the test above are fixed when the list is made.
  first.texts = [](ConfirmStep& s, const dorv::l10n::AppLocalizations& t) {
    s.title = t.genDeleteTitle();
    s.yes = t.commonDelete();
  };
  ConfirmStep second;
  second.texts = [](ConfirmStep& s, const dorv::l10n::AppLocalizations& t) {
    s.title = t.genDeleteTitle2();
    s.yes = t.genDeleteYes2();
  };
  async::detach(capture(confirmSteps(&w.widget, {first, second}), result));
  w.settle();
  ASSERT_NE(w.button("confirmYes"), nullptr);
  EXPECT_EQ(w.button("confirmYes")->text(), AppStrings::current().commonDelete());
  // Kept as a string of its own, because current() answers from the Slovak catalogue after the
  // update. The later comparison with it shows that the two languages really differ in this text;
  // without that, a line that was not updated could pass.
  const QString englishLine = AppStrings::current().confirmStepOf(1, 2);

  // The catalogue is exchanged before the change is announced, so that a widget which reacts to
  // the announcement reads the new texts.
  AppStrings::update(dorv::l10n::Locale::fromSubtags(QStringLiteral("sk")));
  announceLanguageChange();
  QCoreApplication::sendPostedEvents();  // the step line is re-texted on the turn after the change
  w.settle();
  const auto& slovak = AppStrings::current();
  EXPECT_EQ(w.button("confirmYes")->text(), slovak.commonDelete());
  auto* line = w.top()->findChild<QLabel*>(QStringLiteral("confirmStepLine"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), slovak.confirmStepOf(1, 2));
  EXPECT_NE(line->text(), englishLine);
  const auto labels = w.top()->findChildren<QLabel*>();
  EXPECT_TRUE(
      std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == slovak.genDeleteTitle(); }));

  w.button("confirmYes")->click();
  w.settle();
  EXPECT_EQ(w.button("confirmYes")->text(), slovak.genDeleteYes2());
  EXPECT_EQ(w.top()->findChild<QLabel*>(QStringLiteral("confirmStepLine"))->text(), slovak.confirmStepOf(2, 2));
  w.button("confirmYes")->click();
  w.settle();
  ASSERT_TRUE(result->value);
  EXPECT_TRUE(*result->value);
}

TEST(UnsavedChangesTest, AnswersAndOneDialogAtATime) {
  Window w;
  int saves = 0;
  bool changes = true;
  // The guard asks for changes through a function, so the test can flip the variable later without
  // telling the guard. The save only counts itself and finishes at once.
  auto* guard = new LeaveGuard(
      new QLabel(QStringLiteral("editor")), [&] { return changes; },
      [&]() -> async::Task<void> {
        ++saves;
        co_return;
      },
      &w.widget);
  guard->show();
  guard->onBackRequested();
  w.settle();
  EXPECT_TRUE(guard->isDialogOpen());
  // A second back request while the question is open must not stack another dialog on the first.
  guard->onBackRequested();
  w.settle();
  int layers = 0;
  // Layers that are closing still hang in the tree until they are deleted, so they are left out of
  // the count.
  for (auto* o : w.widget.window()->findChildren<ui::OverlayLayer*>())
    if (!o->isClosing()) ++layers;
  EXPECT_EQ(layers, 1);
  w.button("unsavedSave")->click();
  w.settle();
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(guard->isDialogOpen());
  // The save ran, but the changes function still answers true, so the guard goes on holding the
  // editor back.
  EXPECT_FALSE(guard->mayLeave());

  changes = false;
  // With nothing to lose the request is granted at once, without a dialog, which is why no
  // settle() is needed before the checks.
  guard->onBackRequested();
  EXPECT_TRUE(guard->mayLeave());
  EXPECT_EQ(w.top(), nullptr);
}

}  // namespace
