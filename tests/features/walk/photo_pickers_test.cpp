// Every screen that picks a photo, through the route table as a climber opens it: a file that
// holds no readable picture (a JPEG cut short) is refused in a note that names it, and the screen
// takes nothing from that pick.
#include "tests/platform/async/capture.h"
#include "tests/support/pick_check_files.h"
#include "tests/support/screen_fixture.h"

#include "core/localization/app_localizations_x.h"
#include "features/routes/presentation/screens/route_form_screen.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/storage/storage.h"
#include "platform/ui/note_host.h"
#include "platform/ui/tab_bar.h"

#include <QLineEdit>
#include <QTest>

namespace dorv {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Runs one table of screens against a single cut-short JPEG. Each case gets a window of its own at
// its location; open brings the window to the picker's button, the presses tap through to the
// picker, and then the request count, the note and the took predicate are checked in that order.
// The signed-in account, the wall, the competition, the scripted picker and the storage are shared
// by the cases, so anything one case stored would still be there for the next.
class PhotoPickersTest : public test::ScreenTest {
 protected:
  struct Case {
    const char* screen;
    QString location;
    std::function<void(test::ProgramWindow&)> open;  // after the location: what leads to the picker
    QStringList presses;                             // the taps that pick the photo
    std::function<bool(test::ProgramWindow&)> took;  // whether the screen took a photo
  };

  // Lists the files under a folder at any depth. The listing is asynchronous, so settleUi() has to
  // run before the captured result is read.
  QStringList storedFiles(const QString& folder) {
    auto list = platform::async::test::capture(storage_->ref(folder).listAll());
    settleUi();
    QStringList paths;
    // A listing that ends without a value counts as an empty folder.
    if (!list->value) return paths;
    for (const auto& item : list->value->items) paths.append(item.fullPath());
    // Each prefix is a subfolder, listed by a further call: a file in competitions/c1 is found
    // from "competitions" through the prefix c1.
    for (const auto& prefix : list->value->prefixes) paths.append(storedFiles(prefix.fullPath()));
    return paths;
  }
  static bool shown(test::ProgramWindow& w, const char* name) { return w.find(QString::fromLatin1(name)) != nullptr; }
};

TEST_F(PhotoPickersTest, AFileThatIsNoReadablePhotoIsRefusedByNameOnEveryScreenThatPicksOne) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // The signed-in user is an organizer and the creator of both documents, which the locations with
  // w1 and c1 open. The competition starts without a photoUrl, the field its cover case looks for
  // afterwards.
  serverWrite({Write::set("roles/" + uid, Map{{"role", "organizer"}}),
               Write::set("walls/w1", Map{{"name", "North"},
                                          {"location", "Brno"},
                                          {"country", "Czechia"},
                                          {"creatorId", uid},
                                          {"hidden", false},
                                          {"routeCount", 0}}),
               Write::set("competitions/c1", Map{{"name", "Finals"},
                                                 {"location", "Brno"},
                                                 {"creatorId", uid},
                                                 {"creatorName", "Ada"},
                                                 {"status", "scheduled"},
                                                 {"scoringVersion", 2},
                                                 {"isHiddenFromWalls", true},
                                                 {"createdAt", Timestamp{1'700'000'000'000'000}}})});
  const QList<test::PickCheckFile> files = test::pickCheckFiles();
  // The index depends on the order of pickCheckFiles(), so the assertion below stops the test if
  // another, readable file stands there.
  const test::PickCheckFile& cut = files.at(3);
  ASSERT_FALSE(cut.readable);
  // One file goes in, so first() is the path of that file.
  const QString path = test::writePickCheckFiles(testBackend_.filePath("picked"), {cut}).first();
  const auto none = [](test::ProgramWindow&) {};
  // Both lambdas read the server when called, so a took predicate sees the documents as they stand
  // after the pick, not as they were seeded.
  const auto user = [this, uid] { return serverDocument("users/" + uid); };
  const auto competition = [this] { return serverDocument("competitions/c1"); };

  // The presses are object names, tapped in order. Where the first tap leads to a choice of
  // source, chooseFromGallery is the second.
  const QList<Case> cases = {
      {"new wall, photos",
       "/walls/create",
       none,
       {"wallPhotosAddPanel", "chooseFromGallery"},
       [](test::ProgramWindow& w) { return shown(w, "wallPhotoTile0"); }},
      {"new wall, map",
       "/walls/create",
       none,
       {"wallMapPicker", "chooseFromGallery"},
       [](test::ProgramWindow& w) { return shown(w, "wallMapClear"); }},
      {"wall edit, map",
       "/walls/w1/edit",
       none,
       {"wallMapPick"},
       [](test::ProgramWindow& w) { return shown(w, "wallMapRemove"); }},
      {"wall information, add photos",
       "/walls/w1/info",
       none,
       {"wallInfoAddPhotosButton", "chooseFromGallery"},
       [](test::ProgramWindow& w) { return shown(w, "wallPhotoTile0"); }},
      {"new route",
       "/walls/w1/add-route",
       none,
       {"routeAddFirstPhoto", "chooseFromGallery"},
       [](test::ProgramWindow& w) {
         auto* form = qobject_cast<routes::RouteFormScreen*>(w.topPage());
         // A top page that is no route form gives a null cast and reads as no photo taken.
         return form && form->totalPhotos() > 0;
       }},
      {"boulder",
       "/comp-panel/c1",
       [](test::ProgramWindow& w) { w.press("compAddBoulder"); },
       {"boulderAddFirstPhoto", "chooseFromGallery"},
       [](test::ProgramWindow& w) { return !shown(w, "boulderAddFirstPhoto"); }},
      {"competition settings, cover",
       "/comp-panel/c1",
       [](test::ProgramWindow& w) {
         auto* tabs = w.first<platform::ui::TabBar>();
         // A failed assertion returns from this lambda alone; the case then goes on to its
         // presses, where a missing button ends the test.
         ASSERT_NE(tabs, nullptr);
         // The settings are on the last tab, so the index is counted from the end: with four tabs
         // it would be 3.
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->count() - 1).center());
         w.settle();
       },
       {"compSettingsCoverChange"},
       [competition](test::ProgramWindow&) { return competition()->data.contains("photoUrl"); }},
      {"new competition, cover",
       "/comp-panel/create",
       none,
       {"compCoverTile"},
       [this](test::ProgramWindow&) { return !storedFiles("competitions").isEmpty(); }},
      {"own photo",
       "/profile/edit",
       none,
       {"editAvatar", "profileChangePhoto"},
       [user](test::ProgramWindow&) {
         // %2F is an encoded slash, so this matches the address of a file stored under users/. A
         // photoUrl that points elsewhere does not count as taken.
         return user() && user()->data.value("photoUrl").toString().contains(QStringLiteral("users%2F"));
       }},
      {"feedback",
       "/feedback",
       none,
       {"feedbackAddPhoto"},
       [](test::ProgramWindow& w) { return shown(w, "feedbackPhoto_0"); }},
      {"meetup",
       "/meetups/new",
       none,
       {"meetupAddPhoto", "chooseFromGallery"},
       [](test::ProgramWindow& w) { return shown(w, "meetupPhotoPreview"); }},
      {"wall template",
       "/walls/w1/generator",
       [](test::ProgramWindow& w) {
         // The name is typed and settled before tedInfoNext moves on to the step that has
         // tedPickPhoto.
         w.press("genCreateTemplate");
         if (auto* name = w.find<QLineEdit>("tedNameField")) QTest::keyClicks(name, QStringLiteral("North corner"));
         w.settle();
         w.press("tedInfoNext");
       },
       {"tedPickPhoto"},
       [](test::ProgramWindow& w) { return shown(w, "tedCanvas"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    test::ProgramWindow window(*this, c.location, 800);
    c.open(window);
    // Set anew for each case, as the one picker serves all the windows.
    devices_.picker->selections = {{path}};
    // Requests add up over the cases, so the count is compared with the one before the presses: if
    // two were made earlier, this case must end at three.
    const qsizetype asked = devices_.picker->requests.size();
    // A press that fails ends the whole test, while the expectations below let the next screen
    // run.
    for (const QString& name : c.presses)
      ASSERT_TRUE(window.press(name)) << name.toStdString() << " at " << window.router()->location().toStdString()
                                      << " " << window.topPage()->metaObject()->className();
    // The picked file is read and refused after the last tap returns, so the note is read once
    // that work is done.
    settleUi();
    EXPECT_EQ(devices_.picker->requests.size(), asked + 1) << "the screen asked the picker";
    EXPECT_EQ(platform::ui::NoteHost::of(window.root.get())->currentText(),
              core::l10nOf(window.topPage()).photoUnreadableNamed(cut.name));
    // This would also hold for a screen that never reached its picker; the request count and the
    // note above rule that out.
    EXPECT_FALSE(c.took(window));
  }
}

}  // namespace
}  // namespace dorv
