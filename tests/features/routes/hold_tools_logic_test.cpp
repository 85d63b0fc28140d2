// The rules behind the hold tools: the tool choice's transitions, when the sticky tools show and
// which ends of their row fade, what the landscape editor hands back, and whom the co-author
// picker offers.
#include "features/routes/domain/co_author_candidates.h"
#include "features/routes/domain/hold_tool_choice.h"
#include "features/routes/domain/landscape_edit.h"
#include "features/routes/domain/sticky_tools_rules.h"

#include <gtest/gtest.h>

namespace dorv::routes {
namespace {

using Size = HoldMarkerSize;

// Spells out a whole choice for the failure message below: the type, then the size or "none" when
// no size is set, then "/lasso" when it is on. A failed row thus shows which part went wrong.
std::string describe(const HoldToolChoice& t) {
  std::string s = holdTypeName(t.type).toStdString() + "/";
  s += t.size ? holdMarkerSizeName(*t.size).toStdString() : "none";
  return s + (t.lasso ? "/lasso" : "");
}

TEST(HoldToolChoiceTest, TransitionsAsEveryOwnerAppliesThem) {
  const HoldToolChoice loupe{HoldType::top, std::nullopt, false};
  const HoldToolChoice large{HoldType::top, Size::large, false};
  const HoldToolChoice lassoLarge{HoldType::top, Size::large, true};
  // The two ways to pick a size differ in one point: `size` goes through withSize, which also
  // switches the lasso off, `sizeOnly` through withSizeOnly, which leaves the lasso as it was.
  enum class Tap { size, sizeOnly, lasso, loupe, type };
  struct Case {
    const char* name;
    HoldToolChoice from;
    Tap tap;
    HoldToolChoice expected;
  };
  // No start choice has size small or type feet, so a size or type tap that changed nothing would
  // fail its row. Leaving the loupe by the lasso or by a type gives medium, because the loupe
  // holds no size to keep.
  const Case cases[] = {
      {"size tile from the loupe", loupe, Tap::size, {HoldType::top, Size::small, false}},
      {"size tile turns the lasso off", lassoLarge, Tap::size, {HoldType::top, Size::small, false}},
      {"size chip before any photo keeps the lasso", lassoLarge, Tap::sizeOnly, {HoldType::top, Size::small, true}},
      {"size chip before any photo from the loupe", loupe, Tap::sizeOnly, {HoldType::top, Size::small, false}},
      {"lasso from the loupe marks with medium", loupe, Tap::lasso, {HoldType::top, Size::medium, true}},
      {"lasso keeps a chosen size", large, Tap::lasso, lassoLarge},
      {"loupe drops size and lasso", lassoLarge, Tap::loupe, loupe},
      {"type from the loupe marks with medium", loupe, Tap::type, {HoldType::feet, Size::medium, false}},
      {"type keeps a chosen size and the lasso", lassoLarge, Tap::type, {HoldType::feet, Size::large, true}},
  };
  for (const Case& c : cases) {
    HoldToolChoice next;
    switch (c.tap) {
      case Tap::size:
        next = c.from.withSize(Size::small);
        break;
      case Tap::sizeOnly:
        next = c.from.withSizeOnly(Size::small);
        break;
      case Tap::lasso:
        next = c.from.withLasso();
        break;
      case Tap::loupe:
        next = c.from.withLoupe();
        break;
      case Tap::type:
        next = c.from.withType(HoldType::feet);
        break;
    }
    EXPECT_EQ(next, c.expected) << c.name << ": got " << describe(next);
  }
}

TEST(HoldToolChoiceTest, WhichTileShowsSelected) {
  const HoldToolChoice loupe{HoldType::movement, std::nullopt, false};
  EXPECT_TRUE(loupe.loupe());
  EXPECT_FALSE(loupe.marking());
  // The loupe holds no size, so editorSize falls back to medium.
  EXPECT_EQ(loupe.editorSize(), Size::medium);
  for (Size s : {Size::small, Size::medium, Size::large}) EXPECT_FALSE(loupe.sizeTileSelected(s));
  // Choosing the lasso picks medium, yet only the lasso tile shows as chosen.
  const HoldToolChoice lasso = loupe.withLasso();
  EXPECT_FALSE(lasso.loupe());
  EXPECT_TRUE(lasso.marking());
  for (Size s : {Size::small, Size::medium, Size::large}) EXPECT_FALSE(lasso.sizeTileSelected(s)) << int(s);
  EXPECT_TRUE(lasso.withSize(Size::large).sizeTileSelected(Size::large));
}

TEST(StickyToolsRulesTest, WhereAnAnchorStands) {
  constexpr double topLine = 80, screen = 800;
  struct Case {
    const char* name;
    std::optional<AnchorGeometry> anchor;
    AnchorPlace expected;
  };
  // Geometry is top and height, and the bottom is their sum: 20 + 59 = 79 is above the top line at
  // 80, while 40 + 40 = 80 touches it and stays in view. At the other end the limit is 800 - 40 =
  // 760: a top of 761 counts as below, 760 does not.
  const Case cases[] = {
      {"not laid out counts as in view", std::nullopt, AnchorPlace::inView},
      {"bottom above the top line", AnchorGeometry{20, 59}, AnchorPlace::above},
      {"bottom on the top line is still in view", AnchorGeometry{40, 40}, AnchorPlace::inView},
      {"in the middle", AnchorGeometry{300, 40}, AnchorPlace::inView},
      {"top in the last 40 px counts as below", AnchorGeometry{761, 40}, AnchorPlace::below},
      {"top exactly 40 px above the bottom is in view", AnchorGeometry{760, 40}, AnchorPlace::inView},
      {"below the screen", AnchorGeometry{1200, 40}, AnchorPlace::below},
  };
  for (const Case& c : cases) EXPECT_EQ(stickyWhere(c.anchor, topLine, screen), c.expected) << c.name;
}

TEST(StickyToolsRulesTest, WhatTheBarShows) {
  using P = AnchorPlace;
  struct Case {
    const char* name;
    P types, tools;
    StickyShow expected;
  };
  // Nothing shows unless the form's type chooser has gone up. From then on the tools' place
  // decides: below the screen both parts show, on screen just the types, and once the tools have
  // gone up as well the bar hides.
  const Case cases[] = {
      {"top of the form, tools below", P::inView, P::below, {false, false}},
      {"top of the form, all in view", P::inView, P::inView, {false, false}},
      {"types gone up, tools below the screen", P::above, P::below, {true, true}},
      {"types gone up, form's tools on screen", P::above, P::inView, {true, false}},
      {"both gone up", P::above, P::above, {false, false}},
      {"types below (never the tools)", P::below, P::below, {false, false}},
  };
  for (const Case& c : cases) {
    const StickyShow got = stickyCheck(c.types, c.tools);
    EXPECT_EQ(got, c.expected) << c.name << ": types " << got.types << " tools " << got.tools;
    EXPECT_EQ(got.visible(), c.expected.types || c.expected.tools) << c.name;
  }
}

TEST(StickyToolsRulesTest, EdgeFadeEndsAndStops) {
  struct Case {
    const char* name;
    double offset, maxExtent;
    EdgeFadeEnds expected;
  };
  // An end fades when more than a pixel of content is hidden past it. With a maxExtent of 120,
  // offset 1 still counts as the start and 119.5 as the end; a maxExtent of 0 hides nothing and
  // fades neither.
  const Case cases[] = {
      {"content fits", 0, 0, {false, false}},
      {"at the start of a wider row", 0, 120, {false, true}},
      {"within a pixel of the start", 1, 120, {false, true}},
      {"scrolled in", 40, 120, {true, true}},
      {"at the far right", 120, 120, {true, false}},
      {"within a pixel of the end", 119.5, 120, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(edgeFadeEnds(c.offset, c.maxExtent), c.expected) << c.name;
  // The stop is a fraction of the row's width. At 220 px, 0.1 is 22 px; the same 22 px would be
  // 0.55 of a 40 px row, so the cap of 0.4 takes over. Width 0 gives the cap as well.
  EXPECT_DOUBLE_EQ(edgeFadeStop(220), 0.1);
  EXPECT_DOUBLE_EQ(edgeFadeStop(40), 0.4) << "clamped for a narrow row";
  EXPECT_DOUBLE_EQ(edgeFadeStop(0), 0.4) << "no width yet";
}

RoutePoint hold(double x, int photo, HoldType type = HoldType::movement) {
  RoutePoint p;
  p.x = x;
  p.y = 0.5;
  p.photoIndex = photo;
  p.type = type;
  return p;
}

TEST(LandscapeEditTest, WhatTheEditorHandsBack) {
  const QList<RoutePoint> given{hold(0.1, 1), hold(0.2, 0)};  // A on photo 1, B on photo 0
  const HoldToolChoice tool{HoldType::start, Size::medium, false};
  enum class Step { none, selectPhoto2, editShown, editShownThenBack };
  struct Case {
    const char* name;
    int photos, index;
    Step step;
    bool addPhoto;
    std::optional<LandscapeResult> expected;
  };
  // This hold is passed in with photoIndex 0 while photo 1 is open. The expected result carries
  // index 1, so applyCurrent must put the open photo's index on what it is given.
  RoutePoint edited = hold(0.9, 0, HoldType::top);
  RoutePoint editedOn1 = edited;
  editedOn1.photoIndex = 1;
  // A result comes back when the photo shown differs from the index passed in, when holds were
  // edited or when photos are to be added. That is why index 7 of 2 photos yields a result
  // untouched: it opens at 1, which is not 7.
  const Case cases[] = {
      {"closing at once gives none", 3, 1, Step::none, false, std::nullopt},
      {"another photo without edits", 3, 1, Step::selectPhoto2, false, LandscapeResult{false, given, 2}},
      {"add photos without edits", 3, 1, Step::none, true, LandscapeResult{true, given, 1}},
      {"an edit of photo 1 moves its holds to the end", 3, 1, Step::editShown, false,
       LandscapeResult{false, {hold(0.2, 0), editedOn1}, 1}},
      {"an index beyond the last photo opens on the last", 2, 7, Step::none, false, LandscapeResult{false, given, 1}},
  };
  for (const Case& c : cases) {
    LandscapeEdit edit(c.photos, c.index, given, tool);
    if (c.step == Step::selectPhoto2) edit.selectPhoto(2);
    if (c.step == Step::editShown) edit.applyCurrent({edited});
    // The first leave proceeds even when there is nothing to hand back, so an empty result must
    // not be read as a refusal to close.
    const LandscapeEdit::Leave leave = edit.leave(c.addPhoto);
    EXPECT_TRUE(leave.proceed) << c.name;
    EXPECT_EQ(leave.result, c.expected) << c.name;
    EXPECT_FALSE(edit.leave(c.addPhoto).proceed) << c.name << ": a second leave is ignored";
  }
}

TEST(LandscapeEditTest, CurrentHoldsAndClampedIndex) {
  // Photo 1 has two holds with photo 0's between them, so current() has to filter by photo and
  // keep the list order. The start index -3 is clamped to 0.
  LandscapeEdit edit(2, -3, {hold(0.1, 1), hold(0.2, 0), hold(0.3, 1)}, {});
  EXPECT_EQ(edit.index(), 0);
  ASSERT_EQ(edit.current().size(), 1);
  EXPECT_DOUBLE_EQ(edit.current()[0].x, 0.2);
  edit.selectPhoto(1);
  ASSERT_EQ(edit.current().size(), 2);
  EXPECT_DOUBLE_EQ(edit.current()[0].x, 0.1) << "list order";
  edit.selectPhoto(9);
  EXPECT_EQ(edit.index(), 1);
  // Moving between photos, even by a clamped index, does not count as a change of the holds.
  EXPECT_FALSE(edit.changed());
  edit.applyCurrent({});
  EXPECT_TRUE(edit.changed()) << "removing every hold of a photo is a change";
  EXPECT_EQ(edit.points().size(), 1);
}

TEST(CoAuthorCandidatesTest, FollowedFirstThenFollowersEachOnce) {
  struct Case {
    const char* name;
    QStringList following, followers;
    QString me;
    QSet<QString> leaveOut;
    QStringList expected;
  };
  const Case cases[] = {
      {"no follows at all", {}, {}, "me", {}, {}},
      {"followed and following offered once, in the followed order", {"b", "a"}, {"a", "c"}, "me", {}, {"b", "a", "c"}},
      {"never the user, the owner or a present co-author",
       {"me", "owner", "x"},
       {"y", "co"},
       "me",
       {"owner", "co"},
       {"x", "y"}},
      {"duplicates inside one list", {"a", "a"}, {"b", "b"}, "me", {}, {"a", "b"}},
  };
  // The two lists are joined first, followed before followers, and then the user and the leaveOut
  // set are taken out. In the third row "me" and "owner" go from the first list and "co" from the
  // second, which leaves x and y.
  for (const Case& c : cases)
    EXPECT_EQ(offeredCoAuthors(coAuthorCandidates(c.following, c.followers), c.me, c.leaveOut), c.expected) << c.name;
}

TEST(CoAuthorCandidatesTest, SearchMatchesAnywhereWithoutCase) {
  struct Case {
    const char* name;
    QString shown, typed;
    bool expected;
  };
  const Case cases[] = {
      {"empty search shows all", "Ada Bell", "", true},
      {"blank search shows all", "Ada Bell", "   ", true},
      {"inside the surname, other case", "Ada Bell", " BEL ", true},
      {"diacritics kept", QString::fromUtf8("Ján Šťastný"), QString::fromUtf8("ŠŤ"), true},
      {"no match", "Ada Bell", "bob", false},
  };
  // The typed text becomes a key before it is compared: " BEL " loses its outer spaces and matches
  // inside "Ada Bell" whatever the case, and a search of blanks alone hides nothing.
  for (const Case& c : cases) EXPECT_EQ(coAuthorMatches(c.shown, coAuthorSearchKey(c.typed)), c.expected) << c.name;
}

}  // namespace
}  // namespace dorv::routes
