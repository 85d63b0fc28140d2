// Who reaches the organizer panel in the running program: a co-organizer of a competition passes
// the panel check and then the panel's guard, a climber who co-organizes nothing is sent to the
// profile. (The guard lets a user through while the list is still loading, so each test lets the
// check load it first.)
#include <gtest/gtest.h>

#include "features/competitions/presentation/providers/competition_providers.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using platform::async::test::capture;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

class CompetitionPanelAccessTest : public test::ScreenTest {
 protected:
  void seedCompetition(const QString& coOrganizer) {
    serverWrite({Write::set("competitions/c1", Map{{"name", "Cup"},
                                                   {"creatorId", "org"},
                                                   {"status", "scheduled"},
                                                   {"scoringVersion", 2},
                                                   {"createdAt", Timestamp{1}},
                                                   {"coAuthorIds", Array{coOrganizer}},
                                                   {"coAuthorNames", Array{"Cleo"}}})});
  }
  bool mayOpen(test::ProgramWindow& window) {
    auto out = capture(mayOpenCompPanel(window.container()));
    settleUi();
    EXPECT_TRUE(out->value);
    return out->value.value_or(false);
  }
};

TEST_F(CompetitionPanelAccessTest, ACoOrganizerOpensThePanel) {
  const QString uid = signInAs("Cleo", "cleo@example.org");
  seedCompetition(uid);
  test::ProgramWindow window(*this, "/walls", 420);
  EXPECT_TRUE(mayOpen(window));
  window.router()->go("/comp-panel");
  settleUi();
  EXPECT_EQ(window.router()->location(), "/comp-panel");
}

TEST_F(CompetitionPanelAccessTest, AClimberWhoCoOrganizesNothingIsSentToTheProfile) {
  signInAs("Cyril", "cyril@example.org");
  seedCompetition("someoneElse");
  test::ProgramWindow window(*this, "/walls", 420);
  EXPECT_FALSE(mayOpen(window));
  window.router()->go("/comp-panel");
  settleUi();
  EXPECT_EQ(window.router()->location(), "/profile");
}

}  // namespace
}  // namespace dorv::competitions
