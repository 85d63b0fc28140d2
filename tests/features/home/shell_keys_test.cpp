// The program's keys as a desktop user presses them, through the program's window: Ctrl+F to the
// search field of the screens that have one, Alt+Left back where Escape goes back, the open-link
// dialog ready for typing, Ctrl+Z in the route editor, and the tab bars' focus ring only for the
// keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/screens/create_route_screen.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/tab_bar.h"
#include "tests/support/screen_fixture.h"

namespace dorv::home {
namespace {

using platform::docdb::Map;
using platform::docdb::Write;

// Tests sign in, seed what their page needs, open a window at a location and then press keys. Keys
// go to whichever widget holds the focus, as they would for a user, so a shortcut has to work from
// where the page itself left the focus.
class ShellKeysTest : public test::ScreenTest {
 protected:
  // Writes one visible wall with one visible route. It has to run before a window opens on a
  // location under /walls/w1.
  void seedWall() {
    serverWrite({Write::set("walls/w1", Map{{"name", "Boulder Bar"}, {"creatorId", "owner"}, {"hidden", false}}),
                 Write::set("walls/w1/routes/r1", Map{{"name", "Blue arete"},
                                                      {"grade", "6B"},
                                                      {"wallId", "w1"},
                                                      {"creatorId", "owner"},
                                                      {"hidden", false}})});
  }
  std::unique_ptr<test::ProgramWindow> open(const QString& location, int width = 1360) {
    // The window is built on this fixture, so the returned pointer must be released before the
    // test ends; the tests keep it in a local variable.
    auto window = std::make_unique<test::ProgramWindow>(*this, location, width);
    settleUi();
    QApplication::setActiveWindow(window->root->window());  // focus needs an active window, also offscreen
    settleUi();
    return window;
  }
  // Looked up afresh on every call, because a push or a back step changes which page is on top.
  static QWidget* topPage(const test::ProgramWindow& window) { return window.router()->currentNavigator()->topPage(); }
  // The key pressed where the keyboard's focus is (the window itself when no control has it).
  void press(const test::ProgramWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : topPage(window), key, modifiers);
    settleUi();
  }
};

TEST_F(ShellKeysTest, CtrlFFocusesTheSearchFieldOfTheScreensThatHaveOne) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  for (const char* location : {"/walls", "/walls/w1", "/glossary", "/users"}) {
    // The window lasts for one location and goes at the end of the loop body, so every location
    // starts with its own page and focus.
    auto window = open(QString::fromLatin1(location));
    QWidget* page = topPage(*window);
    ASSERT_NE(page, nullptr) << location;
    press(*window, Qt::Key_F, Qt::ControlModifier);
    // The cast gives null both when nothing has the focus and when the focus is on something other
    // than a line edit, so one assertion covers both.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << location << ": the focus is not in a text field";
    EXPECT_TRUE(page->isAncestorOf(field)) << location;
    EXPECT_TRUE(field->isVisible()) << location;
    // Being a text field on the page is not enough: the field must also carry the property that
    // marks it as the target of the find key.
    EXPECT_TRUE(field->property("dorvFindTarget").toBool()) << location << ": " << field->objectName().toStdString();
  }
}

TEST_F(ShellKeysTest, AltLeftGoesBackWhereEscapeDoes) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  auto window = open("/walls");
  // Pushed on top of /walls so that there is a page to go back to; opening the window directly on
  // the wall would leave none below it from this test.
  window->router()->push("/walls/w1");
  settleUi();
  ASSERT_EQ(window->router()->location(), "/walls/w1");
  press(*window, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(window->router()->location(), "/walls") << "a page inside the shell";
  window->router()->push("/glossary");
  settleUi();
  ASSERT_EQ(window->router()->location(), "/glossary");
  press(*window, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(window->router()->location(), "/walls") << "a page over the shell";
  // The counter-check: the same arrow without Alt must leave the location alone.
  press(*window, Qt::Key_Left);
  EXPECT_EQ(window->router()->location(), "/walls") << "Left alone is no back";
}

TEST_F(ShellKeysTest, TheOpenLinkDialogOpensReadyForTyping) {
  signInAs("Ada", "ada@example.org");
  auto window = open("/walls");
  // This is the window's own press, which takes a control's name, not the fixture's key press.
  // Nothing sets the focus afterwards, so the dialog has to place it in the field itself.
  ASSERT_TRUE(window->press("wallsOpenLink"));
  settleUi();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->objectName(), "openLinkField");
}

TEST_F(ShellKeysTest, CtrlZInTheRouteEditorUndoesAsItsUndoButtonDoes) {
  signInAs("Ada", "ada@example.org");
  seedWall();
  // A plain single-colour picture is made on the spot, so the test depends on no image from
  // outside.
  QImage photo(600, 800, QImage::Format_RGB32);
  photo.fill(QColor(0x6B, 0x70, 0x78));
  const QString path = testBackend_.filePath("wall.jpg");
  ASSERT_TRUE(photo.save(path, "JPEG", 90));
  auto window = open("/walls/w1/add-route");
  // The form may be the top page itself or sit somewhere inside it, so both are tried.
  auto* form = qobject_cast<routes::CreateRouteScreen*>(topPage(*window));
  if (!form) form = topPage(*window)->findChild<routes::CreateRouteScreen*>();
  ASSERT_NE(form, nullptr);
  form->addPhotoFile(path);
  settleUi();
  routes::editor::PhotoRouteEditor* editor = form->photoEditor();
  ASSERT_NE(editor, nullptr);
  QWidget* canvas = editor->canvas();
  // One click in the middle of the photo sets one point. The count is asserted before undoing, as
  // zero points at the end would otherwise prove nothing.
  QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
  settleUi();
  ASSERT_EQ(form->currentPoints().size(), 1);
  // Sent straight to the canvas rather than through press(), so the result does not depend on
  // where the focus went after the click.
  QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
  settleUi();
  EXPECT_EQ(form->currentPoints().size(), 0);
}

TEST_F(ShellKeysTest, AClickedTabShowsNoFocusRingAndTheKeyboardsDoes) {
  signInAs("Ada", "ada@example.org");
  auto window = open("/profile");
  auto* tabs = window->find<platform::ui::TabBar>("profileTabBar");
  ASSERT_NE(tabs, nullptr);
  ASSERT_GE(tabs->count(), 2);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  settleUi();
  ASSERT_EQ(tabs->currentIndex(), 1);
  // The focus must really be on the bar here; otherwise the clicked and unfocused pictures would
  // match trivially.
  ASSERT_TRUE(tabs->hasFocus());
  const QImage clicked = tabs->grab().toImage();
  // Moves the focus away without touching the selected tab. Tab 1 stays current in all three
  // pictures, which leaves the focus frame as the difference being compared.
  topPage(*window)->setFocus(Qt::OtherFocusReason);
  const QImage unfocused = tabs->grab().toImage();
  EXPECT_EQ(clicked, unfocused) << "a click draws no focus frame beside the underline";
  // The reason passed along is what tells keyboard focus from a click, so the same widget with the
  // same tab must now look different.
  tabs->setFocus(Qt::TabFocusReason);
  EXPECT_NE(tabs->grab().toImage(), unfocused) << "Tab shows where the focus is";
}

}  // namespace
}  // namespace dorv::home
