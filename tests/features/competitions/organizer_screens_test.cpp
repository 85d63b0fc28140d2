// The organizer's screens in the running program: the panel for organizers, administrators and
// co-organizers, the visibility bar publishing a draft (and another climber then finding it), the
// password row, the host cards (the invite code scanned and followed by a climber up to the join,
// the TV and console links, copying) and the access sheet from the navigation rail.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "core/config/app_hosts.h"
#include "core/utils/dorv_link.h"
#include "core/utils/web_links.h"
#include "core/widgets/qr_view.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/organizer/co_organized_comps_card.h"
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"
#include "features/competitions/presentation/organizer/comp_host_tools.h"
#include "features/competitions/presentation/organizer/comp_panel_screen.h"
#include "features/competitions/presentation/organizer/organizer_access_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/device/qr_code.h"
#include "platform/device/url_launcher.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/ui/controls.h"
#include "platform/ui/note_host.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// The tests share one course: sign in, write the server's documents, open a program window on a
// route, let it settle, then look at widgets or server documents. Signing in comes first where the
// documents need the uid. Addresses that the program opens end up in the fake launcher instead of
// a browser.
class OrganizerScreensTest : public test::ScreenTest {
 protected:
  OrganizerScreensTest() { core::setAppUrlLauncher(&launcher_); }
  // The program keeps a plain pointer to a member of this fixture. It has to be taken back here,
  // before the member is destroyed, or the next use would reach into freed memory.
  ~OrganizerScreensTest() override { core::setAppUrlLauncher(nullptr); }

  // A role is a document of its own under the uid. Without this call the signed-in user is an
  // ordinary climber, who may still be a co-organizer through a competition's `coAuthorIds`.
  void makeOrganizer(const QString& uid, const char* role = "organizer") {
    serverWrite({Write::set("roles/" + uid, Map{{"role", role}})});
  }
  void seed(const QString& id, const Map& extra = {}) {
    // The base is a published competition of the organizer "org" that is hidden from the walls and
    // has neither cover, password nor boulders. A test names only what differs.
    Map doc{{"name", "Cup " + id},
            {"location", "Brno"},
            {"creatorId", "org"},
            {"status", "scheduled"},
            {"scoringVersion", 2},
            {"isHiddenFromWalls", true},
            {"createdAt", Timestamp{1'700'000'000'000'000}}};
    // Entries of `extra` replace those of the same name, so {"status", "running"} wins over
    // "scheduled". A base field can be changed this way but not removed.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + id, doc)});
  }
  // The plain password and both hashes come from the same argument, so they cannot disagree. The
  // password is stored exactly as given, without trimming or a length check, which lets tests seed
  // one that is too short.
  void seedPassword(const QString& id, const QString& password) {
    serverWrite({Write::set("competitions/" + id + "/private/secret",
                            Map{{"climberPassword", password},
                                {"climberPasswordHash", hashPassword(password)},
                                {"climberPasswordHashLower", hashPassword(password.toLower())}})});
  }
  // The boulder counts as complete unless `incomplete` is passed, and only complete ones count
  // towards the plan.
  void seedBoulder(const QString& compId, const QString& id, bool incomplete = false) {
    serverWrite({Write::set("competitions/" + compId + "/boulders/" + id,
                            Map{{"name", "B " + id}, {"order", 0}, {"incomplete", incomplete}, {"grade", "6A"}})});
  }
  // A page of the program holding `widget`, as the organizer console would.
  template <typename W>
  W* host(test::ProgramWindow& window, W* widget) {
    // The panel is a child of the page and the layout moves `widget` into the panel, so Qt deletes
    // both with the page. The returned pointer is valid only as long as that page exists, and the
    // caller must not delete it.
    QWidget* page = window.topPage();
    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("organizerTestHost"));
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    column->addWidget(widget);
    // The stretch takes the spare height, so the widget stays at the top in its natural size
    // instead of filling the page.
    column->addStretch(1);
    // The size is taken once, and the panel does not follow a later resize of the page.
    panel->setGeometry(page->rect());
    panel->show();
    settleUi();
    return widget;
  }
  static QString note(test::ProgramWindow& window) {
    return platform::ui::NoteHost::of(window.root.get())->currentText();
  }
  static QString textOf(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
  }

  // It records every requested address in `launched`, even when `succeed` is false and the opening
  // is reported as failed.
  platform::device::FakeUrlLauncher launcher_;
};

TEST_F(OrganizerScreensTest, AnOrganizerSeesEveryPublishedCompetitionAndTheirOwnDrafts) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  // The name of two spaces is blank after trimming and must be shown as untitled, not as an empty
  // title.
  seed("mine", {{"creatorId", uid}, {"draft", true}, {"name", "  "}});
  seed("others", {{"draft", true}});
  seed("published", {{"status", "running"}});
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  auto* panel = window.find<CompPanelScreen>("compPanelScreen");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->state(), "list");
  const QStringList shown = panel->shownIds();
  // Both competitions have the same creation time from the base document, so the ids are compared
  // as a set and no order is claimed.
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), (QSet<QString>{"mine", "published"}));
  EXPECT_NE(window.find("compPanelAdd"), nullptr) << "organizers get the add button";
  QWidget* draft = window.find("compPanelTile_mine");
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(textOf(draft, "compPanelTileTitle"), "Untitled competition");
  const QString subtitle = textOf(draft, "compPanelTileSubtitle");
  EXPECT_TRUE(subtitle.startsWith("Draft – climbers don’t see it yet · Brno · ")) << subtitle.toStdString();
  // Two separators mean three parts: state, place and one more that is present but not compared
  // literally.
  EXPECT_EQ(subtitle.count(" · "), 2);
  EXPECT_TRUE(textOf(window.find("compPanelTile_published"), "compPanelTileSubtitle").startsWith("Running · Brno"));
  test::renderToPng(window.topPage(), "organizer_panel_organizer", 420, 700);

  ASSERT_TRUE(window.press("compPanelTile_mine"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/create?id=mine") << "a draft leads back into the wizard";
  // The first press has left the panel, so the way back is needed before the second tile can be
  // pressed.
  window.router()->go("/comp-panel");
  settleUi();
  ASSERT_TRUE(window.press("compPanelTile_published"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/published");
}

TEST_F(OrganizerScreensTest, AnAdministratorAlsoSeesOtherOrganizersDrafts) {
  const QString uid = signInAs("Ada", "ada@example.org");
  // Only the role differs from an organizer here. The draft belongs to "org" and names no
  // co-author, so it can be in the list only because of the administrator's role.
  makeOrganizer(uid, "admin");
  seed("others", {{"draft", true}});
  seed("published");
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  auto* panel = window.find<CompPanelScreen>("compPanelScreen");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->shownIds().size(), 2);
  EXPECT_TRUE(panel->shownIds().contains("others"));
}

TEST_F(OrganizerScreensTest, ACoOrganizerSeesOnlyTheirCompetitionsWithoutTheAddButton) {
  const QString uid = signInAs("Cleo", "cleo@example.org");
  // No role is written for Cleo; the entry in `coAuthorIds` alone makes her a co-organizer.
  seed("team", {{"coAuthorIds", Array{uid}}, {"coAuthorNames", Array{"Cleo"}}, {"draft", true}});
  seed("other");
  test::ProgramWindow window(*this, "/walls", 420);
  settleUi();
  window.router()->go("/comp-panel");
  settleUi();
  // The route has to hold for someone without a role. If it were turned away, the panel lookup
  // below would fail without telling why.
  ASSERT_EQ(window.router()->location(), "/comp-panel");
  auto* panel = window.find<CompPanelScreen>("compPanelScreen");
  ASSERT_NE(panel, nullptr);
  // The published "other" must be absent, although `compPanelList` keeps published competitions
  // for everyone. A co-organizer's list is thus narrower than that filter alone would make it.
  EXPECT_EQ(panel->shownIds(), QStringList{"team"});
  EXPECT_EQ(window.find("compPanelAdd"), nullptr);
  test::renderToPng(window.topPage(), "organizer_panel_co_organizer", 420, 700);
}

TEST_F(OrganizerScreensTest, AnEmptyPanelOffersToCreateACompetition) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  // One competition does exist, but it is someone else's draft. The empty state must follow from
  // what the user may see, not from what is stored.
  seed("others", {{"draft", true}});
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  auto* panel = window.find<CompPanelScreen>("compPanelScreen");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->state(), "empty");
  EXPECT_EQ(textOf(panel, "compPanelEmpty"), "No competitions yet");
  test::renderToPng(window.topPage(), "organizer_panel_empty", 420, 700);
  ASSERT_TRUE(window.press("compPanelCreate"));
  settleUi();
  // Without an id in the address the wizard starts a new competition, whereas a draft's tile adds
  // its id.
  EXPECT_EQ(window.router()->location(), "/comp-panel/create");
}

TEST_F(OrganizerScreensTest, TheHomeCardListsTheNewestCoOrganizedCompetitions) {
  const QString uid = signInAs("Cleo", "cleo@example.org");
  const Map team{{"coAuthorIds", Array{uid}}, {"coAuthorNames", Array{"Cleo"}}};
  // Each competition is created later than the one before, so c5 is the newest. c5 gets no name
  // and c4 is a draft, which puts both special cases among the three rows shown.
  for (int i = 1; i <= 5; ++i) {
    Map extra = team;
    extra.insert("createdAt", Timestamp{1'700'000'000'000'000 + i * 1'000'000});
    if (i == 5) extra.insert("name", "");
    if (i == 4) extra.insert("draft", true);
    seed(QStringLiteral("c%1").arg(i), extra);
  }
  // It is newer than c5 but finished, so it would take the first row if the card looked at the
  // date alone.
  seed("over", {{"coAuthorIds", Array{uid}}, {"status", "finished"}, {"createdAt", Timestamp{1'800'000'000'000'000}}});
  test::ProgramWindow window(*this, "/home", 420);
  settleUi();
  auto* card = window.find<CoOrganizedCompsCard>("coOrganizedCompsCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->shownIds(), (QStringList{"c5", "c4", "c3"}));
  QWidget* untitled = window.find("coOrganizedRow_c5");
  ASSERT_NE(untitled, nullptr);
  EXPECT_EQ(textOf(untitled, "coOrganizedName"), "Untitled competition");
  EXPECT_EQ(textOf(untitled, "coOrganizedState"), "Scheduled");
  EXPECT_EQ(textOf(window.find("coOrganizedRow_c4"), "coOrganizedState"), "Draft – climbers don’t see it yet");
  ASSERT_TRUE(window.press("coOrganizedRow_c4"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/create?id=c4");
}

TEST_F(OrganizerScreensTest, NoHomeCardWhenEveryCoOrganizedCompetitionIsOver) {
  const QString uid = signInAs("Cleo", "cleo@example.org");
  seed("f", {{"coAuthorIds", Array{uid}}, {"status", "finished"}});
  seed("m", {{"coAuthorIds", Array{uid}}, {"status", "migrated"}});
  test::ProgramWindow window(*this, "/home", 420);
  settleUi();
  // With nothing left to list, the card is missing altogether instead of standing there empty.
  EXPECT_EQ(window.find("coOrganizedCompsCard"), nullptr);
}

TEST_F(OrganizerScreensTest, MissingItemsWaitForEveryValueAndAPublishedCompetitionLacksNothing) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  // It has no name, cover, password or boulders. Only the absent draft mark keeps the list of
  // missing items empty.
  seed("pub", {{"name", ""}, {"creatorId", uid}});
  seed("draft", {{"creatorId", uid}, {"draft", true}, {"plannedBoulders", 2}});
  seedBoulder("draft", "b1");
  seedBoulder("draft", "b2", true);
  seedPassword("draft", " ab ");
  test::ProgramWindow window(*this, "/comp-panel", 420);
  platform::state::ProviderContainer& c = window.container();
  // No value and an empty list mean different things: the first says not known yet, the second
  // says nothing is missing. Reading before `settleUi` catches the first state.
  EXPECT_EQ(c.read(compMissingProvider("draft")), std::nullopt) << "nothing is known before the streams deliver";
  // The returned handles are held to the end of the test, so both providers are still being
  // listened to while their streams deliver and when the password changes later.
  auto keepPub = c.listen(compMissingProvider("pub"), [](const auto*, const auto&) {});
  auto keepDraft = c.listen(compMissingProvider("draft"), [](const auto*, const auto&) {});
  settleUi();
  EXPECT_EQ(c.read(compMissingProvider("pub")), QList<CompMissing>{})
      << "no draft: nothing is missing, not even a name";
  EXPECT_EQ(c.read(compMissingProvider("draft")),
            (QList<CompMissing>{CompMissing::cover, CompMissing::password, CompMissing::boulders}))
      << "a password of two characters after trimming counts as missing, the unfinished boulder does not count";
  // The new password reaches the provider without reopening the window. Only the password item
  // goes; the cover is still absent and one of the two planned boulders is unfinished.
  seedPassword("draft", "abc");
  settleUi();
  EXPECT_EQ(c.read(compMissingProvider("draft")), (QList<CompMissing>{CompMissing::cover, CompMissing::boulders}));
}

TEST_F(OrganizerScreensTest, TheBarShowsWhatADraftLacksAndLeadsBackIntoTheWizard) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  seed("d1", {{"creatorId", uid}, {"draft", true}, {"name", ""}, {"plannedBoulders", 20}});
  seedBoulder("d1", "b1");
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  // The entity carries only the id and two flags. The bar must take the rest from the stored
  // competition: the plan of 20 exists only there, and the place is not reported missing although
  // this entity has none.
  CompetitionEntity comp;
  comp.id = "d1";
  comp.draft = true;
  comp.isHiddenFromWalls = true;
  auto* bar = host(window, new CompVisibilityBar(comp));
  EXPECT_EQ(textOf(bar, "compVisibilityTitle"), "Hidden");
  EXPECT_EQ(textOf(bar, "compVisibilitySubtitle"), "Draft – climbers don’t see it yet");
  EXPECT_EQ(textOf(bar, "compVisibilityMissing"), "Still missing: name, cover photo, password, boulders (1/20)");
  // While anything is missing the switch is locked, and the only way on is back into the wizard.
  EXPECT_FALSE(bar->findChild<platform::ui::Switch*>("compVisibilitySwitch")->isEnabled());
  test::renderToPng(bar, "organizer_visibility_bar_draft", 420, 120);
  ASSERT_TRUE(window.press("compVisibilityContinue"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel/create?id=d1");
}

TEST_F(OrganizerScreensTest, PublishingACompleteDraftEndsItAndAnotherClimberFindsIt) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  // This draft has just enough: name and place from the base document, a cover, one complete
  // boulder for a plan of one, and a password of six characters.
  seed("cup", {{"creatorId", uid}, {"draft", true}, {"photoUrl", "https://example.org/c.jpg"}, {"plannedBoulders", 1}});
  seedBoulder("cup", "b1");
  seedPassword("cup", "secret");
  {
    // The inner block closes Olga's window before the next sign-in, so the climber's program
    // starts afresh and can know the competition only from the server.
    test::ProgramWindow window(*this, "/comp-panel", 420);
    settleUi();
    CompetitionEntity comp;
    comp.id = "cup";
    comp.draft = true;
    comp.isHiddenFromWalls = true;
    auto* bar = host(window, new CompVisibilityBar(comp));
    auto* sw = bar->findChild<platform::ui::Switch*>("compVisibilitySwitch");
    ASSERT_TRUE(sw->isEnabled()) << "a complete draft may be published";
    // The label still exists when nothing is missing; it is only hidden, so its visibility is
    // checked rather than its presence.
    EXPECT_FALSE(bar->findChild<QWidget*>("compVisibilityMissing")->isVisible());
    ASSERT_TRUE(window.press("compVisibilitySwitch"));
    settleUi();
    const std::optional<platform::docdb::Document> doc = serverDocument("competitions/cup");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->data.value("isHiddenFromWalls"), platform::docdb::Value(false));
    EXPECT_FALSE(doc->data.contains("draft")) << "publishing ends the draft in the same update";
    // The entity handed to the bar still says hidden draft. The new title shows that the bar
    // follows the stored state and not the copy it was built with.
    EXPECT_EQ(textOf(bar, "compVisibilityTitle"), "Everyone can see it");
    EXPECT_EQ(textOf(bar, "compVisibilitySubtitle"), "Whether climbers find it in the app");
    EXPECT_FALSE(bar->isWriting());
    EXPECT_EQ(note(window), "The competition is now visible in the wall overview");
    test::renderToPng(bar, "organizer_visibility_bar_visible", 420, 120);

    // Hiding it again only hides it.
    ASSERT_TRUE(window.press("compVisibilitySwitch"));
    settleUi();
    EXPECT_EQ(serverDocument("competitions/cup")->data.value("isHiddenFromWalls"), platform::docdb::Value(true));
    // Publishing cannot be undone into a draft: hiding writes only the one field, and the subtitle
    // keeps the wording for published competitions.
    EXPECT_FALSE(serverDocument("competitions/cup")->data.contains("draft"));
    EXPECT_EQ(textOf(bar, "compVisibilityTitle"), "Hidden");
    EXPECT_EQ(textOf(bar, "compVisibilitySubtitle"), "Whether climbers find it in the app");
    test::renderToPng(bar, "organizer_visibility_bar_hidden", 420, 120);
    // The third press leaves the competition visible, which the climber in the second half needs
    // to find it.
    ASSERT_TRUE(window.press("compVisibilitySwitch"));
    settleUi();
  }
  signInAs("Cyril", "cyril@example.org");
  test::ProgramWindow window(*this, "/walls", 420);
  settleUi();
  const auto active = window.container().read(activeCompetitionProvider);
  // The list is null until the stream has delivered, and it is dereferenced just below, so the
  // test has to stop here if it is missing.
  ASSERT_NE(active.valueOrNull(), nullptr);
  QStringList ids;
  for (const CompetitionEntity& c : *active.valueOrNull()) ids << c.id;
  EXPECT_TRUE(ids.contains("cup"));
  EXPECT_NE(window.find("pinnedCompCard_cup"), nullptr);
}

TEST_F(OrganizerScreensTest, AFailedPublishShowsTheErrorAndKeepsTheStoredValue) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  // Someone else's competition: the rules refuse the write.
  seed("theirs", {{"creatorId", "other"}});
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  CompetitionEntity comp;
  comp.id = "theirs";
  comp.isHiddenFromWalls = true;
  auto* bar = host(window, new CompVisibilityBar(comp));
  // The bar does not lock the switch for someone outside the team, because nothing is missing from
  // a published competition. The refusal comes only with the write.
  ASSERT_TRUE(bar->findChild<platform::ui::Switch*>("compVisibilitySwitch")->isEnabled());
  ASSERT_TRUE(window.press("compVisibilitySwitch"));
  settleUi();
  EXPECT_EQ(serverDocument("competitions/theirs")->data.value("isHiddenFromWalls"), platform::docdb::Value(true));
  // After the refusal the bar has to fall back to the stored value. A switch left on would claim a
  // visibility that the server never accepted.
  EXPECT_FALSE(bar->shownVisible());
  EXPECT_FALSE(bar->findChild<platform::ui::Switch*>("compVisibilitySwitch")->isChecked());
  EXPECT_FALSE(note(window).isEmpty()) << "the refusal is shown";
}

TEST_F(OrganizerScreensTest, ThePasswordRowShowsDotsAndCopiesOnlyWhileShown) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  seed("c1", {{"creatorId", uid}});
  // Two characters are too few to count as a password, yet the row still shows the stored value.
  // The 4 dots expected below do not reveal that it has only two.
  seedPassword("c1", "ab");
  seed("c2", {{"creatorId", uid}});
  seedPassword("c2", QString(30, 'x'));
  // This one gets no stored secret, so there is nothing to show or copy. The row explains that and
  // hides the eye.
  seed("old", {{"creatorId", uid}});
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* shortRow = new CompPasswordRow("c1");
  auto* longRow = new CompPasswordRow("c2");
  auto* oldRow = new CompPasswordRow("old");
  layout->addWidget(shortRow);
  layout->addWidget(longRow);
  layout->addWidget(oldRow);
  host(window, column);
  EXPECT_EQ(textOf(shortRow, "compPasswordValue"), QString(4, QChar(0x2022)));
  EXPECT_EQ(textOf(longRow, "compPasswordValue"), QString(12, QChar(0x2022)));
  EXPECT_EQ(textOf(oldRow, "compPasswordValue"), "Saved by an older version – set a new one in Edit");
  EXPECT_EQ(oldRow->findChild<QWidget*>("compPasswordEye")->isVisible(), false);
  test::renderToPng(column, "organizer_password_rows", 420, 200);

  QWidget* value = shortRow->findChild<QWidget*>("compPasswordValueTap");
  QTest::mouseClick(value, Qt::LeftButton);
  settleUi();
  // Nothing has been copied in this test yet, so an absent value proves that the tap did not write
  // even a row of dots to the clipboard.
  EXPECT_EQ(devices_.clipboard->readText(), std::nullopt) << "hidden, the value copies nothing";
  QWidget* eye = shortRow->findChild<QWidget*>("compPasswordEye");
  EXPECT_EQ(eye->toolTip(), "Show password");
  QTest::mouseClick(eye, Qt::LeftButton);
  settleUi();
  EXPECT_TRUE(shortRow->isShown());
  EXPECT_EQ(textOf(shortRow, "compPasswordValue"), "ab");
  EXPECT_EQ(eye->toolTip(), "Hide password");
  // The same widget that ignored the first click now copies, so the row keeps its child widgets
  // when the eye is pressed and only changes what they do.
  QTest::mouseClick(value, Qt::LeftButton);
  settleUi();
  EXPECT_EQ(devices_.clipboard->readText(), std::optional<QString>("ab"));
  EXPECT_EQ(note(window), "Password copied");
}

TEST_F(OrganizerScreensTest, TheInviteCodeLeadsAClimberThroughTheGateIntoTheCompetition) {
  const QString organizer = signInAs("Olga", "olga@example.org");
  makeOrganizer(organizer);
  // The space makes the password differ from its form in the address, "pa%20ss". It has to survive
  // encoding, the drawn code, parsing and the gate's check.
  const QString password = QStringLiteral("pa ss");
  seed("cup", {{"creatorId", organizer}, {"status", "running"}, {"isHiddenFromWalls", false}});
  seedPassword("cup", password);
  // Declared outside the block because the code is scanned in the organizer's window and used
  // after that window is gone.
  QString scanned;
  {
    test::ProgramWindow window(*this, "/comp-panel", 420);
    settleUi();
    CompetitionEntity comp;
    comp.id = "cup";
    comp.name = "Cup";
    auto* card = host(window, new CompInviteCard(comp));
    EXPECT_EQ(card->joinAddress(), compJoinUrl("cup", password));
    EXPECT_EQ(textOf(card, "compInvitePassword"), password);
    for (const char* button : {"compInviteFullscreen", "compInviteCopy", "compInviteTvBoard"})
      EXPECT_NE(card->findChild<QWidget*>(button), nullptr) << button;
    test::renderToPng(card, "organizer_invite_card", 420, 520);
    auto* qr = card->findChild<core::QrView*>("compInviteQr");
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->width(), 168);
    // The picture itself is decoded, as a camera would do, so a wrongly drawn code is noticed even
    // when `joinAddress` is right.
    const QStringList codes = platform::device::decodeQr(qr->render(2));
    // Exactly one code is required before taking the first, since `first` on an empty list is not
    // allowed.
    ASSERT_EQ(codes.size(), 1);
    scanned = codes.first();

    ASSERT_TRUE(window.press("compInviteCopy"));
    settleUi();
    EXPECT_EQ(devices_.clipboard->readText(), std::optional<QString>(scanned));
    ASSERT_TRUE(window.press("compInviteTvBoard"));
    settleUi();
    ASSERT_EQ(launcher_.launched.size(), 1);
    EXPECT_EQ(launcher_.launched.last().toString(), compBoardUrl("cup"));
  }
  EXPECT_EQ(scanned, compJoinUrl("cup", password));
  // The parser turns the web address into a path inside the program, or gives nothing for an
  // address it does not accept.
  const std::optional<QString> path = core::DorvLink::parse(scanned);
  ASSERT_TRUE(path);

  const QString climber = signInAs("Cyril", "cyril@example.org");
  test::ProgramWindow window(*this, "/walls", 420);
  settleUi();
  window.router()->push(*path);
  settleUi();
  // No password is typed anywhere in this test. The gate gets it from the path alone and then
  // moves the climber on to the live page.
  EXPECT_EQ(window.router()->location(), "/competitions/cup/live") << "the gate joined and went live";
  // Reaching the page is not enough: the server must hold a participant document under the
  // climber's uid.
  EXPECT_TRUE(serverDocument("competitions/cup/participants/" + climber));
}

TEST_F(OrganizerScreensTest, ATooShortPasswordShowsNoCodeAndOnlyTheBoard) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  seed("cup", {{"creatorId", uid}});
  // Four characters are stored, but two remain after trimming. The card must apply the same rule
  // as `compHasPassword` and offer no code that leads nowhere.
  seedPassword("cup", " ab ");
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  CompetitionEntity comp;
  comp.id = "cup";
  auto* card = host(window, new CompInviteCard(comp));
  EXPECT_TRUE(card->joinAddress().isEmpty());
  EXPECT_EQ(card->findChild<core::QrView*>("compInviteQr"), nullptr);
  EXPECT_EQ(card->findChild<QWidget*>("compInviteFullscreen"), nullptr);
  EXPECT_EQ(card->findChild<QWidget*>("compInviteCopy"), nullptr);
  EXPECT_EQ(textOf(card, "compInviteHint"), "Set a password in Settings – then the climbers’ QR code shows here.");
  // The board button stays because its address needs only the id. The launcher now reports failure
  // but still records the attempt, so one address is counted and the note tells of the error.
  launcher_.succeed = false;
  ASSERT_TRUE(window.press("compInviteTvBoard"));
  settleUi();
  EXPECT_EQ(launcher_.launched.size(), 1);
  EXPECT_EQ(note(window), "Something went wrong") << "a system without a browser";
}

TEST_F(OrganizerScreensTest, TheFullScreenPasswordFollowsTheWindow) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  seed("cup", {{"creatorId", uid}});
  seedPassword("cup", "abc");
  test::ProgramWindow window(*this, "/comp-panel", 800);
  settleUi();
  CompetitionEntity comp;
  comp.id = "cup";
  // The stored name is "Cup cup", so the title below shows that the screen uses the entity it was
  // given.
  comp.name = "Winter Cup";
  host(window, new CompInviteCard(comp));
  ASSERT_TRUE(window.press("compInviteFullscreen"));
  settleUi();
  auto* screen = window.find<CompPasswordScreen>("compPasswordScreen");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(textOf(screen, "compPasswordScreenTitle"), "Winter Cup");
  EXPECT_EQ(textOf(screen, "compPasswordScreenLabel"), "CLIMBER PASSWORD");
  // The smaller side decides, so the code fits in both directions. A smaller side of 600 gives
  // 372, while 1080 would give 669.6 and is held at 520.
  EXPECT_EQ(screen->qrSide(), compPasswordQrSide(std::min(screen->width(), screen->height())));
  test::renderToPng(screen, "organizer_password_screen_800", 800, 600);
  // The screen stays open during the resize, so the size of the code has to be worked out again
  // and not only when the screen is opened.
  window.resize(1920);
  settleUi();
  EXPECT_EQ(screen->qrSide(), compPasswordQrSide(std::min(screen->width(), screen->height())));
  test::renderToPng(screen, "organizer_password_screen_1920", 1920, 1080);
  ASSERT_TRUE(window.press("compPasswordScreenClose"));
  settleUi();
  EXPECT_EQ(window.find("compPasswordScreen"), nullptr);

  // A long password is scaled down as a whole to the page's width.
  CompPasswordScreen narrow(compJoinUrl("cup", QString(32, 'W')), QString(32, 'W'), "Cup");
  narrow.resize(400, 700);
  narrow.show();
  settleUi();
  auto* big = narrow.findChild<QLabel*>("compPasswordScreenPassword");
  ASSERT_NE(big, nullptr);
  // Below 64 pixels means the font really was reduced. The next check measures the text in that
  // font: it must stay within 360 of the page's 400, with half a pixel allowed for rounding.
  EXPECT_LT(big->font().pixelSize(), 64);
  EXPECT_LE(QFontMetricsF(big->font()).horizontalAdvance(big->text()), 360.5);
  EXPECT_EQ(narrow.qrSide(), 248) << "0.62 of 400";
}

TEST_F(OrganizerScreensTest, TheOnComputerCardOpensAndCopiesTheConsoleAddress) {
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  test::ProgramWindow window(*this, "/comp-panel", 420);
  settleUi();
  // Nothing is stored for this id. The card needs no document from the server, because the console
  // address is built from the id alone.
  CompetitionEntity comp;
  comp.id = "cup";
  auto* card = host(window, new CompOnComputerCard(comp));
  EXPECT_EQ(textOf(card, "compOnPcAddress"), compHostUrl("cup"));
  test::renderToPng(card, "organizer_on_computer_card", 420, 260);
  ASSERT_TRUE(window.press("compOnPcOpen"));
  settleUi();
  ASSERT_EQ(launcher_.launched.size(), 1);
  // The encoded form is compared because `compHostUrl` returns an encoded address, while the
  // default text of a QUrl may show some escapes decoded.
  EXPECT_EQ(launcher_.launched.first().toString(QUrl::FullyEncoded), compHostUrl("cup"));
  ASSERT_TRUE(window.press("compOnPcCopy"));
  settleUi();
  EXPECT_EQ(devices_.clipboard->readText(), std::optional<QString>(compHostUrl("cup")));
}

TEST_F(OrganizerScreensTest, TheRailOpensTheAccessSheetForAClimberAndThePanelForAnOrganizer) {
  signInAs("Cyril", "cyril@example.org");
  {
    // The wide window brings up the navigation rail, which the narrow ones in the other tests do
    // not use.
    test::ProgramWindow window(*this, "/walls", 1360);
    settleUi();
    ASSERT_TRUE(window.press("railItem:compPanel"));
    settleUi();
    auto* sheet = window.find<OrganizerAccessSheet>("organizerAccessSheet");
    ASSERT_NE(sheet, nullptr);
    // The sheet lies over the current page and is not a route of its own, so the location must not
    // change.
    EXPECT_EQ(window.router()->location(), "/walls");
    test::renderToPng(window.topPage()->window(), "organizer_access_sheet", 1360, 800);
    ASSERT_TRUE(window.press("compAccessMail"));
    settleUi();
    ASSERT_EQ(launcher_.launched.size(), 1);
    const QString mail = launcher_.launched.first().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(mail.startsWith("mailto:" + core::AppConfig::contactAddress() + "?subject=I%20want%20to"))
        << mail.toStdString();
    // The @ inside the account is encoded as %40, while the recipient before the question mark
    // keeps its plain one. The two line breaks end the account's line and add a blank one.
    EXPECT_TRUE(mail.contains("My%20account%3A%20cyril%40example.org%0A%0A")) << mail.toStdString();
    EXPECT_NE(window.find<OrganizerAccessSheet>("organizerAccessSheet"), nullptr) << "the sheet stays open";
  }
  const QString uid = signInAs("Olga", "olga@example.org");
  makeOrganizer(uid);
  test::ProgramWindow window(*this, "/walls", 1360);
  settleUi();
  // The same rail item now leads to the panel, since the role document exists. The check for the
  // absent sheet makes sure that the two ways do not both happen.
  ASSERT_TRUE(window.press("railItem:compPanel"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel");
  EXPECT_EQ(window.find("organizerAccessSheet"), nullptr);
}

}  // namespace
}  // namespace dorv::competitions
