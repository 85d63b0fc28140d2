/*
 * Exercises what lies over or around a page: sheets, dialogs, notes, popup menus and pull to
 * refresh. An overlay is opened on a small window, the manual clock is advanced past its opening,
 * and then it is clicked, dragged or sent keys. Sheets and dialogs report their end through a
 * completion that is done as soon as closing begins, with a value only if the content supplied
 * one. The widget itself goes later, after the closing animation and a deferred delete, so tests
 * take the completion before they close the overlay.
 */
#include "platform/ui/animation_driver.h"
#include "platform/ui/dialog_layer.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/note_host.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/pull_to_refresh.h"
#include "tests/support/render.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorv::platform::ui;

namespace {

// Drags from one local point to another, in steps sent straight to the widget. The global origin
// is taken once, before the press: a sheet moves along with the drag, and asking again on the way
// would bend the path on the screen. The end point may lie outside the widget.
void drag(QWidget* w, QPoint from, QPoint to, int steps = 10) {
  const QPointF origin = w->mapToGlobal(QPointF(0, 0));
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  for (int i = 1; i <= steps; ++i) {
    const QPointF local = QPointF(from + (to - from) * i / steps);
    QMouseEvent move(QEvent::MouseMove, local, origin + local, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), origin + QPointF(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Builds a page of wrapping labels with an optional widget below them. The result has no parent,
// so the caller has to hand it to an overlay that takes it. The layout makes the page the parent
// of the labels and of the extra widget.
QWidget* column(const QStringList& texts, QWidget* extra = nullptr) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(24, 16, 24, 24);
  for (const QString& t : texts) {
    auto* label = new QLabel(t);
    label->setWordWrap(true);
    l->addWidget(label);
  }
  if (extra) l->addWidget(extra);
  return w;
}

// A shown window of fixed size for the overlays to lie on. The expected positions below are worked
// out from its 420 by 640, so a change of size changes them too. Overlays are its children and go
// with it at the end of the scope.
struct Window {
  QWidget widget;
  Window() {
    widget.resize(420, 640);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, QColor(0xEB, 0xF1, 0xFB));
    widget.setPalette(pal);
    widget.setAutoFillBackground(true);
    widget.show();
  }
};

// Row builder for the lazy lists. The fixed height of 48 makes the length of a list predictable.
QWidget* listItem(int i) {
  auto* label = new QLabel(QStringLiteral("Row %1").arg(i));
  label->setFixedHeight(48);
  return label;
}

}  // namespace

TEST(ModalSheetTest, ClosedByEscapeScrimOrDragAnswersNothingAndValueWhenClosedByContent) {
  ManualAnimationClock clock;
  struct Case {
    const char* name;
    std::function<void(ModalSheet*)> act;
    bool expectValue;
  };
  // The second value of a case is the way to close the sheet, the last tells whether an answer
  // must come with it. The scrim is clicked at y 20, above the panel, which is attached to the
  // lower edge.
  const Case cases[] = {
      {"escape", [](ModalSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }, false},
      {"scrim", [](ModalSheet* s) { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(200, 20)); }, false},
      {"drag handle down",
       [](ModalSheet* s) {
         drag(s->panel(), {200, 8}, {200, 300});
       },
       false},
      {"drag content down at its top",
       [](ModalSheet* s) {
         drag(s->content(), {100, 20}, {100, 320});
       },
       false},
      {"content closes", [](ModalSheet* s) { closeOverlay(s->content(), QVariant("picked")); }, true},
  };
  for (const Case& c : cases) {
    Window window;
    auto* content = column({"Choose one", "A", "B"});
    auto* sheet = new ModalSheet(&window.widget, content);
    clock.advance(ModalSheet::kDurationMs + 20);
    // QRect counts its last pixel as bottom, so a panel that ends with the 640 high window has
    // 639.
    EXPECT_EQ(sheet->panel()->geometry().bottom(), 639) << c.name;
    // Taken before closing, because the sheet is deleted further down while its result is still
    // needed.
    CompletionPtr result = sheet->result();
    if (std::string(c.name) == "escape") dorv::test::renderToPng(&window.widget, "ui_modal_sheet");
    c.act(sheet);
    // Checked before the clock moves: the answer does not wait for the closing animation.
    EXPECT_TRUE(result->isDone()) << c.name;
    EXPECT_EQ(result->value().has_value(), c.expectValue) << c.name;
    clock.advance(ModalSheet::kDurationMs + 20);
    // No event loop runs here, so the deferred deletion has to be delivered by hand. After this
    // the sheet pointer must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.widget.findChild<ModalSheet*>(), nullptr) << c.name;
  }
}

TEST(ModalSheetTest, TallContentScrollsWithinMaxHeightAndShortDragSpringsBack) {
  ManualAnimationClock clock;
  Window window;
  QStringList lines;
  for (int i = 0; i < 60; ++i) lines << QStringLiteral("Line %1").arg(i);
  auto* sheet = new ModalSheet(&window.widget, column(lines), SheetOptions{.maxWidth = 360, .maxHeightFraction = 0.5});
  clock.advance(300);
  // Half of the window's 640. The 60 lines need more than that, so the rest has to scroll.
  EXPECT_EQ(sheet->panel()->height(), 320);
  EXPECT_EQ(sheet->panel()->width(), 360);
  // A pull of only 32 pixels is too short to close the sheet, and the offset runs back to 0 with
  // the clock.
  drag(sheet->panel(), {180, 8}, {180, 40});
  EXPECT_FALSE(sheet->result()->isDone());
  clock.advance(300);
  EXPECT_EQ(sheet->dragOffset(), 0);
  auto* scroll = sheet->findChild<Scrollable*>("sheetScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->maxPosition(), 0);
  drag(sheet->content(), {100, 250}, {100, 50});
  // The content moves 200 pixels up. The bound of 100 leaves room for the part of the way that
  // goes by before a drag is recognised.
  EXPECT_GT(scroll->position(), 100);
  EXPECT_FALSE(sheet->result()->isDone());
}

TEST(DraggableSheetTest, SettlesWithinFractionsAndListScrollsWithIt) {
  ManualAnimationClock clock;
  QWidget area;
  area.resize(400, 1000);
  auto* sheet = new DraggableSheet({.minFraction = 0.4, .initialFraction = 0.5, .maxFraction = 0.95}, &area);
  sheet->setGeometry(area.rect());
  auto* list = new LazyList;
  list->setBuilder(listItem);
  list->setItemCount(100);
  sheet->setBody(list);
  area.show();
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.5);
  // The area is 1000 high, so a fraction of 0.5 puts the top edge at 500 and each 0.01 is 10
  // pixels.
  EXPECT_EQ(sheet->panelGeometry().top(), 500);

  // Dragging the list up raises the sheet to its maximum first, then scrolls the list.
  drag(list, {200, 450}, {200, -350});
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.95);
  // Of the 800 pixels dragged, the slop is lost before the drag starts and the next 450 raise the
  // sheet from 500 to 950. Only what remains scrolls the list.
  EXPECT_NEAR(list->position(), 800 - Scrollable::kDragSlop - 450, 1.0);

  // Down: the list goes back to its top first, then the sheet comes down, never below its minimum.
  drag(list, {200, 50}, {200, 1200}, 20);
  // The way down is 1150 pixels. The list uses up to 350 of them to return to its top, and the
  // sheet needs 550 from 0.95 to 0.4, so the drag goes on well past the minimum and the sheet has
  // to hold there.
  EXPECT_EQ(list->position(), 0);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.4);
  clock.advance(300);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.4);
  dorv::test::renderToPng(&area, "ui_draggable_sheet");
}

TEST(DraggableSheetTest, ModalDraggedBelowMinimumCloses) {
  ManualAnimationClock clock;
  Window window;
  auto* sheet = new DraggableSheet({.minFraction = 0.35, .initialFraction = 0.35, .maxFraction = 0.85});
  auto* list = new LazyList;
  list->setBuilder(listItem);
  list->setItemCount(30);
  sheet->setBody(list);
  auto* modal = new ModalSheet(&window.widget, sheet);
  clock.advance(300);
  EXPECT_EQ(sheet->panelGeometry().top(), 640 - 224);
  // The sheet covers 224 of 640 and already stands at its minimum, with the list at its top, so
  // the whole pull goes below the minimum. Unlike the sheet in the test above, which stops there,
  // one inside a modal sheet closes.
  drag(list, {200, 50}, {200, 250});
  EXPECT_TRUE(modal->result()->isDone());
}

TEST(DialogTest, DismissalRulesAndContentChangingWhileOpen) {
  ManualAnimationClock clock;
  {
    Window window;
    auto* body = new QLabel("Short");
    body->setWordWrap(true);
    auto* confirm = new QPushButton("Delete");
    auto* content = column({"Delete this wall?"}, confirm);
    content->layout()->addWidget(body);
    // Any widget inside the overlay can be passed to closeOverlay, here the button itself. The
    // value becomes the dialog's answer.
    QObject::connect(confirm, &QPushButton::clicked, [confirm] { closeOverlay(confirm, true); });
    auto* dialog = new DialogLayer(&window.widget, content);
    clock.advance(200);
    const int before = dialog->panel()->height();
    EXPECT_GE(dialog->panel()->width(), 280);
    // The upper limit is the window's 420 less 48.
    EXPECT_LE(dialog->panel()->width(), 372);
    body->setText(QString("Much longer text that wraps over several lines. ").repeated(6));
    // The new text only posts a request for a new layout. Without delivering it here the panel
    // would still have its old height.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(dialog->panel()->height(), before) << "the panel follows its content";
    dorv::test::renderToPng(&window.widget, "ui_dialog");
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(dialog->result()->valueAs<bool>(), true);
  }
  {
    Window window;
    auto* dialog = new DialogLayer(&window.widget, column({"Wait"}),
                                   DialogOptions{.barrierDismissible = false, .escapeDismisses = false});
    clock.advance(200);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // This point lies on the barrier, outside the panel. With both options off, neither it nor
    // Escape may finish the result.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(dialog->result()->isDone());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->panel()->geometry().center());
    EXPECT_FALSE(dialog->result()->isDone()) << "a click on the panel never dismisses";
  }
  {
    Window window;
    auto* dialog = new DialogLayer(&window.widget, column({"Question"}));
    clock.advance(200);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(dialog->result()->isDone());
    // Dismissing finishes the result but leaves it without a value, which tells it apart from an
    // answer of false.
    EXPECT_FALSE(dialog->result()->value().has_value());
  }
}

TEST(NoteHostTest, TimedNotesActionNotesAndNotesOfClosedPages) {
  ManualAnimationClock clock;
  Window window;
  auto* page = new QWidget(&window.widget);
  NoteHost* host = NoteHost::of(page);
  EXPECT_EQ(NoteHost::of(&window.widget), host) << "one host per window";

  host->show({.text = "Saved", .durationMs = 4000});
  // The host belongs to the window and not to the page that asked for it, so the note outlives the
  // page.
  delete page;  // the page that asked has closed
  clock.advance(300);
  EXPECT_TRUE(host->isShowing());
  EXPECT_EQ(host->currentText(), "Saved");
  // 14 pixels stay free below the note, and one more comes off because bottom is the last pixel
  // inside.
  EXPECT_EQ(host->geometry().bottom(), 640 - 14 - 1);
  dorv::test::renderToPng(&window.widget, "ui_note");
  // Together with the 300 above this makes 4100 ms, just past the 4000 of the note.
  clock.advance(3800);
  EXPECT_FALSE(host->isShowing());

  int undone = 0;
  host->show({.text = "Removed", .actionLabel = "Undo", .action = [&] { ++undone; }, .durationMs = 4000});
  clock.advance(10000);
  EXPECT_TRUE(host->isShowing()) << "a note with an action stays until acted on";
  host->show({.text = "Replaced", .durationMs = 1000});
  EXPECT_EQ(host->currentText(), "Replaced");
  // The replaced note's button is deleted later, not at once. It has to be gone before the search
  // by name, here and again for the next note, or the old button could be found.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host->findChildren<QPushButton*>("noteAction").size(), 0);
  clock.advance(1100);
  EXPECT_FALSE(host->isShowing());

  host->show({.text = "Removed", .actionLabel = "Undo", .action = [&] { ++undone; }});
  clock.advance(300);
  auto* action = host->findChild<QPushButton*>("noteAction");
  ASSERT_NE(action, nullptr);
  QTest::mouseClick(action, Qt::LeftButton);
  // Exactly one: replacing the earlier note did not run its action.
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(host->isShowing());
}

TEST(NoteHostTest, ANoteStandsAboveAnOpenSheetAndNeverCoversItsButtons) {
  ManualAnimationClock clock;
  Window window;
  auto* send = new QPushButton(QStringLiteral("Send"));
  auto* sheet = new ModalSheet(&window.widget, column({"Why do you report this?"}, send));
  clock.advance(ModalSheet::kDurationMs + 20);
  NoteHost* host = NoteHost::of(&window.widget);
  host->show({.text = "Sending failed", .durationMs = 4000});
  clock.advance(NoteHost::kDurationMs + 20);
  // The button sits deep inside the sheet, so its place is mapped to the window, where the note's
  // geometry is measured too.
  const QRect button(send->mapTo(&window.widget, QPoint(0, 0)), send->size());
  EXPECT_FALSE(host->geometry().intersects(button)) << "the note covers the sheet's button";
  EXPECT_LE(host->geometry().bottom(), sheet->panel()->mapTo(&window.widget, QPoint(0, 0)).y());
  EXPECT_TRUE(host->isVisible());
}

TEST(PopupMenuTest, EntriesRunTheirActions) {
  QWidget w;
  w.show();
  int opened = 0;
  // Without entries no menu is made, so callers have to expect a null pointer.
  EXPECT_EQ(showPopupMenu(&w, QPoint(10, 10), {}), nullptr);
  // The call returns while the menu is still open, so the test can trigger an entry itself. The
  // position is in global coordinates.
  QMenu* menu = showPopupMenu(&w, w.mapToGlobal(QPoint(20, 20)), {{"Open wall", [&] { ++opened; }}, {"Share", [] {}}});
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_GE(menu->actionGeometry(menu->actions()[0]).height(), 40);
  menu->actions()[0]->trigger();
  EXPECT_EQ(opened, 1);
  menu->close();
}

TEST(PullToRefreshTest, PullPastThresholdRefreshesOnceAndWheelOverscrollToo) {
  ManualAnimationClock clock;
  PullToRefresh refresh;
  refresh.resize(300, 500);
  auto* list = new LazyList;
  list->setBuilder(listItem);
  list->setItemCount(3);  // short content still pulls
  refresh.setScrollable(list);
  int calls = 0;
  CompletionPtr pending;
  refresh.setRefreshAction([&] {
    ++calls;
    pending = Completion::create();
    return pending;
  });
  refresh.show();

  drag(list, {150, 20}, {150, 80});  // not far enough
  clock.advance(300);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(refresh.pullDistance(), 0);

  drag(list, {150, 20}, {150, 400});
  // The action runs on the release itself, before the clock moves.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(refresh.isRefreshing());
  clock.advance(150);
  dorv::test::renderToPng(&refresh, "ui_pull_to_refresh");
  drag(list, {150, 20}, {150, 400});
  EXPECT_EQ(calls, 1) << "no second refresh while one runs";
  // The refresh lasts until the completion handed out by the action is done. The state ends at
  // once, while the pulled distance needs the clock to get back to 0.
  pending->complete();
  EXPECT_FALSE(refresh.isRefreshing());
  clock.advance(300);
  EXPECT_EQ(refresh.pullDistance(), 0);

  for (int i = 0; i < 4; ++i) {
    QWheelEvent wheel(QPointF(50, 50), refresh.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
  }
  // A wheel has no release that could end the pull, so a pause without events does. The four
  // notches together bring one more refresh, not four.
  clock.advance(Scrollable::kWheelIdleMs + 20);
  EXPECT_EQ(calls, 2);
}

TEST(ModalSheetTest, DraggableContentClosesOnScrimAndUndismissibleSheetStays) {
  ManualAnimationClock clock;
  {
    Window window;
    auto* sheet = new DraggableSheet({.minFraction = 0.35, .initialFraction = 0.5, .maxFraction = 0.85});
    auto* list = new LazyList;
    list->setBuilder(listItem);
    list->setItemCount(30);
    sheet->setBody(list);
    auto* modal = new ModalSheet(&window.widget, sheet);
    clock.advance(300);
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_FALSE(modal->result()->isDone()) << "a click in the list is not a scrim click";
    // Above the sheet the transparent part of the draggable sheet lets the scrim see the click.
    QWidget* under = window.widget.childAt(200, 40);  // QTest delivers to the widget it is given
    ASSERT_EQ(under, sheet);
    // The click is given in the sheet's own coordinates. The sheet is half the window's height, so
    // y 40 of the window is far above the visible part.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window.widget, QPoint(200, 40)));
    EXPECT_TRUE(modal->result()->isDone());
  }
  {
    Window window;
    auto* modal = new ModalSheet(&window.widget, column({"Required choice"}), SheetOptions{.dismissible = false});
    clock.advance(300);
    QTest::keyClick(modal, Qt::Key_Escape);
    QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(200, 20));
    drag(modal->panel(), {200, 8}, {200, 400});
    EXPECT_FALSE(modal->result()->isDone());
    clock.advance(300);
    // The long drag is undone as well: the panel is back at the lower edge and not left where it
    // was let go.
    EXPECT_EQ(modal->panel()->geometry().bottom(), 639);
  }
}

TEST(DialogTest, TabKeepsFocusInsideTheDialog) {
  ManualAnimationClock clock;
  Window window;
  auto* below = new QPushButton("Below", &window.widget);
  below->show();
  auto* a = new QPushButton("Yes");
  auto* b = new QPushButton("No");
  auto* content = column({"Question"}, a);
  content->layout()->addWidget(b);
  QApplication::setActiveWindow(&window.widget);  // focus needs an active window, also offscreen
  auto* dialog = new DialogLayer(&window.widget, content);
  clock.advance(200);
  QList<QWidget*> visited;
  for (int i = 0; i < 5; ++i) {
    // Nothing may have the focus before the first Tab, and then the key goes to the dialog itself.
    // Later ones go to the control that has it, as real keys would.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
    QTest::keyClick(focus, Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  // Covers all five presses, so the focus never reaches the page under the dialog, even when it
  // wraps from the last control to the first.
  EXPECT_FALSE(visited.contains(below));
  EXPECT_EQ(visited.first(), a) << "the first Tab lands on the dialog's first control";
  EXPECT_EQ(visited.mid(0, 4), (QList<QWidget*>{a, b, a, b})) << "no stop in between that shows nothing";
  // A button does not use Escape, so Qt passes the key up through its parents until the dialog
  // takes it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(dialog->result()->isDone()) << "Escape from a focused button inside closes the dialog";
}
