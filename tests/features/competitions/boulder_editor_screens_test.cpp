// The organizer's boulder list and boulder editor in the running program: the console's list at
// the competition's panel address (rows in stored order with their positions and facts, a drag by
// the handle storing the new order, delete at once, the floating add button), the embedded form's
// height and add button, and the editor page over everything (nothing written for an untouched
// new boulder, the first change creating it 900 ms later and the list showing it, a photo picked
// and saved, the feet rules, the save status, leaving with the back control still saving).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/interaction.h"
#include "core/widgets/list_sort_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "features/competitions/presentation/organizer/boulder_edit_sheet.h"
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"
#include "features/competitions/presentation/organizer/comp_organizer_detail_screen.h"
#include "features/routes/presentation/editor/photo_route_editor.h"
#include "features/routes/presentation/editor/hold_choosers.h"
#include "features/routes/presentation/editor/route_form_parts.h"
#include "features/routes/presentation/editor/sticky_hold_tools.h"
#include "platform/docdb/query.h"
#include "platform/docdb/write.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/controls.h"
#include "core/widgets/form_page.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/reorderable_list.h"
#include "platform/ui/note_host.h"
#include "tests/platform/async/capture.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// The static keeps the loaded texts for the whole run, so the returned reference stays valid after
// the call.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// The helpers fall into two groups: some write and read the server's documents directly, past the
// screens, and the others operate the window through object names. A test can thus compare what is
// shown with what was stored.
class BoulderEditorScreensTest : public test::ScreenTest {
 protected:
  void seedCompetition(const QString& id, const QString& creator, const Map& extra = {}) {
    // The creator also gets the organizer role. This concerns the given creator alone, so a test
    // that signs in somebody else has to write that person's role itself.
    serverWrite({Write::set("roles/" + creator, Map{{"role", "organizer"}})});
    Map doc{{"name", "Cup " + id},       {"location", "Brno"},
            {"creatorId", creator},      {"creatorName", "Olga"},
            {"status", "scheduled"},     {"scoringVersion", 2},
            {"isHiddenFromWalls", true}, {"createdAt", Timestamp{1'700'000'000'000'000}}};
    // The extra fields go in after the defaults and replace those of the same name, for example
    // isHiddenFromWalls.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + id, doc)});
  }
  // Orders count from zero. The default boulder is a finished one with a grade, and a test
  // overrides just the facts it is about.
  void seedBoulder(const QString& compId, const QString& id, int order, const Map& extra = {}) {
    Map doc{{"competitionId", compId}, {"name", "B " + id}, {"order", order}, {"grade", "6A"}, {"incomplete", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + compId + "/boulders/" + id, doc)});
  }
  // Reads the boulders from the server's store as the backend itself, so neither the access rules
  // of the signed-in user nor the state of the list on screen can colour the result.
  QStringList storedOrder(const QString& compId) {
    const auto docs = store_
                          ->runQuery(platform::backend::Caller::backendService(),
                                     platform::docdb::Query::collection("competitions/" + compId + "/boulders")
                                         .orderBy(QStringLiteral("order")))
                          .documents;
    QStringList ids;
    for (const auto& d : docs) ids << d.id();
    return ids;
  }
  // Writes a real JPEG into the temporary directory and returns its path, so that the editor gets
  // a picture it can decode.
  QString photo(const QString& name) {
    QImage image(480, 640, QImage::Format_RGB32);
    image.fill(QColor(0x2A, 0x7B, 0xDE));
    // The painter is a temporary that ends with this statement. It has to be finished with the
    // image before the image is saved.
    QPainter(&image).fillRect(100, 100, 200, 100, Qt::white);
    const QString path = dir_.filePath(name);
    image.save(path, "JPG");
    return path;
  }
  // Counts the files in the test backend's storage, which shows whether an upload arrived and that
  // it arrived once.
  qsizetype storedFiles() { return QDir(testBackend_.filePath("files/objects")).entryList(QDir::Files).size(); }
  // Returns whether the control could be pressed. The tap guard is reset first, so that an earlier
  // press in the same test has no influence on this one, and the interface has settled when the
  // call returns.
  bool press(const test::ProgramWindow& w, const QString& name) {
    core::TapGuard::reset();
    const bool pressed = w.press(name);
    settleUi();
    return pressed;
  }
  // Clicks the switch of a rule card.
  bool flip(const test::ProgramWindow& w, const QString& card) {
    auto* rule = w.find<core::RuleSwitchCard>(card);
    // A card that is not there gives false and not a crash, so callers assert the result.
    if (!rule) return false;
    core::TapGuard::reset();
    QTest::mouseClick(rule->switchControl(), Qt::LeftButton);
    settleUi();
    return true;
  }
  // Null when the page on top is something else. The tests use this to tell that the editor has
  // closed.
  static BoulderEditSheet* sheet(const test::ProgramWindow& w) { return qobject_cast<BoulderEditSheet*>(w.topPage()); }
  static QString labelText(QWidget* root, const char* name) {
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Drags the row at `from` by its handle until the list would drop it at `position`, and lets go.
  void dragRow(platform::ui::ReorderableList* list, int from, int position) {
    // This function returns nothing because the fatal assertions need that. A failed one leaves
    // just this function, and the test itself goes on with its next line.
    QWidget* handle = list->itemWidget(from)->findChild<QWidget*>(QStringLiteral("compBoulderHandle"));
    ASSERT_NE(handle, nullptr);
    // The moves below are sent to the list, so the starting point is converted from the handle's
    // coordinates to the list's.
    const QPoint start = handle->mapTo(list, handle->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    settleUi();
    // The press on the handle alone starts the drag, before any movement.
    ASSERT_TRUE(list->isReordering());
    QPoint at = start;
    // The pointer moves 6 px at a time, up or down depending on the target, until the list reports
    // the wanted position. 80 steps, 480 px in all, bound the loop, and the assertion behind it
    // catches a target that was not reached.
    for (int step = 0; step < 80 && list->dropPosition() != position; ++step) {
      at.ry() += position > from ? 6 : -6;
      // For a move Qt expects no button as the cause and the held one in the button state. The
      // release below has it the other way round: the left button as the cause and none held any
      // more.
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      // Sent straight to the list, because the drag does not depend on which widget lies under the
      // pointer.
      QApplication::sendEvent(list, &move);
      settleUi();
    }
    ASSERT_EQ(list->dropPosition(), position);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    settleUi();
  }

  // The picture files are deleted with the fixture, so they outlast every window that a test opens
  // on them.
  QTemporaryDir dir_;
};

TEST_F(BoulderEditorScreensTest, TheConsoleListShowsReordersAndDeletesBoulders) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid);
  seedBoulder("c1", "b1", 0, {{"photoUrls", platform::docdb::Array{"https://x/1.jpg", "https://x/2.jpg"}}});
  // Each of the seeded boulders carries a different fact: two photos, the unfinished flag, a
  // position on the map, and the last one nothing beyond the defaults.
  seedBoulder("c1", "b2", 1, {{"incomplete", true}});
  seedBoulder("c1", "b3", 2, {{"mapX", 0.3}, {"mapY", 0.4}});
  seedBoulder("c1", "b4", 3);
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  auto* screen = window.find<CompOrganizerDetailScreen>("compOrganizerDetailScreen");
  ASSERT_NE(screen, nullptr);
  auto* editor = window.find<CompBouldersEditor>("compBouldersEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->state(), "list");
  // The rows follow the order field of the documents.
  EXPECT_EQ(editor->shownIds(), (QStringList{"b1", "b2", "b3", "b4"}));
  QWidget* first = window.find("compBoulderRow_b1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(labelText(first, "compBoulderPhotoCount"), "2");
  EXPECT_EQ(labelText(first, "compBoulderGrade"), "6A");
  EXPECT_EQ(labelText(window.find("compBoulderRow_b2"), "compBoulderUnfinishedShort"), "Unfinished");
  // The first boulder is finished, so the mark must be missing altogether and not merely empty.
  EXPECT_EQ(labelText(first, "compBoulderUnfinishedShort"), "<none>");
  EXPECT_NE(window.find("compBoulderRow_b3")->findChild<QWidget*>("compBoulderPlaced"), nullptr);
  auto* fab = window.find<QPushButton>("compAddBoulder");
  ASSERT_NE(fab, nullptr);
  EXPECT_EQ(fab->text(), "Add boulder");
  EXPECT_GT(fab->geometry().top(), editor->height() / 2) << "the floating button sits at the bottom";
  test::renderToPng(window.topPage(), "boulder_list_console", 420, 700);

  // Row 1 dropped onto position 3 of 4 (o = 0, n = 3): 2, 3, 1, 4.
  dragRow(editor->list(), 0, 2);
  // Taking b1 out leaves b2, b3, b4, and putting it in at index 2 places it between b3 and b4. The
  // store is checked first, since the rows could look right without anything having been written.
  EXPECT_EQ(storedOrder("c1"), (QStringList{"b2", "b3", "b1", "b4"}));
  EXPECT_EQ(editor->shownIds(), (QStringList{"b2", "b3", "b1", "b4"})) << "the rows follow the stored order";

  // A drag that starts off the handle scrolls instead (nothing is reordered).
  QWidget* body = window.find("compBoulderRow_b4");
  // The middle of the row is clear of the handle.
  QTest::mousePress(body, Qt::LeftButton, {}, QPoint(body->width() / 2, 20));
  settleUi();
  EXPECT_FALSE(editor->list()->isReordering());
  // Ends the gesture, so that the click on the delete button below starts from a released mouse.
  QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(body->width() / 2, 20));
  settleUi();

  // Delete at once, without a question.
  QWidget* row = window.find("compBoulderRow_b3");
  auto* remove = row->findChild<QAbstractButton*>("compBoulderDelete");
  ASSERT_NE(remove, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(remove, Qt::LeftButton);
  settleUi();
  // The others keep their relative order. The check looks at the sequence alone, so it does not
  // matter whether the order numbers close the gap.
  EXPECT_EQ(storedOrder("c1"), (QStringList{"b2", "b1", "b4"}));
  EXPECT_EQ(editor->shownIds(), (QStringList{"b2", "b1", "b4"}));
  EXPECT_EQ(window.find("compBoulderRow_b3"), nullptr);
}

TEST_F(BoulderEditorScreensTest, TheEmbeddedListTakesTheHeightOfItsRowsWithItsAddButtonBelow) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid);
  seedBoulder("c1", "b1", 0);
  seedBoulder("c1", "b2", 1);
  // The panel is opened without a competition in its address. The list under test is then built by
  // hand below, as a form would embed it.
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  CompetitionEntity comp;
  comp.id = "c1";
  comp.creatorId = uid;
  auto* host = new QWidget(window.topPage());
  // The host lies over the page, and its own background keeps that page from showing through in
  // the rendered picture.
  host->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(host);
  // The second argument selects the embedded form. The layout gives the widget to the host, which
  // belongs to the page, so nothing has to be deleted here.
  auto* embedded = new CompBouldersEditor(comp, true);
  column->addWidget(embedded);
  // The stretch takes up the spare height. Without it the layout would spread the editor over the
  // whole host, and the comparison of heights below would say nothing about its rows.
  column->addStretch(1);
  host->setGeometry(window.topPage()->rect());
  host->show();
  settleUi();
  ASSERT_EQ(embedded->state(), "list");
  QWidget* r1 = window.find("compBoulderRow_b1");
  QWidget* r2 = window.find("compBoulderRow_b2");
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  auto* add = embedded->findChild<QPushButton*>("compAddBoulder");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Add boulder");
  // Both edges are measured in the editor's own coordinates, since the row and the button have
  // different parents.
  const int rowsBottom = r2->mapTo(embedded, QPoint(0, r2->height())).y();
  const int addTop = add->mapTo(embedded, QPoint(0, 0)).y();
  EXPECT_GE(addTop, rowsBottom) << "below the rows";
  // Two pixels of tolerance on top of the gap.
  EXPECT_LE(addTop - rowsBottom, 8 + 2) << "8 px below the list";
  EXPECT_LT(embedded->height(), window.topPage()->height() / 2) << "only as high as its rows";
  // With the full height of its rows the list has nothing to scroll, which leaves scrolling to
  // whatever surrounds it.
  EXPECT_FALSE(embedded->list()->isUserScrollable());
  test::renderToPng(host, "boulder_list_embedded", 420, 400);
}

TEST_F(BoulderEditorScreensTest, ANewBoulderIsCreatedByItsFirstChangeOnly) {
  const QString uid = signInAs("Olga", "olga@example.org");
  // The map makes the editor show its map section. It also keeps the new boulder unfinished
  // throughout the test, as no position is set.
  seedCompetition("c1", uid, {{"mapImageUrl", "https://x/map.jpg"}});
  seedBoulder("c1", "b1", 0);
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  auto* editor = window.find<CompBouldersEditor>("compBouldersEditor");
  ASSERT_NE(editor, nullptr);

  // Done without a change writes nothing.
  ASSERT_TRUE(press(window, "compAddBoulder"));
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  auto* name = page->findChild<QLineEdit*>("boulderNameInput");
  ASSERT_NE(name, nullptr);
  // One boulder exists, so the next is number 2 and later gets order 1.
  EXPECT_EQ(name->text(), "Boulder 2");
  EXPECT_EQ(page->statusText()->text(), en().compBoulderUnfinished());
  EXPECT_NE(page->findChild<QWidget*>("boulderMapSlot"), nullptr) << "the competition has a map";
  ASSERT_TRUE(press(window, "boulderDone"));
  // The editor is gone and the store still holds the one seeded boulder: opening and closing
  // leaves no empty document behind.
  EXPECT_EQ(sheet(window), nullptr);
  EXPECT_EQ(storedOrder("c1"), QStringList{"b1"});

  // The first change creates the boulder 900 ms later; the list shows it, unfinished.
  ASSERT_TRUE(press(window, "compAddBoulder"));
  page = sheet(window);
  ASSERT_NE(page, nullptr);
  name = page->findChild<QLineEdit*>("boulderNameInput");
  name->setFocus();
  // The keys are added to the suggested name, which makes it "Boulder 2 Slab".
  QTest::keyClicks(name, " Slab");
  settleUi();
  advanceUi(899ms);
  // One millisecond before the autosave is due. The next step completes the 900 ms.
  EXPECT_EQ(storedOrder("c1"), QStringList{"b1"});
  advanceUi(1ms);
  const QStringList order = storedOrder("c1");
  ASSERT_EQ(order.size(), 2);
  // The id is given when the boulder is saved, so it is read from the store. The new boulder has
  // the higher order and comes second.
  const QString created = order.at(1);
  const auto doc = serverDocument("competitions/c1/boulders/" + created);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->data.value("name").toString(), "Boulder 2 Slab");
  EXPECT_EQ(doc->data.value("order").toInt(), 1);
  EXPECT_TRUE(doc->data.value("incomplete").toBool());
  EXPECT_EQ(page->statusText()->text(), en().compBoulderUnfinished());

  // Switching campus on switches all feet off, and the change is saved as the same document.
  ASSERT_TRUE(flip(window, "routeRuleAllFeet"));
  EXPECT_TRUE(page->model().allFeet());
  ASSERT_TRUE(flip(window, "routeRuleCampus"));
  EXPECT_TRUE(page->model().campus());
  EXPECT_FALSE(page->model().allFeet());
  // Both switches were flipped within one waiting time, so what is written is the state after the
  // second one.
  advanceUi(900ms);
  EXPECT_EQ(storedOrder("c1").size(), 2) << "the same document";
  const auto updated = serverDocument("competitions/c1/boulders/" + created);
  // The pair of checks guards against a stored boulder with both feet rules, which the editor
  // would otherwise have to resolve when it opens it.
  EXPECT_TRUE(updated->data.value("campus").toBool());
  EXPECT_FALSE(updated->data.value("allFeet").toBool());

  // Leaving with the back control 300 ms after a change still saves it.
  ASSERT_TRUE(flip(window, "routeRuleNoMatching"));
  // Too short for the autosave, so the value found on the server below can come only from leaving
  // the page.
  advanceUi(300ms);
  auto* back = page->findChild<QAbstractButton*>("appBarBack");
  ASSERT_NE(back, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(back, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(sheet(window), nullptr);
  EXPECT_TRUE(serverDocument("competitions/c1/boulders/" + created)->data.value("noMatching").toBool());
  // The list behind the editor follows the store by itself and already shows the new boulder when
  // the page closes.
  EXPECT_EQ(editor->shownIds(), (QStringList{"b1", created}));
  EXPECT_EQ(labelText(window.find("compBoulderRow_" + created), "compBoulderUnfinishedShort"), "Unfinished");
}

// The name and the description stop where the rules do: typing on still saves the boulder.
TEST_F(BoulderEditorScreensTest, TheNameAndDescriptionStopAtTheRulesBounds) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid, {{"mapImageUrl", "https://x/map.jpg"}});
  seedBoulder("c1", "b1", 0);
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  ASSERT_TRUE(press(window, "compAddBoulder"));
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  auto* name = page->findChild<QLineEdit*>("boulderNameInput");
  name->setFocus();
  // Selecting the suggested name lets the typing replace it, so the full limit is available to the
  // new text.
  name->selectAll();
  // Ten characters more than the field takes, typed one by one as a user would. The field has to
  // stop at 120.
  QTest::keyClicks(name, QString(130, QLatin1Char('n')));
  auto* description = page->findChild<QPlainTextEdit*>("boulderDescriptionInput");
  ASSERT_NE(description, nullptr);
  description->setFocus();
  // Again ten too many, here against a limit of 2000.
  QTest::keyClicks(description, QString(2010, QLatin1Char('d')));
  settleUi();
  advanceUi(900ms);
  EXPECT_EQ(name->text().size(), 120);
  EXPECT_EQ(description->toPlainText().size(), 2000);
  const QStringList order = storedOrder("c1");
  ASSERT_EQ(order.size(), 2);
  const auto doc = serverDocument("competitions/c1/boulders/" + order.at(1));
  // The document has to exist, which shows that texts of exactly the longest length are accepted
  // by the server's rules.
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->data.value("name").toString(), QString(120, QLatin1Char('n')));
  EXPECT_EQ(doc->data.value("description").toString(), QString(2000, QLatin1Char('d')));
}

TEST_F(BoulderEditorScreensTest, APickedPhotoIsUploadedAndFinishesABoulderOfACompetitionWithoutAMap) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid);
  // Stored as unfinished, but with a grade and in a competition without a map, so a photo is the
  // one thing it lacks.
  seedBoulder("c1", "b1", 0, {{"incomplete", true}, {"grade", "6B"}});
  // The answer of the picker is put in the queue beforehand and is handed out when the gallery is
  // chosen.
  devices_.picker->selections.append(QStringList{photo("wall.jpg")});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  QWidget* row = window.find("compBoulderRow_b1");
  ASSERT_NE(row, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(row->findChild<QAbstractButton*>("compBoulderEdit"), Qt::LeftButton);
  settleUi();
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->findChild<QWidget*>("boulderMapSlot"), nullptr) << "no map, no map section";
  EXPECT_NE(window.find("boulderAddFirstPhoto"), nullptr);
  // The pinned tools come into being with the first photo and not just become visible, so null is
  // the expected state here.
  EXPECT_EQ(page->stickyTools(), nullptr) << "no tools over the page without a photo";
  test::renderToPng(page, "boulder_editor_no_photo", 420, 900);

  ASSERT_TRUE(press(window, "boulderAddFirstPhoto"));
  ASSERT_TRUE(press(window, "chooseFromGallery"));
  ASSERT_EQ(page->model().totalPhotos(), 1);
  EXPECT_NE(page->photoEditor(), nullptr);
  EXPECT_NE(page->stickyTools(), nullptr);
  // The model works the flag out from its content at once. The document follows with the autosave,
  // as checked below.
  EXPECT_FALSE(page->model().incomplete());
  advanceUi(900ms);
  const auto doc = serverDocument("competitions/c1/boulders/b1");
  ASSERT_TRUE(doc.has_value());
  // The address in the document and the file in the storage are checked separately, since either
  // could exist without the other.
  EXPECT_EQ(doc->data.value("photoUrls").toArray().size(), 1);
  EXPECT_FALSE(doc->data.value("incomplete").toBool());
  EXPECT_EQ(storedFiles(), 1);
  EXPECT_EQ(page->statusText()->text(), en().compDraftSaved());
  EXPECT_EQ(page->model().existingUrls().size(), 1) << "the photo is a stored one now";
  // Had the file stayed among the new ones, the next save would upload it again.
  EXPECT_TRUE(page->model().newFiles().isEmpty());
  test::renderToPng(page, "boulder_editor_photo", 420, 900);

  // Once the type chooser has gone up under the bar, the pinned tools repeat it; a hold type
  // chosen there is the editor's.
  platform::ui::ScrollView* scroll = page->frame()->scroll();
  QWidget* canvas = page->photoEditor();
  // The canvas's distance from the top of the view is added to the current position. This brings
  // its upper edge to the top of the view and pushes the type chooser above it out of sight.
  scroll->jumpTo(scroll->position() + canvas->mapTo(scroll, QPoint(0, 0)).y());
  settleUi();
  ASSERT_TRUE(page->stickyTools()->showing().visible());
  auto* stickyTypes = page->stickyTools()->findChild<routes::editor::HoldTypeSelector*>("boulderStickyHoldTypes");
  ASSERT_NE(stickyTypes, nullptr);
  // The chip is looked up by hold type and not by its text, so the test does not depend on the
  // language.
  QWidget* topChip = stickyTypes->chip(routes::HoldType::top);
  ASSERT_NE(topChip, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(topChip, Qt::LeftButton, {}, topChip->rect().center());
  settleUi();
  // The choice has to reach both the model and the hold editor on the photo. If just one of them
  // followed, the next hold would be placed with another type than the one shown.
  EXPECT_EQ(page->model().tools().type, routes::HoldType::top);
  EXPECT_EQ(page->photoEditor()->params().holdType, routes::HoldType::top);
  test::renderToPng(page, "boulder_editor_sticky_tools", 420, 900);

  ASSERT_TRUE(press(window, "boulderDone"));
  EXPECT_EQ(sheet(window), nullptr);
  EXPECT_EQ(labelText(window.find("compBoulderRow_b1"), "compBoulderPhotoCount"), "1");
  EXPECT_EQ(labelText(window.find("compBoulderRow_b1"), "compBoulderUnfinishedShort"), "<none>");
}

}  // namespace
}  // namespace dorv::competitions

namespace dorv::competitions {
namespace {

TEST_F(BoulderEditorScreensTest, FivePhotosAreTheMostAndRemovingOneMakesRoomAgain) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid);
  platform::docdb::Array urls;
  // The addresses point to a local port without a server, so the pictures do not load. The test
  // counts photos and does not need them on screen.
  for (int i = 1; i <= 5; ++i) urls.append(QStringLiteral("http://127.0.0.1:9/p%1.jpg").arg(i));
  seedBoulder("c1", "b1", 0, {{"photoUrls", urls}});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  QWidget* row = window.find("compBoulderRow_b1");
  ASSERT_NE(row, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(row->findChild<QAbstractButton*>("compBoulderEdit"), Qt::LeftButton);
  settleUi();
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->model().totalPhotos(), 5);
  auto* note = window.find<QLabel>("boulderMaxPhotosNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), en().compMaxPhotos());
  auto* add = window.find<routes::editor::PhotoActionButton>("boulderAddPhotoButton");
  ASSERT_NE(add, nullptr);
  // The button stays on the page in an inactive state, with the note beside it giving the reason.
  EXPECT_FALSE(add->isActive());
  // A picture is ready in the picker on purpose. If the picker did open, it would add a sixth
  // photo, so the unchanged count really says something.
  devices_.picker->selections.append(QStringList{photo("sixth.jpg")});
  // Triggered directly, so the limit is checked in the action itself and not just in how the
  // button looks.
  add->trigger();
  settleUi();
  EXPECT_EQ(page->model().totalPhotos(), 5) << "the picker does not open";
  EXPECT_EQ(devices_.picker->requests.size(), 0);

  ASSERT_TRUE(press(window, "boulderRemovePhotoButton"));
  EXPECT_EQ(page->model().totalPhotos(), 4);
  EXPECT_EQ(window.find("boulderMaxPhotosNote"), nullptr);
  EXPECT_TRUE(window.find<routes::editor::PhotoActionButton>("boulderAddPhotoButton")->isActive());
  advanceUi(900ms);
  // The count in the document shows that the removal was saved and not just displayed.
  EXPECT_EQ(serverDocument("competitions/c1/boulders/b1")->data.value("photoUrls").toArray().size(), 4);
}

TEST_F(BoulderEditorScreensTest, ARefusedSaveShowsNotSavedAndDoneStillCloses) {
  // An organizer of the program who is not on this competition's team (a public one, whose boulders
  // everybody reads): the rules refuse the save.
  const QString uid = signInAs("Olga", "olga@example.org");
  // Seeding gives the organizer role to the creator named here, so the signed-in user's own role
  // is written separately below.
  seedCompetition("c1", "someone-else", {{"isHiddenFromWalls", false}});
  serverWrite({Write::set("roles/" + uid, Map{{"role", "organizer"}})});
  seedBoulder("c1", "b1", 0);
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  QWidget* row = window.find("compBoulderRow_b1");
  ASSERT_NE(row, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(row->findChild<QAbstractButton*>("compBoulderEdit"), Qt::LeftButton);
  settleUi();
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  // Any change would do. This one is a single flag that is easy to look up on the server.
  ASSERT_TRUE(flip(window, "routeRuleNoMatching"));
  advanceUi(900ms);
  EXPECT_EQ(page->statusText()->text(), en().compDraftSaveFailed());
  EXPECT_TRUE(page->model().failed());
  // The seeded document has no such field, and a missing value reads as false, so this fails as
  // soon as the change gets through.
  EXPECT_FALSE(serverDocument("competitions/c1/boulders/b1")->data.value("noMatching").toBool());
  test::renderToPng(page, "boulder_editor_not_saved", 420, 900);
  // Done tries to save once more, since the change is still unsaved. The page must not stay open
  // when that attempt is refused too.
  ASSERT_TRUE(press(window, "boulderDone"));
  EXPECT_EQ(sheet(window), nullptr) << "Done closes after the failed attempt";
}

}  // namespace
}  // namespace dorv::competitions

namespace dorv::competitions {
namespace {

TEST_F(BoulderEditorScreensTest, TheListAndTheEditorInSlovakAndRussianAtBothWidths) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid, {{"mapImageUrl", "http://127.0.0.1:9/map.jpg"}});
  // The text is repeated three times to be too long for its row in the narrow window.
  seedBoulder(
      "c1", "b1", 0,
      {{"incomplete", true}, {"name", QString("Veľmi dlhý názov bouldra, ktorý sa nezmestí na riadok ").repeated(3)}});
  seedBoulder("c1", "b2", 1);
  struct Case {
    const char* language;
    bool dark;
    int width;
  } cases[] = {{"sk", false, 800}, {"sk", true, 1360}, {"ru", true, 800}, {"ru", false, 1360}};
  // Each case opens a new window on the same stored data. Nothing in the loop edits a boulder, so
  // the rows are alike in each round.
  for (const Case& c : cases) {
    // Added to every message, because a failure inside the loop would otherwise not tell which
    // language, look and width it belongs to.
    const std::string where = std::string(c.language) + (c.dark ? " dark " : " light ") + std::to_string(c.width);
    const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse(c.language));
    test::ProgramWindow window(*this, "/comp-panel/c1", c.width, c.language, c.dark);
    settleUi();
    // The account's look (light unless chosen) follows the user: the dark one is chosen here.
    platform::async::detach(window.container()
                                .notifier(core::themeModeProvider)
                                .setMode(c.dark ? core::ThemeMode::dark : core::ThemeMode::light));
    settleUi();
    clock_.advance(400);
    settleUi();
    EXPECT_EQ(core::AppTheme::current().dark, c.dark) << where;
    auto* fab = window.find<QPushButton>("compAddBoulder");
    ASSERT_NE(fab, nullptr) << where;
    EXPECT_EQ(fab->text(), texts->compAddBoulder()) << where;
    // The width is measured with the button's own font, so a longer translation that gets cut is
    // noticed.
    EXPECT_GE(fab->width(), fab->fontMetrics().horizontalAdvance(fab->text())) << where << ": the label is whole";
    EXPECT_EQ(labelText(window.find("compBoulderRow_b1"), "compBoulderUnfinishedShort"),
              texts->compBoulderUnfinishedShort())
        << where;
    auto* name = window.find("compBoulderRow_b1")->findChild<QLabel*>("compBoulderName");
    // The label holds the text already shortened, so its measured width is that of what is drawn.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width())
        << where << ": the name fits its line";
    // The cut is required at the narrow width alone. At 1360 the name just has to fit, with or
    // without an ellipsis.
    if (c.width == 800) {
      EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << where << ": cut with an ellipsis";
    }
    // The language, look and width are part of the file name, so the pictures of the cases do not
    // overwrite one another.
    test::renderToPng(
        window.topPage(),
        QStringLiteral("boulder_list_%1_%2_%3").arg(c.language).arg(c.dark ? "dark" : "light").arg(c.width), c.width,
        700);
    // The new boulder is opened and left untouched, so no document is created that would change
    // the list for the next case.
    ASSERT_TRUE(press(window, "compAddBoulder")) << where;
    BoulderEditSheet* page = sheet(window);
    ASSERT_NE(page, nullptr) << where;
    EXPECT_EQ(page->statusText()->text(), texts->compBoulderUnfinished()) << where;
    auto* done = page->findChild<QPushButton*>("boulderDone");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), texts->compBoulderDone()) << where;
    EXPECT_GT(done->width(), c.width / 2) << where << ": full width";
    test::renderToPng(
        page, QStringLiteral("boulder_editor_%1_%2_%3").arg(c.language).arg(c.dark ? "dark" : "light").arg(c.width),
        c.width, 1400);
    // Far beyond the height of the page, so the view ends up at the bottom and the picture shows
    // the end of the form.
    page->frame()->scroll()->jumpTo(1e6);
    settleUi();
    test::renderToPng(
        page, QStringLiteral("boulder_editor_end_%1_%2_%3").arg(c.language).arg(c.dark ? "dark" : "light").arg(c.width),
        c.width, 900);
  }
}

}  // namespace
}  // namespace dorv::competitions

namespace dorv::competitions {
namespace {

TEST_F(BoulderEditorScreensTest, CroppingAStoredPhotoThatCannotBeDownloadedSaysSoAndChangesNothing) {
  const QString uid = signInAs("Olga", "olga@example.org");
  seedCompetition("c1", uid);
  // The hold is there so that a crop which went ahead by mistake would show in the holds as well
  // as in the photos.
  seedBoulder("c1", "b1", 0,
              {{"photoUrls", platform::docdb::Array{"http://127.0.0.1:9/p1.jpg"}},
               {"points", platform::docdb::Array{Map{{"x", 0.2}, {"y", 0.3}, {"photoIndex", 0}}}}});
  test::ProgramWindow window(*this, "/comp-panel/c1", 420);
  settleUi();
  QWidget* row = window.find("compBoulderRow_b1");
  ASSERT_NE(row, nullptr);
  core::TapGuard::reset();
  QTest::mouseClick(row->findChild<QAbstractButton*>("compBoulderEdit"), Qt::LeftButton);
  settleUi();
  BoulderEditSheet* page = sheet(window);
  ASSERT_NE(page, nullptr);
  // Taken before the crop starts, as the content that must still be there after the failure.
  const QString before = page->model().signature();
  // The hold editor shows its crop button once the photo is on screen, which this one never is
  // (the same address serves neither); the crop runs as that button runs it.
  platform::async::detach(page->cropCurrent());
  // The download goes to a port nobody listens on: the refusal comes back over the network.
  const auto note = [&] { return platform::ui::NoteHost::of(window.root.get())->currentText(); };
  // The refusal arrives through the real event loop, which the test's own clock does not drive, so
  // events are processed until the note appears. The limit of ten seconds keeps a missing note
  // from hanging the test, and the message then prints what was shown instead.
  ASSERT_TRUE(platform::async::test::processEventsUntil(
      [&] {
        settleUi();
        return note() == en().cropFailed();
      },
      10000))
      << note().toStdString();
  EXPECT_EQ(page->model().signature(), before) << "photos and holds unchanged";
  EXPECT_EQ(page->model().existingUrls(), QStringList{"http://127.0.0.1:9/p1.jpg"});
  ASSERT_EQ(page->model().points().size(), 1);
  // No autosave may be waiting either: a failed crop leaves nothing to write.
  EXPECT_FALSE(page->model().autosavePending());
}

}  // namespace
}  // namespace dorv::competitions
