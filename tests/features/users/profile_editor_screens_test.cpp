// The profile editor and the contact tiles as a climber meets them in the program's window: the
// form filled from the user document, the name rule, saving, leaving with and without edits, the
// photo sheet; a contact tile's tap and long press; and two climbers, one editing contacts while
// the other watches them on the profile.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/data/database_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/web_links.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/screens/edit_profile_screen.h"
#include "features/profile/presentation/profile_contacts.h"
#include "features/profile/presentation/profile_hero.h"
#include "features/users/presentation/screens/user_profile_screen.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/auth/auth_client.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/storage/storage.h"
#include "platform/ui/note_host.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::profile {
namespace {

using namespace std::chrono_literals;
using platform::docdb::Map;
using platform::docdb::Value;
using platform::docdb::Write;
using test::ProgramWindow;

// Expected texts come from the English localizations. The static keeps the looked-up object for
// the whole run, so the returned reference stays valid.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// Whether a visible label of any window reads the text.
bool shows(const QString& text) {
  // Goes through the top-level widgets and not just one page, so a question that opens outside the
  // page is found too. isVisible() demands that the label is really on screen.
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == text) return true;
  return false;
}

// Opens the program's own window at a route and works it by object names. Tests sign in and write
// the user document first, open a ProgramWindow, press and type, and then compare three things:
// the page on top, the note shown and the document on the server.
class ProfileEditorTest : public test::ScreenTest {
 protected:
  // Signing in comes first because the document's path needs the uid. The set then replaces
  // whatever the sign-in stored, so the document holds the three base fields plus the given ones;
  // a given field of the same name wins.
  QString signInWithProfile(const Map& fields = {}) {
    const QString uid = signInAs("Eva", "eva@example.org");
    Map data{{"uid", uid}, {"displayName", "Eva"}, {"email", "eva@example.org"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) data.insert(it.key(), it.value());
    serverWrite({Write::set("users/" + uid, data)});
    return uid;
  }
  // Types as a user into the field of that name (its whole text replaced).
  void type(const ProgramWindow& w, const QString& name, const QString& text) {
    // Goes through key events rather than setText(), so the field's length limit and its reactions
    // to typing apply as for a user. Backspace on the selected text empties the field; an empty
    // text therefore stops there and leaves it cleared.
    auto* field = w.find<QLineEdit>(name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
    settleUi();
  }
  // Null when another page is on top, which the tests use to tell that the editor has closed.
  EditProfileScreen* editor(const ProgramWindow& w) { return dynamic_cast<EditProfileScreen*>(w.topPage()); }
  // Reads the server's copy, not the client's. A missing document gives an empty map, so
  // contains() and value() can be used without asking first.
  Map userDoc(const QString& uid) {
    const auto doc = serverDocument("users/" + uid);
    return doc ? doc->data : Map();
  }
  // A host that is no longer showing may still remember its last text, so the text is passed on
  // only while the note is up.
  QString note(const ProgramWindow& w) {
    auto* host = platform::ui::NoteHost::of(w.root->window());
    return host->isShowing() ? host->currentText() : QString();
  }
};

TEST_F(ProfileEditorTest, FormIsFilledFromTheDocumentAndSavesOnlyWhatWasEdited) {
  // Starts with some fields set and others missing, so that saving can be seen to keep, change,
  // add and delete.
  const QString uid = signInWithProfile({{"bio", "Crimps"}, {"instagram", "@eva"}, {"climbProfile1", "a.example"}});
  ProgramWindow window(*this, "/profile/edit", 420);
  EditProfileScreen* screen = editor(window);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->shown(), EditProfileScreen::Shown::form);
  EXPECT_EQ(window.find<QLineEdit>("editName")->text(), "Eva");
  EXPECT_EQ(window.find<QPlainTextEdit>("editBio")->toPlainText(), "Crimps");
  EXPECT_EQ(window.find<QLineEdit>("editInstagram")->text(), "@eva");
  // "Crimps" has six letters, hence 6 of the 200 allowed.
  EXPECT_EQ(window.find<QLabel>("editBioCounter")->text(), "6 / 200");
  // The first link and the empty second show; the third waits for the second.
  EXPECT_NE(window.find<QLineEdit>("editClimbSite2"), nullptr);
  EXPECT_EQ(window.find<QLineEdit>("editClimbSite3"), nullptr);
  // Text in the second link makes room for the third. It is cleared again right after, so that the
  // second link is not part of what gets saved below.
  type(window, "editClimbSite2", "b.example");
  EXPECT_NE(window.find<QLineEdit>("editClimbSite3"), nullptr);
  type(window, "editClimbSite2", "");
  test::renderToPng(window.root->window(), "profile_editor_filled", 420, 1600);

  // One letter is refused under the field, nothing written; the next change clears the error.
  type(window, "editName", " a ");
  ASSERT_TRUE(window.press("saveProfile"));
  settleUi();
  // The error line belongs to the form field wrapped around the line edit, which is reached as the
  // edit's parent.
  auto* nameField = dynamic_cast<core::DorvFormField*>(window.find<QLineEdit>("editName")->parentWidget());
  ASSERT_NE(nameField, nullptr);
  EXPECT_TRUE(nameField->errorLine()->isVisible());
  EXPECT_EQ(nameField->errorLine()->text(), en().profileNameInvalid());
  // The server is asked, since the refusal has to happen before any write. " a " has three
  // characters but only one letter once trimmed.
  EXPECT_EQ(userDoc(uid).value("displayName"), Value("Eva"));
  test::renderToPng(window.root->window(), "profile_editor_name_error", 420, 900);
  // 41 letters are typed and 40 remain. The same typing is the change that takes the error away.
  type(window, "editName", QString(41, 'x'));
  EXPECT_EQ(window.find<QLineEdit>("editName")->text().size(), 40) << "typing stops at the limit";
  EXPECT_FALSE(nameField->errorLine()->isVisible());

  type(window, "editName", "  Eva Novak ");
  type(window, "editInstagram", "");
  type(window, "editTelegram", " @eva_t ");
  // The store refuses the write: the note asks to check the fields; the form stays as typed.
  transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
  ASSERT_TRUE(window.press("saveProfile"));
  settleUi();
  EXPECT_EQ(note(window), en().errorSaveCheckFields());
  // The same object must still be on top: a rebuilt editor would have lost what was typed.
  EXPECT_EQ(editor(window), screen);
  EXPECT_EQ(window.find<QLineEdit>("editTelegram")->text(), " @eva_t ");
  EXPECT_EQ(userDoc(uid).value("displayName"), Value("Eva"));

  // Only one call was set to fail, so a second press with the unchanged form goes through. This
  // shows that a refused save leaves the button usable.
  ASSERT_TRUE(window.press("saveProfile"));
  settleUi();
  const Map saved = userDoc(uid);
  // The name and the handle arrive trimmed although the form held their blanks. The bio and the
  // first link were not touched and must come out unchanged.
  EXPECT_EQ(saved.value("displayName"), Value("Eva Novak"));
  EXPECT_EQ(saved.value("telegram"), Value("@eva_t"));
  EXPECT_FALSE(saved.contains("instagram")) << "a cleared contact is deleted";
  EXPECT_EQ(saved.value("bio"), Value("Crimps"));
  EXPECT_EQ(saved.value("climbProfile1"), Value("a.example"));
  EXPECT_EQ(note(window), en().profileSaved());
  EXPECT_EQ(editor(window), nullptr) << "the editor closed";
  EXPECT_EQ(window.router()->location(), "/profile");
}

TEST_F(ProfileEditorTest, LeavingAsksOnlyAfterAnEditAndKeepsTheTextWhenStaying) {
  const QString uid = signInWithProfile({{"bio", "Crimps"}});
  {
    // In a block of its own, so the first window is destroyed before the second one opens on the
    // same session.
    ProgramWindow window(*this, "/profile/edit", 420);
    ASSERT_TRUE(window.press("editProfileClose"));
    settleUi();
    EXPECT_EQ(editor(window), nullptr) << "nothing edited: the close button leaves at once";
  }
  ProgramWindow window(*this, "/profile/edit", 420);
  QPlainTextEdit* bio = window.find<QPlainTextEdit>("editBio");
  ASSERT_NE(bio, nullptr);
  bio->setFocus();
  // The cursor is moved to the end so that the blank lands behind the text. "Crimps" and "Crimps "
  // differ only there, which shows that the editor compares untrimmed text when it looks for
  // edits.
  bio->moveCursor(QTextCursor::End);
  QTest::keyClick(bio, Qt::Key_Space);
  settleUi();
  ASSERT_TRUE(editor(window)->form().dirty()) << "a blank at the end is an edit";
  // A blocked back (Escape, the mouse's back button) asks at once: no keyboard to close first.
  window.router()->maybePop();
  settleUi();
  ASSERT_TRUE(shows(en().profileUnsavedBody()));
  test::renderToPng(window.root->window(), "profile_editor_unsaved", 420, 800);
  // Staying must bring back the very same text, trailing blank included.
  ASSERT_TRUE(window.press("unsavedStay"));
  settleUi();
  ASSERT_NE(editor(window), nullptr);
  EXPECT_EQ(window.find<QPlainTextEdit>("editBio")->toPlainText(), "Crimps ");

  // Meanwhile the document changes: the edited bio stays, an untouched field follows.
  serverWrite({Write::update("users/" + uid, {{"bio", "Slopers"}, {"website", "eva.example"}})});
  settleUi();
  // The two fields part ways: the bio was edited, so the climber's version is kept over the
  // server's, while the website was untouched and takes the new value.
  EXPECT_EQ(window.find<QPlainTextEdit>("editBio")->toPlainText(), "Crimps ");
  EXPECT_EQ(window.find<QLineEdit>("editWebsite")->text(), "eva.example");

  // Staying did not settle the matter: the form is still edited, so leaving asks again, this time
  // from the close button.
  ASSERT_TRUE(window.press("editProfileClose"));
  settleUi();
  ASSERT_TRUE(window.press("unsavedDiscard"));
  settleUi();
  EXPECT_EQ(editor(window), nullptr);
  // "Slopers" is the value from the server write above. Finding it here means that neither the
  // typed bio nor the old one was written on leaving.
  EXPECT_EQ(userDoc(uid).value("bio"), Value("Slopers")) << "discarding writes nothing";
}

TEST_F(ProfileEditorTest, PhotoIsChangedAndRemovedAtOnceWithItsFile) {
  const QString uid = signInWithProfile();
  ProgramWindow window(*this, "/profile/edit", 420);
  EXPECT_EQ(window.find<QLabel>("editAvatarInitial")->text(), "E");
  type(window, "editName", "");
  EXPECT_EQ(window.find<QLabel>("editAvatarInitial")->text(), "L");
  // The name is put back to its saved value. The form then counts as unedited again, which the
  // check after the upload relies on.
  type(window, "editName", "Eva");

  // Without a photo the sheet offers only a new one; cancelling the picker changes nothing.
  ASSERT_TRUE(window.press("editAvatar"));
  settleUi();
  EXPECT_NE(window.find("profileChangePhoto"), nullptr);
  EXPECT_EQ(window.find("profileRemovePhoto"), nullptr);
  // The fake picker has no selection queued at this point, which stands for a cancelled dialog.
  ASSERT_TRUE(window.press("profileChangePhoto"));
  settleUi();
  EXPECT_FALSE(editor(window)->isPhotoBusy());
  EXPECT_FALSE(userDoc(uid).contains("photoUrl"));

  // A picker that fails says so in a note and leaves the photo as it was.
  devices_.picker->failure = std::make_exception_ptr(std::runtime_error("no dialog"));
  ASSERT_TRUE(window.press("editAvatar"));
  settleUi();
  ASSERT_TRUE(window.press("profileChangePhoto"));
  settleUi();
  EXPECT_FALSE(editor(window)->isPhotoBusy());
  EXPECT_FALSE(note(window).isEmpty()) << "the failure is told";
  EXPECT_FALSE(userDoc(uid).contains("photoUrl"));
  // Without this the later attempts would run into the same failure.
  devices_.picker->failure.reset();

  // A real picture is drawn and saved, because the upload reads the file from disk.
  QImage image(1600, 1200, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const QString file = testBackend_.filePath("me.png");
  ASSERT_TRUE(image.save(file));
  devices_.picker->selections.append({file});
  ASSERT_TRUE(window.press("editAvatar"));
  settleUi();
  ASSERT_TRUE(window.press("profileChangePhoto"));
  // One settling is not counted on to finish the upload. The loop handles events and moves the
  // interface's clock on by a millisecond each turn until the editor is no longer busy, and gives
  // up after the limit.
  platform::async::test::processEventsUntil(
      [&] {
        advanceUi(1ms);
        return !editor(window)->isPhotoBusy();
      },
      10000);
  // The path inside the address is percent-encoded, so each slash shows as %2F. The address must
  // name the user's own folder.
  const QString url = userDoc(uid).value("photoUrl").toString();
  ASSERT_TRUE(url.contains("users%2F" + uid + "%2F")) << url.toStdString();
  // Counts the files in the user's folder. A listing that gave no value returns -1, which cannot
  // be mistaken for an empty folder.
  const auto listed = [&] {
    auto list = platform::async::test::capture(storage_->ref("users/" + uid).listAll());
    settleUi();
    return list->value ? int(list->value->items.size()) : -1;
  };
  EXPECT_EQ(listed(), 1);
  // The photo is written at once and not with the form, so leaving now must not ask about unsaved
  // changes.
  EXPECT_FALSE(editor(window)->form().dirty()) << "a photo change is no text edit";

  ASSERT_TRUE(window.press("editAvatar"));
  settleUi();
  // Offered now that there is a photo. Removing it has to clear the field and delete the stored
  // file; the listing below covers the second half.
  ASSERT_NE(window.find("profileRemovePhoto"), nullptr);
  test::renderToPng(window.root->window(), "profile_editor_photo_sheet", 420, 800);
  ASSERT_TRUE(window.press("profileRemovePhoto"));
  settleUi();
  EXPECT_FALSE(userDoc(uid).contains("photoUrl"));
  EXPECT_EQ(listed(), 0) << "the removed photo's file is gone";
}

TEST_F(ProfileEditorTest, ContactTileOpensItsLinkOrCopiesAndALongPressCopies) {
  signInWithProfile();
  platform::device::FakeUrlLauncher launcher;
  // Replaces the launcher for the whole program, so taps are recorded instead of opening anything.
  core::setAppUrlLauncher(&launcher);
  ProgramWindow window(*this, "/home", 420);
  struct Case {
    ContactKind kind;
    const char* value;
    const char* opened;  // empty: nothing opens
    const char* copied;  // after a tap; empty: nothing copied
  };
  // Four outcomes of a tap: a web link opens, a phone number opens as a tel link, free text
  // without a link is copied, and a website value that gives no link neither opens nor copies
  // anything.
  const Case cases[] = {{ContactKind::instagram, " @eva ", "https://instagram.com/eva", ""},
                        {ContactKind::phone, "+421 900 123", "tel:+421900123", ""},
                        {ContactKind::other, "Signal: eva", "", "Signal: eva"},
                        {ContactKind::website, "file:///etc/passwd", "", ""}};
  for (const Case& c : cases) {
    // The launcher and the clipboard are shared by all cases, so both are emptied first; a text
    // left from the case before would otherwise pass for this one's.
    launcher.launched.clear();
    devices_.clipboard->writeText(QString());
    int opened = 0;
    // The callback counts the openings the tile reports, to be compared with what the launcher
    // really received.
    auto* tile = new ProfileContactTile(
        {c.kind, QString::fromUtf8(c.value), 0}, [&opened] { ++opened; }, window.topPage());
    tile->resize(200, 64);
    tile->show();
    settleUi();
    QTest::mouseClick(tile, Qt::LeftButton);
    settleUi();
    const bool opens = *c.opened != '\0';
    ASSERT_EQ(launcher.launched.size(), opens ? 1 : 0) << c.value;
    if (opens) {
      EXPECT_EQ(launcher.launched.front().toString(), QString::fromUtf8(c.opened)) << c.value;
    }
    EXPECT_EQ(opened, opens ? 1 : 0) << c.value;
    EXPECT_EQ(devices_.clipboard->readText().value_or(QString()), QString::fromUtf8(c.copied)) << c.value;

    // Held, any tile copies its trimmed text and says so; nothing opens.
    QTest::mousePress(tile, Qt::LeftButton);
    advanceUi(ProfileContactTile::kLongPress);
    QTest::mouseRelease(tile, Qt::LeftButton);
    settleUi();
    EXPECT_EQ(devices_.clipboard->readText(), QString::fromUtf8(c.value).trimmed()) << c.value;
    EXPECT_EQ(launcher.launched.size(), opens ? 1 : 0) << c.value;
    EXPECT_EQ(note(window), en().profileContactCopied()) << c.value;
    // Deleted at once, since the next case puts its tile in the same place on the page.
    delete tile;
  }
  // The fake launcher is a local object, so the program-wide pointer to it is cleared before the
  // test returns.
  core::setAppUrlLauncher(nullptr);

  // Every kind in one section, two tiles a row.
  auto* section = new ProfileContactsSection({{ContactKind::instagram, "@eva", 0},
                                              {ContactKind::telegram, "t.me/eva", 0},
                                              {ContactKind::facebook, "facebook.com/eva/", 0},
                                              {ContactKind::website, "www.eva.example/about", 0},
                                              {ContactKind::phone, "+421 900 123 456", 0},
                                              {ContactKind::whatsapp, "+421 900 123 456", 0},
                                              {ContactKind::other, "Signal: eva", 0},
                                              {ContactKind::climbSite, "a.example/eva", 0},
                                              {ContactKind::climbSite, "b.example/eva", 1},
                                              {ContactKind::climbSite, "c.example/eva", 2}},
                                             std::nullopt, window.topPage());
  // The width is the window's 420 less 16 on either side. If the section gives no height for that
  // width, 400 is used so that it still has room.
  section->setGeometry(16, 16, 388, section->heightForWidth(388) > 0 ? section->heightForWidth(388) : 400);
  section->show();
  settleUi();
  ASSERT_EQ(section->tiles().size(), 10);
  EXPECT_EQ(section->tiles().at(0)->width(), section->tiles().at(1)->width());
  // QRect::right() is x + width - 1, so one more has to be taken off. With a tile at 0 that is 190
  // wide, right() is 189, and a neighbour at 190 + kGap gives exactly kGap.
  EXPECT_EQ(section->tiles().at(1)->x() - section->tiles().at(0)->geometry().right() - 1, ProfileContactsSection::kGap);
  EXPECT_EQ(section->tiles().at(2)->x(), section->tiles().at(0)->x()) << "the third tile starts the second row";
  test::renderToPng(section, "profile_contact_kinds", 388, section->height());
  delete section;
}

TEST_F(ProfileEditorTest, EditProfileButtonOpensTheEditor) {
  signInWithProfile();
  ProgramWindow window(*this, "/home", 420);
  auto* button = new EditProfileButton(window.topPage());
  button->setGeometry(0, 0, 400, 60);
  button->show();
  settleUi();
  // The widget itself is only the frame; the clickable part is the named button inside it.
  auto* pill = button->findChild<QAbstractButton*>("editProfileButton");
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->text(), en().editProfile());
  QTest::mouseClick(pill, Qt::LeftButton);
  settleUi();
  // Both the location and the page on top are compared, so a changed address without the editor
  // would not pass.
  EXPECT_EQ(window.router()->location(), "/profile/edit");
  EXPECT_NE(editor(window), nullptr);
}

TEST_F(ProfileEditorTest, AnotherClimbersHeaderCountsFollowsAndItsFiguresOpenTheLists) {
  // A follow's id is the follower, an underscore, then the followed. Cyril and Ada follow each
  // other, so Ada starts with one follower and follows one.
  serverWrite({Write::set("users/ada", {{"uid", "ada"}, {"displayName", "Ada"}}),
               Write::set("users/cyril", {{"uid", "cyril"}, {"displayName", "Cyril"}}),
               Write::set("follows/cyril_ada", {{"followerId", "cyril"}, {"followedId", "ada"}}),
               Write::set("follows/ada_cyril", {{"followerId", "ada"}, {"followedId", "cyril"}})});
  const QString me = signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/users/ada", 420);
  const auto figure = [&](const char* name) {
    QWidget* stat = window.find(QLatin1String(name));
    return stat ? stat->findChild<QLabel*>("heroStatValue")->text() : QStringLiteral("<none>");
  };
  EXPECT_EQ(figure("heroSends"), "0");
  EXPECT_EQ(figure("heroFollowers"), "1");
  EXPECT_EQ(figure("heroFollowing"), "1");
  ASSERT_TRUE(window.press("followButton"));
  settleUi();
  // The press must create the document under Ben's uid, and the figure must rise from 1 to 2
  // without the page being opened again.
  EXPECT_TRUE(serverDocument("follows/" + me + "_ada").has_value());
  EXPECT_EQ(figure("heroFollowers"), "2") << "the figure follows the follow documents";
  auto* hero = window.find<ProfileHero>("profileHero");
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->chipLabels().isEmpty()) << "another climber's header shows no role";
  ASSERT_TRUE(window.press("heroFollowers"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/users/ada/followers");
  // Goes back to the profile, since the second figure can be pressed only there.
  window.router()->pop();
  settleUi();
  ASSERT_TRUE(window.press("heroFollowing"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/users/ada/following");
}

TEST_F(ProfileEditorTest, AnotherClimberSeesContactsLiveAndCannotWriteThem) {
  // Ada's device: her own sign-in and database client, her editor in a session of its own.
  platform::auth::AuthClient adaAuth(*accounts_, testBackend_.filePath("ada-session.json"));
  // The token source ties the database client below to Ada's sign-in, so what her editor writes is
  // judged by the server as hers, while the fixture's own client acts for Ben.
  core::AuthTokenSource adaTokens(adaAuth);
  auto signingIn = platform::async::test::capture(
      adaAuth.signInWithCredential(googleCredentialFor("Ada Horváth", "ada@example.org")));
  settle();
  ASSERT_TRUE(signingIn->done && !signingIn->error);
  const QString ada = adaAuth.currentUser()->uid;
  // A database file of its own keeps her local data apart from Ben's; changes can pass between the
  // two only by way of the server.
  auto adaClient = testBackend_.makeClient(adaTokens, "ada.db");
  serverWrite({Write::set("users/" + ada, {{"uid", ada}, {"displayName", "Ada Horváth"}})});
  // Her container gets the current user as a fixed value, because it overrides nothing but the
  // database and the user. The uid must be the signed-in one, or the editor would open another
  // document.
  auth::AppUser adaUser;
  adaUser.uid = ada;
  adaUser.displayName = "Ada Horváth";
  auto adaContainer = std::make_unique<platform::state::ProviderContainer>(std::vector<platform::state::Override>{
      core::databaseProvider.overrideWithValue(adaClient->db.get()),
      auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>(adaUser))});
  platform::state::ProviderScope adaScreen(std::move(adaContainer));
  adaScreen.resize(420, 1400);
  auto* adaEditor = new EditProfileScreen;
  adaScreen.setChild(adaEditor);
  adaScreen.show();
  settleUi();
  ASSERT_EQ(adaEditor->shown(), EditProfileScreen::Shown::form);

  // Ben on Ada's profile: no contacts yet, so no contacts section.
  const QString ben = signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/users/" + ada, 420);
  ASSERT_NE(window.find("profileHero"), nullptr);
  // Without contacts the whole section is absent, not just empty, so the later writes have to make
  // it appear on a page already open.
  EXPECT_EQ(window.find("profileContactsSection"), nullptr);
  EXPECT_NE(window.find("followButton"), nullptr);

  // Types into Ada's editor, which stands in her own scope and not in a ProgramWindow. The lambda
  // refers to the variable adaEditor, so after it is pointed at a new editor the same helper works
  // on that one.
  const auto typeOnAda = [&](const char* name, const QString& text) {
    auto* field = adaEditor->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(field, nullptr) << name;
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
  };
  typeOnAda("editInstagram", "@ada");
  typeOnAda("editPhone", "+421 900 111 222");
  typeOnAda("editClimbSite1", "crags.example/ada");
  QTest::mouseClick(adaEditor->findChild<QAbstractButton*>("saveProfile"), Qt::LeftButton);
  // One settling covers the whole way: Ada's save, the server, and Ben's open page.
  settleUi();
  const auto tileLabels = [&] {
    QStringList labels;
    // Also while the overview tab is not the one shown.
    for (ProfileContactsSection* section : window.topPage()->findChildren<ProfileContactsSection*>())
      for (ProfileContactTile* tile : section->tiles()) labels << tile->shownLabel();
    return labels;
  };
  // The tiles keep the fixed order of contacts, whatever order Ada typed them in. The climbing
  // site shows only its host.
  EXPECT_EQ(tileLabels(), QStringList({"@ada", "+421 900 111 222", "crags.example"}));
  EXPECT_TRUE(shows(en().profileContacts()));
  test::renderToPng(window.root->window(), "profile_other_with_contacts", 420, 1400);

  // Ada clears her phone: it leaves Ben's view, who meanwhile looks at her sends.
  ASSERT_TRUE(window.press("heroSends"));
  settleUi();
  // Saving finished the first editor's work, so a new one is opened; it fills itself from the
  // saved document, and only the phone is then cleared.
  auto* again = new EditProfileScreen;
  adaScreen.setChild(again);
  adaEditor = again;
  settleUi();
  typeOnAda("editPhone", "");
  QTest::mouseClick(adaEditor->findChild<QAbstractButton*>("saveProfile"), Qt::LeftButton);
  settleUi();
  EXPECT_EQ(tileLabels(), QStringList({"@ada", "crags.example"}));
  // Ada's change makes the page build itself again while Ben is on the tab of her sends. His
  // choice has to survive that.
  EXPECT_NE(window.find("profileSentTab"), nullptr) << "the page built again stays on the tab Ben chose";

  // Ben's own client cannot write Ada's document.
  auto writing = platform::async::test::capture(
      db_->doc("users/" + ada).set({{"instagram", "@ben"}}, platform::docdb::SetOptions::mergeAll()));
  settleUi();
  // The write must come to an end and fail: a write left pending would not show that the server
  // refused it.
  ASSERT_TRUE(writing->done);
  ASSERT_TRUE(writing->error);
  EXPECT_TRUE(platform::async::describeError(writing->error).contains("permission-denied"))
      << platform::async::describeError(writing->error).toStdString();
  settleUi();
  // The server's document is unchanged, and below, Ben's tiles must show "@ada" too, so his client
  // may not go on showing the value that was refused.
  EXPECT_EQ(userDoc(ada).value("instagram"), Value("@ada"));
  EXPECT_EQ(tileLabels(), QStringList({"@ada", "crags.example"}));
  (void)ben;
}

// Another climber's profile in Russian: the month after "since" is in its in-sentence form, and a
// handle written with markup and a slash is shown as it was written.
TEST_F(ProfileEditorTest, OtherProfileShowsTheJoinedMonthInASentenceAndAHandleAsWritten) {
  // The time stamp falls on 15 December 2026 at noon UTC, in the middle of the month, so the time
  // zone of the machine cannot move it into another one. Signing in as Ben afterwards makes this
  // somebody else's profile.
  const QString ada = signInWithProfile(
      {{"instagram", "<i>ig</i>"}, {"createdAt", platform::docdb::Timestamp::fromMicros(1'797'336'000'000'000)}});
  signInAs("Ben", "ben@example.org");
  ProgramWindow window(*this, "/users/" + ada, 420, "ru");
  ASSERT_NE(window.find("profileHero"), nullptr);
  auto* hero = window.find<ProfileHero>("profileHero");
  ASSERT_NE(hero, nullptr);
  // The language's own spaces (a narrow no-break one before "г.") read as spaces here.
  QString subtitle = hero->subtitleText();
  // Both special spaces are replaced by plain ones, so the comparison does not hang on which of
  // them the language data uses.
  subtitle.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
  EXPECT_EQ(subtitle, QStringLiteral("Участник с декабря 2026 г."));
  QStringList labels;
  for (ProfileContactTile* tile : window.topPage()->findChildren<ProfileContactTile*>()) {
    // The tile's own text and the text handed to its label are both collected, so the markup is
    // seen to reach the label unchanged.
    labels << tile->shownLabel();
    labels << tile->findChild<QLabel*>("contactLabel")->text();
  }
  // Two equal entries mean exactly one tile. The slash in the closing tag must not be read as the
  // end of an address path, which would have cut the handle short.
  EXPECT_EQ(labels, QStringList({"@<i>ig</i>", "@<i>ig</i>"}));
}

}  // namespace
}  // namespace dorv::profile
