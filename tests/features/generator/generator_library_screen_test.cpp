// The template library of a wall as climbers meet it in the program's window: another climber sees
// the cards without edit and delete and an unfinished card does nothing for them; the author of an
// unfinished template is asked and then taken to the editor; the second line of a card leaves out
// what is missing; the create button only with templates, the introduction's button without; the
// author deletes after two confirmations and the last one gives way to the introduction; a delete
// the backend refuses says so and keeps the card; a list that cannot be read says so; and the
// pictures of the list and the introduction in both themes and two languages.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "core/auth/user_role.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_provider.h"
#include "features/generator/presentation/screens/generator_library_screen.h"
#include "features/generator/presentation/generator_providers.h"
#include "platform/async/stream.h"
#include "platform/docdb/write.h"
#include "platform/ui/note_host.h"
#include "tests/features/generator/screen_templates.h"
#include "tests/support/screen_fixture.h"

namespace dorv::generator {
namespace {

using namespace std::chrono_literals;
using dorv::test::ProgramWindow;
using platform::docdb::Write;

// Each test writes its documents with serverWrite, opens a ProgramWindow on a library location and
// finds widgets by name. The helpers wrap those steps so that a test reads as a climber's actions.
// Documents have to be written before the window opens unless the test is about a change arriving
// while the library is shown.
class GeneratorLibraryTest : public dorv::test::ScreenTest {
 protected:
  // The tests open the library of w1. The hidden w2 is only a neighbour in the data: no test here
  // opens it.
  void putWalls() {
    serverWrite({Write::set("walls/w1", {{"name", "North"}, {"creatorId", "carol"}}),
                 Write::set("walls/w2", {{"name", "Hidden"}, {"creatorId", "carol"}, {"hidden", true}})});
  }
  // The id is the last part of the document path and comes back in the card's name, so "t1" is
  // found as genTemplateCard_t1. Calling this again with the same id stands for a save while the
  // library is open.
  void putTemplate(const QString& id, WallTemplate t) { serverWrite({Write::set("wallTemplates/" + id, t.toMap())}); }
  // Starts from the ready template and sets the holds to exactly four entries. The tests count on
  // that number being too few: the card shows genNotReady and does not open the template. The name
  // differs from the ready template's, so the two cards can be told apart in the pictures.
  static WallTemplate unfinished(const QString& author) {
    WallTemplate t = test::readyScreenTemplate(author);
    t.name = QStringLiteral("Roof");
    t.holds.resize(4);
    return t;
  }
  static GeneratorLibraryScreen* screenOf(ProgramWindow& w) {
    return w.find<GeneratorLibraryScreen>("generatorLibraryScreen");
  }
  // An empty string stands both for a window without a note host and for a host that shows
  // nothing, so comparing with an expected text fails in either case instead of reading through
  // null.
  static QString noteText(ProgramWindow& w) {
    auto* host = platform::ui::NoteHost::of(w.root.get());
    return host && host->isShowing() ? host->currentText() : QString();
  }
  static QWidget* card(ProgramWindow& w, const QString& id) { return w.find("genTemplateCard_" + id); }
  // Every card uses the same names for its parts, so the search starts at the card's own widget
  // and not at the window. Null means that the card is missing, or that the part is absent or
  // hidden; a check for null therefore also passes for a part that exists but is not visible.
  static QWidget* inCard(ProgramWindow& w, const QString& id, const QString& name) {
    QWidget* c = card(w, id);
    if (!c) return nullptr;
    for (QWidget* child : c->findChildren<QWidget*>(name))
      if (child->isVisible()) return child;
    return nullptr;
  }
  // Reports a missing part by returning false, which the tests turn into a failure with
  // ASSERT_TRUE. It settles the window after the click, so a dialog or a new location can be
  // checked on the next line.
  static bool click(ProgramWindow& w, const QString& id, const QString& name) {
    QWidget* target = inCard(w, id, name);
    if (!target) return false;
    // The press goes to the middle of the named part itself. That is what separates a click on the
    // title, which acts on the card, from a click on genCardEdit or genCardDelete inside the same
    // card.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    w.settle();
    return true;
  }
  // The pictures are for looking at: no assertion reads them. Names repeat from run to run, so a
  // new run writes over the files of the last one.
  void shoot(ProgramWindow& w, const QString& name) {
    const QString dir = QDir::tempPath() + QStringLiteral("/generator_library_shots");
    QDir().mkpath(dir);
    w.root->window()->grab().save(dir + "/" + name + ".png");
  }
};

TEST_F(GeneratorLibraryTest, AnotherClimberOpensReadyTemplatesOnlyAndSeesNoEditOrDelete) {
  signInAs("Ben", "ben@example.org");
  putWalls();
  // The backend's fields: the creation stamp and the count of routes made on it.
  platform::docdb::Map ready = test::readyScreenTemplate("carol").toMap();
  // QDateTime counts milliseconds and the product with 1000 is in microseconds, the unit handed to
  // the timestamp here.
  ready.insert("createdAt", platform::docdb::Timestamp{
                                QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch() * 1000});
  ready.insert("routeCount", 3);
  serverWrite({Write::set("wallTemplates/t1", ready)});
  putTemplate("t2", unfinished("carol"));
  ProgramWindow window(*this, "/walls/w1/generator", 800);
  settleUi();
  ASSERT_NE(screenOf(window), nullptr);
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::list);
  ASSERT_NE(card(window, "t1"), nullptr);
  ASSERT_NE(card(window, "t2"), nullptr);
  // These two lookups cover the whole window, so one check each speaks for both cards.
  EXPECT_EQ(window.find("genCardEdit"), nullptr);
  EXPECT_EQ(window.find("genCardDelete"), nullptr);
  EXPECT_NE(window.find("genNewTemplate"), nullptr) << "the create button with templates";
  EXPECT_NE(window.find<QLabel>("genLibIntro"), nullptr);
  // qobject_cast passes null through, so the single assertion below catches a missing part as well
  // as one that is not a label. The other label lookups in a card work the same way.
  auto* stats = qobject_cast<QLabel*>(inCard(window, "t1", "genStatRoutesText"));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->text(), QStringLiteral("3 routes"));
  EXPECT_NE(inCard(window, "t2", "genNotReady"), nullptr);
  EXPECT_EQ(inCard(window, "t1", "genNotReady"), nullptr);
  auto* byline = qobject_cast<QLabel*>(inCard(window, "t1", "genTemplateByline"));
  ASSERT_NE(byline, nullptr);
  // Only the name and the separator are compared; the date text after them is left open. The name
  // shown is Ada although the author id is carol, so the byline does not print the id.
  EXPECT_TRUE(byline->toolTip().startsWith(QStringLiteral("Ada · "))) << byline->toolTip().toStdString();

  // The unfinished card has to be clicked first: the click on t1 leaves the library, and after
  // that there would be no unchanged location to check for t2.
  ASSERT_TRUE(click(window, "t2", "genTemplateTitle"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator")) << "an unfinished card does nothing";
  EXPECT_EQ(window.find("confirmTitle"), nullptr);
  ASSERT_TRUE(click(window, "t1", "genTemplateTitle"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t1"));
}

// A template saved while the library is open (the editor's autosave over it) changes its own card
// alone: the other cards stay the same widgets.
TEST_F(GeneratorLibraryTest, AChangedTemplateRebuildsItsOwnCardOnly) {
  const QString ada = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", test::readyScreenTemplate(ada));
  putTemplate("t2", unfinished(ada));
  ProgramWindow window(*this, "/walls/w1/generator", 800);
  settleUi();
  GeneratorLibraryScreen* screen = screenOf(window);
  ASSERT_NE(screen, nullptr);
  // The pointer is kept to compare identity later. A card rebuilt with the same content would look
  // equal but be another widget.
  QWidget* other = card(window, "t1");
  ASSERT_NE(other, nullptr);
  // Read after the window has settled, so the cards built while opening are already in the number
  // and only later builds show as a difference.
  const int builds = screen->cardBuilds();
  WallTemplate more = unfinished(ada);
  // Going from four holds to three changes a text the card shows, which lets the test see that the
  // new card carries the new data and not only that something was built.
  more.holds.resize(3);
  putTemplate("t2", more);
  settleUi();
  EXPECT_EQ(screen->cardBuilds(), builds + 1);
  EXPECT_EQ(card(window, "t1"), other) << "the unchanged card is kept";
  auto* holds = qobject_cast<QLabel*>(inCard(window, "t2", "genStatHoldsText"));
  ASSERT_NE(holds, nullptr);
  EXPECT_EQ(holds->text(), QStringLiteral("3 holds"));
  // The content equals what is already stored, so the count must stay at builds + 1 and not reach
  // builds + 2.
  putTemplate("t2", more);
  settleUi();
  EXPECT_EQ(screen->cardBuilds(), builds + 1) << "the same template again builds nothing";
}

TEST_F(GeneratorLibraryTest, TheAuthorOfAnUnfinishedTemplateIsAskedThenTakenToTheEditor) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  WallTemplate draft = unfinished(uid);
  // Without a name, and with no creation stamp added as in the first test, the byline has nothing
  // to put together.
  draft.authorName.clear();
  putTemplate("t2", draft);
  ProgramWindow window(*this, "/walls/w1/generator", 800);
  settleUi();
  auto* byline = qobject_cast<QLabel*>(inCard(window, "t2", "genTemplateByline"));
  ASSERT_NE(byline, nullptr);
  EXPECT_TRUE(byline->toolTip().isEmpty()) << "no author and no dates: an empty line";
  ASSERT_NE(inCard(window, "t2", "genCardEdit"), nullptr);
  ASSERT_NE(inCard(window, "t2", "genCardDelete"), nullptr);

  // The edit button runs only itself: the question, nothing opened behind it.
  ASSERT_TRUE(click(window, "t2", "genCardEdit"));
  ASSERT_NE(window.find("confirmTitle"), nullptr);
  // Cancelling must leave the library in place. Had the press on the button also reached the card,
  // a second action would show here as another location.
  ASSERT_TRUE(window.press("confirmCancel"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator"));

  // The same question reached through the card itself, this time answered with yes, which leads to
  // the edit location and not to the template's own page.
  ASSERT_TRUE(click(window, "t2", "genTemplateTitle"));
  ASSERT_NE(window.find("confirmTitle"), nullptr);
  EXPECT_EQ(window.find<QLabel>("confirmTitle")->text(), QStringLiteral("Edit the template?"));
  ASSERT_TRUE(window.press("confirmYes"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/t2/edit"));
}

TEST_F(GeneratorLibraryTest, TheAuthorDeletesAfterTwoConfirmationsAndTheLastGivesWayToTheIntroduction) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  putTemplate("t1", test::readyScreenTemplate(uid));
  ProgramWindow window(*this, "/walls/w1/generator", 800);
  settleUi();
  // Refused at the second step: nothing changes.
  ASSERT_TRUE(click(window, "t1", "genCardDelete"));
  ASSERT_NE(window.find<QLabel>("confirmTitle"), nullptr);
  EXPECT_EQ(window.find<QLabel>("confirmTitle")->text(), QStringLiteral("Delete the template?"));
  EXPECT_TRUE(window.find<QLabel>("confirmBody")->text().startsWith(QStringLiteral("“Left overhang” will be deleted")));
  ASSERT_TRUE(window.press("confirmYes"));
  // Both questions use the same widget names, so only the title's text proves that the first yes
  // led to a second question and not straight to the delete.
  EXPECT_EQ(window.find<QLabel>("confirmTitle")->text(), QStringLiteral("Really delete?"));
  ASSERT_TRUE(window.press("confirmCancel"));
  EXPECT_TRUE(serverDocument("wallTemplates/t1"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator")) << "the card did not open";

  ASSERT_TRUE(click(window, "t1", "genCardDelete"));
  ASSERT_TRUE(window.press("confirmYes"));
  // Looked up after the first yes, because the button of the second question has the same name as
  // that of the first. Its text confirms which one is about to be pressed.
  auto* yes = window.find<QAbstractButton>("confirmYes");
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->text(), QStringLiteral("Yes, delete"));
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  EXPECT_FALSE(serverDocument("wallTemplates/t1"));
  EXPECT_EQ(noteText(window), QStringLiteral("The template is deleted."));
  // t1 was the only template, so the list is now empty and the screen changes from list to intro.
  // The introduction brings its own button, genCreateTemplate, in place of genNewTemplate.
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::intro);
  EXPECT_NE(window.find("genIntro"), nullptr);
  EXPECT_EQ(window.find("genNewTemplate"), nullptr) << "no create button without templates";
  ASSERT_TRUE(window.press("genCreateTemplate"));
  EXPECT_EQ(window.router()->location(), QStringLiteral("/walls/w1/generator/new"));
}

TEST_F(GeneratorLibraryTest, ADeleteTheBackendRefusesSaysSoAndKeepsTheCard) {
  signInAs("Ben", "ben@example.org");
  putWalls();
  putTemplate("t1", test::readyScreenTemplate("carol"));
  // The screen takes Ben for an administrator; the backend knows better.
  std::vector<platform::state::Override> overrides = deviceOverrides();
  // The override reaches only the program's own state, which is enough to give Ben a delete button
  // on carol's template. The stored user is unchanged, so the write is still judged as Ben's.
  overrides.push_back(core::isAdminProvider.overrideWithValue(true));
  ProgramWindow window(
      "/walls/w1/generator", 800, [this] { settleUi(); }, overrides);
  settleUi();
  ASSERT_TRUE(click(window, "t1", "genCardDelete"));
  ASSERT_TRUE(window.press("confirmYes"));
  ASSERT_TRUE(window.press("confirmYes"));
  settleUi();
  EXPECT_EQ(noteText(window), QStringLiteral("The template could not be deleted."));
  // The document is checked at the backend and the card on the screen, since either could be lost
  // without the other.
  EXPECT_TRUE(serverDocument("wallTemplates/t1"));
  EXPECT_NE(card(window, "t1"), nullptr);
}

TEST_F(GeneratorLibraryTest, AListThatCannotBeReadSaysSoAndAListKeepsShowingThroughAnError) {
  signInAs("Ben", "ben@example.org");
  putWalls();
  // The test sends lists and errors by hand here, so it decides the moment of each. The controller
  // is declared before the window and so outlives it.
  auto lists = platform::async::StreamController<QList<WallTemplate>>::broadcast();
  std::vector<platform::state::Override> overrides = deviceOverrides();
  // The wall id is ignored: whichever wall is asked for gets this one stream, and the stored
  // templates play no part in the test.
  overrides.push_back(wallTemplatesProvider.overrideWith(
      [stream = lists.stream()](platform::state::Ref&, const QString&) { return stream; }));
  ProgramWindow window(
      "/walls/w1/generator", 800, [this] { settleUi(); }, overrides);
  settleUi();
  ASSERT_NE(screenOf(window), nullptr);
  // Nothing has been sent yet, neither a list nor an error, and that is the state shown as
  // loading.
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::loading);
  EXPECT_NE(window.find("genLibLoading"), nullptr);
  // An error before the first list leaves nothing to show, so the screen turns to failed. The same
  // error further down, after a list has arrived, must not do so.
  lists.addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  settleUi();
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::failed);
  auto* text = window.find<QLabel>("genLibLoadFailed");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("The templates could not be loaded. Check your connection."));
  EXPECT_EQ(window.find("genNewTemplate"), nullptr);
  WallTemplate t = test::readyScreenTemplate("carol");
  // This template does not come from a stored document, so its id is set by hand; the card's name
  // is made from it.
  t.id = QStringLiteral("t1");
  lists.add({t});
  settleUi();
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::list);
  lists.addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  settleUi();
  EXPECT_EQ(screenOf(window)->shown(), GeneratorLibraryScreen::Shown::list) << "the list stays";
  EXPECT_NE(card(window, "t1"), nullptr);
}

TEST_F(GeneratorLibraryTest, PicturesOfTheListAndTheIntroduction) {
  const QString uid = signInAs("Ada", "ada@example.org");
  putWalls();
  // w3 gets no templates, so its library shows the introduction while w1 shows the list. In that
  // list one card is Ada's own and the other is carol's, which puts both kinds of card in one
  // picture.
  serverWrite({Write::set("walls/w3", {{"name", "Empty"}, {"creatorId", "carol"}})});
  WallTemplate ready = test::readyScreenTemplate(uid);
  ready.createdAt = QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);
  putTemplate("t1", ready);
  putTemplate("t2", unfinished("carol"));
  // Four shots on two walls make eight pictures. The rows are paired so that each language appears
  // in both themes and at both widths without running all combinations.
  struct Shot {
    const char* language;
    bool dark;
    int width;
  } shots[] = {{"sk", false, 800}, {"ru", false, 1360}, {"ru", true, 800}, {"sk", true, 1360}};
  for (const Shot& s : shots) {
    for (const char* wall : {"w1", "w3"}) {
      ProgramWindow window(*this, QStringLiteral("/walls/%1/generator").arg(wall), s.width, s.language, s.dark);
      settleUi();
      if (s.dark) {
        // The theme is switched in the running window and 400 ms are played before the picture is
        // taken, so the pixel below is not read in the middle of the change.
        platform::async::detach(window.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
        advanceUi(400ms);
      }
      ASSERT_NE(screenOf(window), nullptr);
      // One pixel near the lower left corner stands for the page's background. Lightness runs from
      // 0 to 255: dark must stay below 90 and light above 180, so a value between them, such as
      // 120, fails in either theme.
      const QColor page = window.root->window()->grab().toImage().pixelColor(4, window.root->window()->height() - 4);
      if (s.dark) {
        EXPECT_LT(page.lightness(), 90) << s.language << wall;
      } else {
        EXPECT_GT(page.lightness(), 180) << s.language << wall;
      }
      // The first arg call fills three places and the second the width, which gives names such as
      // library_w1_sk_light_800.
      shoot(window,
            QStringLiteral("library_%1_%2_%3_%4").arg(wall, s.language, s.dark ? "dark" : "light").arg(s.width));
    }
  }
}

}  // namespace
}  // namespace dorv::generator
