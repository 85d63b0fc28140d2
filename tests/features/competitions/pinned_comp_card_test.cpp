// The pinned competition card on the walls tab: where a tap leads for each run state and viewer,
// and what the card shows.
#include <gtest/gtest.h>

#include <QLabel>

#include "features/competitions/presentation/widgets/pinned_comp_card.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// Holds the pinned card to its rules on two levels. A table first feeds a competition and an
// optional user id straight into the decision function and compares the lock flag and the
// destination. The fixture tests then sign in, write competition documents to the server and open
// a whole program window, where a card is found by its object name and pressed. The router's
// location after the next settle tells where the tap led, so the widget must agree with the paths
// in the table.
TEST(PinnedCompLookTest, DestinationByRunStateAndViewer) {
  enum class Viewer { spectator, organizerListedAsSpectator, other, signedOut };
  struct Case {
    CompetitionStatus status;
    Viewer viewer;
    bool locked;
    const char* destination;  // empty: a tap does nothing
  };
  // The gate opens only while a competition runs, whereas a plain spectator gets the watch path in
  // each listed state. An organizer who is also on the spectator list is treated like a stranger:
  // gate while running, locked otherwise.
  const Case cases[] = {
      {CompetitionStatus::running, Viewer::spectator, false, "/competitions/c1/watch"},
      {CompetitionStatus::running, Viewer::organizerListedAsSpectator, false, "/competitions/c1/gate"},
      {CompetitionStatus::running, Viewer::other, false, "/competitions/c1/gate"},
      {CompetitionStatus::running, Viewer::signedOut, false, "/competitions/c1/gate"},
      {CompetitionStatus::scheduled, Viewer::spectator, false, "/competitions/c1/watch"},
      {CompetitionStatus::scheduled, Viewer::organizerListedAsSpectator, true, ""},
      {CompetitionStatus::scheduled, Viewer::other, true, ""},
      {CompetitionStatus::scheduled, Viewer::signedOut, true, ""},
      {CompetitionStatus::finished, Viewer::spectator, false, "/competitions/c1/watch"},
      {CompetitionStatus::finished, Viewer::organizerListedAsSpectator, true, ""},
      {CompetitionStatus::finished, Viewer::other, true, ""},
      {CompetitionStatus::migrated, Viewer::signedOut, true, ""},
  };
  for (const Case& c : cases) {
    CompetitionEntity comp;
    comp.id = "c1";
    comp.status = c.status;
    comp.creatorId = "org";
    comp.coAuthorIds = {"co"};
    // "co" stands in both lists on purpose. Were it only here, that viewer would be the same case
    // as "fan" and get the watch path.
    comp.spectatorIds = {"fan", "co"};
    // Stays empty for the signed-out viewer, who has no id at all.
    std::optional<QString> uid;
    switch (c.viewer) {
      case Viewer::spectator:
        uid = "fan";
        break;
      case Viewer::organizerListedAsSpectator:
        uid = "co";
        break;
      case Viewer::other:
        uid = "someone";
        break;
      case Viewer::signedOut:
        break;
    }
    const PinnedCompLook look = pinnedCompLook(comp, uid);
    // Both enums appear as numbers in a failure; Viewer counts from 0, so a label ending in /1 is
    // the organizer on the spectator list.
    const std::string label = std::to_string(int(c.status)) + "/" + std::to_string(int(c.viewer));
    EXPECT_EQ(look.locked, c.locked) << label;
    // A card without a destination becomes an empty string here and so equals the table's "".
    EXPECT_EQ(look.destination.value_or(QString()), QString::fromUtf8(c.destination)) << label;
  }
}

class PinnedCompCardTest : public test::ScreenTest {
 protected:
  void seed(const QString& id, const char* status, const Map& extra = {}) {
    Map doc{{"name", "Cup " + id}, {"creatorId", "org"},         {"status", status},
            {"scoringVersion", 2}, {"isHiddenFromWalls", false}, {"createdAt", Timestamp{1}}};
    // The extras go in after the common fields, so a test names only what matters to it, such as a
    // location or the spectators.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    serverWrite({Write::set("competitions/" + id, doc)});
  }
};

TEST_F(PinnedCompCardTest, ATapOnARunningCardOpensTheGateALockedCardStays) {
  signInAs("Ada", "ada@example.org");
  seed("run", "running", {{"location", "Bratislava"}});
  seed("soon", "scheduled");
  test::ProgramWindow window(*this, "/walls", 420);
  settleUi();
  auto* soon = window.find<PinnedCompCard>("pinnedCompCard_soon");
  ASSERT_NE(soon, nullptr);
  EXPECT_TRUE(soon->look().locked);
  EXPECT_EQ(soon->findChild<QLabel*>("pinnedCompStatusBadge")->text(), "Getting ready");
  EXPECT_EQ(soon->findChild<QLabel*>("pinnedCompTrailing")->text(), "lock");
  // The label exists but is hidden, because this document was seeded without a location.
  EXPECT_FALSE(soon->findChild<QLabel*>("pinnedCompLocation")->isVisible());
  // The press itself must succeed on a locked card; what must not change is the location read
  // afterwards.
  ASSERT_TRUE(window.press("pinnedCompCard_soon"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/walls");

  auto* run = window.find<PinnedCompCard>("pinnedCompCard_run");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->findChild<QLabel*>("pinnedCompTitleBadge")->text(), "Competition");
  EXPECT_EQ(run->findChild<QLabel*>("pinnedCompStatusBadge")->text(), "Running");
  EXPECT_EQ(run->findChild<QLabel*>("pinnedCompName")->text(), "Cup run");
  EXPECT_EQ(run->findChild<QLabel*>("pinnedCompLocation")->text(), "Bratislava");
  EXPECT_EQ(run->findChild<QLabel*>("pinnedCompTrailing")->text(), "chevron_right");
  test::renderToPng(window.topPage(), "pinned_comp_cards", 420, 700);
  ASSERT_TRUE(window.press("pinnedCompCard_run"));
  settleUi();
  // Ada is neither the creator nor a listed spectator, so a running competition leads her to the
  // gate.
  EXPECT_EQ(window.router()->location(), "/competitions/run/gate");
}

TEST_F(PinnedCompCardTest, ASpectatorsTapOpensTheSpectatorScreenFromHome) {
  // The id has to come from the sign-in, since the document must list this very user; any other id
  // would make the card lead to the gate.
  const QString uid = signInAs("Fan", "fan@example.org");
  seed("run", "running", {{"spectatorIds", Array{uid}}, {"spectatorNames", Array{"Fan"}}});
  test::ProgramWindow window(*this, "/home", 420);
  settleUi();
  auto* card = window.find<PinnedCompCard>("pinnedCompCard_run");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->look().spectator);
  ASSERT_TRUE(window.press("pinnedCompCard_run"));
  settleUi();
  EXPECT_EQ(window.router()->location(), "/competitions/run/watch");
}

}  // namespace
}  // namespace dorv::competitions
