// The join gate and the join link's page as climbers meet them over the program's backend and
// rules: joining by link without a tap, by a typed password in capitals, a wrong password, and the
// pages a gate shows instead of the form.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/widgets/form_fields.h"
#include "features/competitions/presentation/screens/comp_gate_screen.h"
#include "features/competitions/utils/password_hash.h"
#include "platform/device/haptics.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::competitions {
namespace {

using platform::device::HapticCue;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

// The trimmed text comes first and its lower-case form follows only when it differs, so "  Boulder
// " gives Boulder and boulder, while "1234" gives a single candidate. Text that trims to nothing
// gives an empty list, so there is nothing to try.
TEST(JoinCandidatesTest, TheTypedTextThenItsLowerCaseFormWhenItDiffers) {
  const struct {
    const char* typed;
    QStringList candidates;
  } cases[] = {
      {"  Boulder ", {"Boulder", "boulder"}},
      {"boulder", {"boulder"}},
      {"1234", {"1234"}},
      {"\u017DABA", {"\u017DABA", "\u017Eaba"}},
      {"   ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(joinCandidates(QString::fromUtf8(c.typed)), c.candidates) << c.typed;
}

class CompGateScreenTest : public test::ScreenTest {
 protected:
  // A competition whose climber password is `password`, as the organizer's settings store it.
  void seed(const QString& password, const Map& extra = {}) {
    // A running competition with scoring version 2 is the default because the gate answers it with
    // the password form; other versions and states take other paths.
    Map doc{{"name", "Boulder Cup"}, {"location", "Bratislava"},   {"creatorId", "org"},       {"status", "running"},
            {"scoringVersion", 2},   {"isHiddenFromWalls", false}, {"createdAt", Timestamp{1}}};
    // The extra fields go in after the defaults, so a key present in both, such as status, ends
    // with the test's value.
    for (auto it = extra.begin(); it != extra.end(); ++it) doc.insert(it.key(), it.value());
    // The password is kept beside the competition as two hashes, one of the exact text and one of
    // its lower-case form. A climber's lower-case candidate can therefore match even when the
    // organizer used capitals.
    serverWrite({Write::set("competitions/c1", doc),
                 Write::set("competitions/c1/private/secret",
                            Map{{"climberPassword", password},
                                {"climberPasswordHash", hashPassword(password)},
                                {"climberPasswordHashLower", hashPassword(password.toLower())}})});
  }
  // Asks the backend's own document rather than the screen, so a join counts only once the
  // participant write has arrived there.
  bool joined(const QString& uid) { return serverDocument("competitions/c1/participants/" + uid).has_value(); }
  core::DorvTextField* field(test::ProgramWindow& w) { return w.find<core::DorvTextField>("compGatePassword"); }
  // An empty result means that no error is visible, but also that the form is absaltogether
  // absent. Tests that rely on "" should first check that field() finds the password field.
  QString errorText(test::ProgramWindow& w) {
    auto* f = w.find<core::DorvFormField>("compGatePasswordField");
    return f && f->errorLine()->isVisible() ? f->errorLine()->text() : QString();
  }
  // The list collects the cues of the whole test and nothing here clears it, so comparing it with
  // one cue also shows that no other was played before.
  QList<HapticCue>& haptics() { return devices_.haptics->performed; }
};

TEST_F(CompGateScreenTest, AJoinLinkJoinsWithoutATapAndReplacesItselfWithTheLiveScreen) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seed("a/b c");
  // The token is the competition id, a dot and the percent-encoded password. %2F keeps the slash
  // from splitting the path and %20 stands for the space, so this one decodes to "a/b c", the
  // seeded password.
  test::ProgramWindow window(*this, "/comp/c1.a%2Fb%20c", 420);
  settleUi();
  EXPECT_TRUE(joined(uid));
  EXPECT_EQ(window.router()->location(), "/competitions/c1/live");
  // The link was the first location of this window. Had the live screen been pushed instead, the
  // gate would still lie beneath it and canPop() would be true.
  EXPECT_FALSE(window.router()->canPop()) << "the gate was replaced";
  EXPECT_EQ(haptics(), QList<HapticCue>{HapticCue::mediumImpact});
}

TEST_F(CompGateScreenTest, ALinkWithAWrongPasswordLeavesItInTheFieldWithTheError) {
  const QString uid = signInAs("Ada", "ada@example.org");
  seed("right");
  test::ProgramWindow window(*this, "/comp/c1.wrong", 420);
  settleUi();
  EXPECT_FALSE(joined(uid));
  ASSERT_NE(field(window), nullptr);
  // The password from the link is put into the field, so the climber can correct it instead of
  // typing it from nothing.
  EXPECT_EQ(field(window)->text(), "wrong");
  EXPECT_EQ(errorText(window), "Wrong password");
  EXPECT_EQ(haptics(), QList<HapticCue>{HapticCue::heavyImpact});
  EXPECT_EQ(window.router()->location(), "/comp/c1.wrong");
  test::renderToPng(window.topPage(), "comp_gate_wrong_password", 420, 700);

  // Typing clears the error; the corrected password joins on Enter.
  field(window)->selectAll();
  // The first key replaces the selected text; without the selection the field would end up holding
  // both the old and the new password.
  QTest::keyClicks(field(window), "right");
  // Checked before Enter is pressed, so it is the typing that removes the error and not the next
  // attempt.
  EXPECT_EQ(errorText(window), "");
  QTest::keyClick(field(window), Qt::Key_Return);
  settleUi();
  EXPECT_TRUE(joined(uid));
  EXPECT_EQ(window.router()->location(), "/competitions/c1/live");
}

TEST_F(CompGateScreenTest, APasswordTypedInCapitalsJoinsByItsLowerCaseForm) {
  const QString uid = signInAs("Bea", "bea@example.org");
  seed("boulder");
  test::ProgramWindow window(*this, "/walls", 420);
  // The gate is pushed on top of /walls to give the router a page to go back to, which the end of
  // this test depends on.
  window.router()->push("/competitions/c1/gate");
  settleUi();
  ASSERT_NE(field(window), nullptr);
  EXPECT_EQ(window.find<QLabel>("compGateLoggedInAs")->text(), "Logged in as: Bea");
  EXPECT_EQ(window.find<QLabel>("compGateLocation")->text(), "Bratislava");

  // An empty field or blanks: nothing happens.
  ASSERT_TRUE(window.press("compGateJoin"));
  // The first press met an empty field and the second meets three blanks. joinCandidates() returns
  // an empty list for both, so no attempt starts and neither an error nor a haptic cue follows.
  QTest::keyClicks(field(window), "   ");
  ASSERT_TRUE(window.press("compGateJoin"));
  settleUi();
  EXPECT_EQ(errorText(window), "");
  EXPECT_TRUE(haptics().isEmpty());

  // The eye hides and shows the typed text.
  field(window)->clear();
  QTest::keyClicks(field(window), "BOULDER");
  EXPECT_EQ(field(window)->echoMode(), QLineEdit::Normal);
  QAction* eye = field(window)->findChild<QAction*>("compGateEye");
  ASSERT_NE(eye, nullptr);
  // The tooltip names what the next trigger will do, not the current state: readable text offers
  // to hide, masked text offers to show.
  EXPECT_EQ(eye->toolTip(), "Hide password");
  eye->trigger();
  EXPECT_EQ(field(window)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(eye->toolTip(), "Show password");
  test::renderToPng(window.topPage(), "comp_gate_typed", 420, 700);

  // The candidates are BOULDER and then boulder. The stored hashes both come from "boulder", so
  // the first matches neither and the join succeeds with the second.
  ASSERT_TRUE(window.press("compGateJoin"));
  settleUi();
  EXPECT_TRUE(joined(uid));
  EXPECT_EQ(window.router()->location(), "/competitions/c1/live");
  // The live screen took the gate's place above /walls, so a single pop must arrive there.
  window.router()->pop();
  settleUi();
  EXPECT_EQ(window.router()->location(), "/walls") << "back from the live screen skips the gate";
}

TEST_F(CompGateScreenTest, ThePagesAGateShowsInsteadOfTheForm) {
  const QString uid = signInAs("Cyril", "cyril@example.org");
  const struct {
    const char* name;
    Map fields;            // of competitions/c1, none: no competition
    bool participant;      // the climber joined before
    const char* location;  // where the gate leads, or empty to stay
    const char* state;     // the gate's page when it stays
  } cases[] = {
      {"joined before", Map{{"status", "running"}}, true, "/competitions/c1/live", ""},
      {"finished, never joined", Map{{"status", "finished"}}, false, "/competitions/c1/live", ""},
      {"migrated, never joined", Map{{"status", "migrated"}}, false, "/competitions/c1/live", ""},
      {"the older attempt model", Map{{"scoringVersion", 1}}, false, "/competitions/c1/live", ""},
      {"a newer scoring version", Map{{"scoringVersion", 3}}, false, "", "update"},
      {"scheduled, not joined", Map{{"status", "scheduled"}}, false, "", "form"},
      {"no such competition", Map{{"missing", true}}, false, "", "missing"},
  };
  for (const auto& c : cases) {
    // The cases share one backend, so each begins by deleting the last one's documents. A
    // participant left by "joined before" would otherwise send the later cases to the live screen
    // for the wrong reason.
    serverWrite({Write::remove("competitions/c1/participants/" + uid), Write::remove("competitions/c1")});
    // The "missing" key is only a marker for this loop and is never written: it leaves the
    // competition document deleted.
    if (!c.fields.contains("missing")) seed("pw", c.fields);
    if (c.participant)
      serverWrite({Write::set("competitions/c1/participants/" + uid,
                              Map{{"uid", uid}, {"displayName", "Cyril"}, {"joinProof", hashPassword("pw")}})});
    test::ProgramWindow window(*this, "/walls", 420);
    window.router()->push("/competitions/c1/gate");
    settleUi();
    // Looks at the first character, so an empty string means that the gate is expected to stay.
    if (*c.location) {
      EXPECT_EQ(window.router()->location(), c.location) << c.name;
      // Being led to the live screen must not make a climber a participant: the document exists
      // afterwards only if the case wrote it beforehand.
      EXPECT_EQ(joined(uid), c.participant) << c.name << ": no participant write of its own";
      continue;
    }
    EXPECT_EQ(window.router()->location(), "/competitions/c1/gate") << c.name;
    auto* gate = window.find<CompGateScreen>("compGateScreen");
    ASSERT_NE(gate, nullptr) << c.name;
    EXPECT_EQ(gate->state(), c.state) << c.name;
  }
}

TEST_F(CompGateScreenTest, ATokenThatIsNoJoinTokenShowsTheNotAvailablePage) {
  signInAs("Ada", "ada@example.org");
  seed("pw");
  // Three ways to fail: no dot to separate id and password, a password of 65 characters, and one
  // that holds a line feed once %0A is decoded. The competition does exist, so the token alone is
  // the cause.
  for (const QString& location :
       {QStringLiteral("/comp/nodot"), QStringLiteral("/comp/c1.") + QString(65, QLatin1Char('x')),
        QStringLiteral("/comp/c1.a%0Ab")}) {
    test::ProgramWindow window(*this, location, 420);
    settleUi();
    EXPECT_EQ(window.find("compGateScreen"), nullptr) << location.toStdString();
    EXPECT_NE(window.find("compJoinLinkScreen"), nullptr) << location.toStdString();
  }
}

}  // namespace
}  // namespace dorv::competitions
