// The navigation vocabulary's rules and the tab history, as tables.
#include <gtest/gtest.h>

#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/providers/shell_state_providers.h"
#include "features/home/presentation/tab_history.h"
#include "platform/state/provider_container.h"

namespace dorv::home {
namespace {

// A location lights an entry by whole path segments, not by bare text: "/walls/abc/routes/x"
// lights 1, while "/wallsx" returns the fallback it was given. In the rows that expect a match,
// the fallback differs from the expected entry, so a lookup that just returned its fallback would
// fail there.
TEST(LitNavEntry, LightsTheEntryOfTheLocation) {
  struct Case {
    const char* path;
    int fallback;
    int expected;
  };
  // Home is the exception to the segment rule: "/home-favorites" and "/home-latest" light 0
  // although no slash follows "home", but "/homework" does not. A plain prefix test on "/home"
  // would therefore be too wide, and a strict segment test too narrow.
  const Case cases[] = {
      {"/walls", 3, 1},
      {"/walls/abc/routes/x", 3, 1},
      {"/wallsx", 3, 3},
      {"/outdoor", 0, 1},
      {"/outdoor/area/a1", 0, 1},
      {"/comp-panel", 2, 5},
      {"/comp-panel/xyz", 2, 5},
      {"/comp-panel/create", 2, 5},
      {"/home", 4, 0},
      {"/home/x", 4, 0},
      {"/home-favorites", 4, 0},
      {"/home-latest", 4, 0},
      {"/homework", 4, 4},
      {"/training", 0, 2},
      {"/meetups", 0, 3},
      {"/meetups/m1", 0, 3},
      {"/profile", 0, 4},
      {"/profile/edit", 0, 4},
      {"/users/u1", 2, 2},
      {"/notifications", 3, 3},
      {"/", 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(litNavEntry(QString::fromUtf8(c.path), c.fallback), c.expected) << c.path << " fallback " << c.fallback;
}

TEST(AppNavDestination, BadgeAndSemanticLabel) {
  struct Case {
    int badge;
    const char* badgeShown;
    const char* label;
  };
  // The two texts part ways at ten: a badge of 12 is drawn as "9+" while the spoken label keeps
  // the exact "Meetups, 12". Zero and negative counts leave the label without a number.
  const Case cases[] = {
      {0, "", "Meetups"},     {-2, "", "Meetups"},       {1, "1", "Meetups, 1"},    {3, "3", "Meetups, 3"},
      {9, "9", "Meetups, 9"}, {10, "9+", "Meetups, 10"}, {12, "9+", "Meetups, 12"}, {250, "9+", "Meetups, 250"},
  };
  for (const auto& c : cases) {
    const AppNavDestination destination{QStringLiteral("Meetups"), QStringLiteral("event_available"), c.badge};
    EXPECT_EQ(badgeText(c.badge), QString::fromUtf8(c.badgeShown)) << "badge " << c.badge;
    EXPECT_EQ(semanticLabel(destination), QString::fromUtf8(c.label)) << "badge " << c.badge;
  }
}

// A step of a history script: a tab the shell comes to show (after a tap, a link or a back step
// carried out), or a back request with the step it must answer.
struct Step {
  // LeaveAnswered stands for the leave question being closed. It takes no tab, so the default of
  // -1 is not read for it.
  enum Kind { Show, Back, LeaveAnswered } kind;
  int tab = -1;  // Show: the tab shown; Back: the expected tab to switch to, -1 for the question, -2 ignored
};

// Plays one script against a fresh history, then compares what is left in it. The ASSERT inside
// returns from this function alone, so a failed script stops there and the caller's next scripts
// still run.
void runScript(const char* name, int startTab, const std::vector<Step>& steps, const QList<int>& historyAfter) {
  TabHistory history(startTab);
  // Plays the shell's part: back() is told which tab is showing, so this must be updated after
  // every shown tab and every back step that switches.
  int current = startTab;
  int n = 0;
  for (const auto& step : steps) {
    ++n;
    switch (step.kind) {
      case Step::Show:
        history.track(step.tab);
        current = step.tab;
        break;
      case Step::Back: {
        const auto answer = history.back(current);
        // The kind is asserted before the tab is compared, because the answer's tab is only looked
        // at for SwitchTab.
        if (step.tab >= 0) {
          ASSERT_EQ(answer.kind, TabHistory::BackStep::Kind::SwitchTab) << name << ", step " << n;
          EXPECT_EQ(answer.tab, step.tab) << name << ", step " << n;
          history.track(answer.tab);  // the shell shows the tab; a back step is not recorded
          current = answer.tab;
        } else if (step.tab == -1) {
          EXPECT_EQ(answer.kind, TabHistory::BackStep::Kind::AskToLeave) << name << ", step " << n;
          EXPECT_TRUE(history.isAskingLeave()) << name;
        } else {
          EXPECT_EQ(answer.kind, TabHistory::BackStep::Kind::Ignore) << name << ", step " << n;
        }
        break;
      }
      case Step::LeaveAnswered:
        // Closes the question opened by an AskToLeave answer. Until this runs, further back
        // requests are answered with Ignore.
        history.leaveQuestionClosed();
        break;
    }
  }
  EXPECT_EQ(history.entries(), historyAfter) << name;
}

TEST(TabHistory, BackWalksTheVisitedTabsThenHomeThenAsks) {
  using S = Step;
  // After the three shown tabs the history is 0, 1, 2 with walls showing. The backs take 2, 1 and
  // 0 off the end, and with nothing left and home showing, the fourth asks to leave.
  runScript("home walls training walls, then backs", 0,
            {{S::Show, 1}, {S::Show, 2}, {S::Show, 1}, {S::Back, 2}, {S::Back, 1}, {S::Back, 0}, {S::Back, -1}}, {});
  // Here the history is 1, 0 when the backs begin, so two of them empty it and leave walls
  // showing. The third back to 0 does not come from the history: it is the step home that precedes
  // the question.
  runScript("home walls home walls, then backs", 0,
            {{S::Show, 1}, {S::Show, 0}, {S::Show, 1}, {S::Back, 0}, {S::Back, 1}, {S::Back, 0}, {S::Back, -1}}, {});
  runScript("opened on training by a link", 2, {{S::Back, 0}, {S::Back, -1}}, {});
  runScript("a back while the question is open is ignored; after Stay it asks again", 0,
            {{S::Back, -1}, {S::Back, -2}, {S::LeaveAnswered}, {S::Back, -1}}, {});
  // The back to walls leaves only 0 in the history. Showing tab 4 then records the tab being left,
  // 1, which gives 0, 1; training is not put back.
  runScript("a tab shown after back steps is recorded again", 0,
            {{S::Show, 1}, {S::Show, 2}, {S::Back, 1}, {S::Show, 4}}, {0, 1});
}

TEST(TabHistory, KeepsEachTabOnceMostRecentLast) {
  struct Case {
    const char* name;
    QList<int> shown;
    QList<int> expected;
  };
  // What is recorded is the tab being left, not the one shown. For 1, 0, 1 from home, 0 is
  // recorded, then 1, then 0 again, whose older entry goes, leaving 1, 0.
  const Case cases[] = {
      {"home walls training walls", {1, 2, 1}, {0, 1, 2}},
      {"home walls home walls", {1, 0, 1}, {1, 0}},
      {"the same tab twice records nothing", {0, 0}, {}},
      {"all five", {1, 2, 3, 4}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    TabHistory history(0);
    for (int tab : c.shown) history.track(tab);
    EXPECT_EQ(history.entries(), c.expected) << c.name;
  }
}

TEST(TabHistory, HoldsAtMostTwelveEntries) {
  TabHistory history(0);
  // The numbers must all differ, since a repeated tab would merge with its earlier entry and the
  // limit would not be reached. Tracking 1 to 20 from 0 leaves tabs 0 to 19, and the oldest eight
  // drop out, so 8 to 19 remain.
  for (int tab = 1; tab <= 20; ++tab) history.track(tab);
  QList<int> expected;
  for (int tab = 8; tab <= 19; ++tab) expected.append(tab);
  EXPECT_EQ(history.entries(), expected);
}

TEST(ShellStateProviders, NotifyOnlyOnChangeAndTheTickAlways) {
  platform::state::ProviderContainer container;
  int tabChanges = 0, pipChanges = 0, ticks = 0;
  // The final counts also show that listening does not itself report the starting value: one tab
  // change in total comes from the first set(2) alone.
  auto tabs = container.listen(currentTabIndexProvider, [&](const int*, const int&) { ++tabChanges; });
  auto pip = container.listen(pipModeProvider, [&](const bool*, const bool&) { ++pipChanges; });
  auto tick = container.listen(homeRefreshTickProvider, [&](const int*, const int&) { ++ticks; });
  EXPECT_EQ(container.read(currentTabIndexProvider), 0);
  EXPECT_FALSE(container.read(pipModeProvider));

  container.notifier(currentTabIndexProvider).set(2);
  container.notifier(currentTabIndexProvider).set(2);
  // False is already the value, so this set must not count. Of the three pip calls only the first
  // set(true) is a change.
  container.notifier(pipModeProvider).set(false);
  container.notifier(pipModeProvider).set(true);
  container.notifier(pipModeProvider).set(true);
  // The tick has no meaning as a number; adding one makes every update a real change, so three
  // refreshes give three notifications.
  for (int i = 0; i < 3; ++i) container.notifier(homeRefreshTickProvider).update([](int v) { return v + 1; });

  EXPECT_EQ(tabChanges, 1) << "tapping training twice changes the index once";
  EXPECT_EQ(pipChanges, 1);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(container.read(homeRefreshTickProvider), 3);
}

}  // namespace
}  // namespace dorv::home
