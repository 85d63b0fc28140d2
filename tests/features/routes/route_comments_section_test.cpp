// A route's comments over the embedded backend with the program's rules: the newest 50, the
// badge of the author's progress, delete for the author and a menu for the others, posting one
// comment per five seconds.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/router/app_router.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_fields.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/presentation/widgets/route_comments_section.h"
#include "l10n/app_localizations.h"
#include "platform/docdb/timestamp.h"
#include "platform/docdb/write.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/state/scope.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/screen_fixture.h"
#include "tests/support/legibility.h"
#include "tests/support/render.h"
#include "tests/support/scoped_language.h"

namespace dorv::routes {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Write;

TEST(CommentBadges, TheAuthorsProgressWhenPosting) {
  const ::dorv::test::ScopedLanguage english("en");
  const l10n::AppLocalizations& l = core::l10nOf(nullptr);
  struct Case {
    Map data;
    CommentBadge badge;
    const char* text;
  };
  // Only a boolean true counts as sent. The third row holds the text "true", so it falls through
  // to its 2 attempts and reads as tried. A record with no fields at all is a project.
  const Case cases[] = {
      {{{"sent", true}, {"attempts", 0}}, CommentBadge::flash, "Flash"},
      {{{"sent", true}, {"attempts", 3}}, CommentBadge::sent, "I sent it! (3×)"},
      {{{"sent", "true"}, {"attempts", 2}}, CommentBadge::tried, "I tried it"},
      {{}, CommentBadge::project, "Project"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commentBadge(c.data), c.badge) << c.text;
    EXPECT_EQ(commentBadgeText(c.data, l), QString::fromUtf8(c.text));
  }
}

// Each test starts from one visible wall and route made by "setter", so the signed-in climber is a
// plain visitor to both. The rate limits are static state that outlives a test, so they are reset
// before and after; otherwise one test's post could block the next one's.
class RouteCommentsTest : public auth::test::ScreenTest {
 protected:
  RouteCommentsTest() {
    core::RateLimits::resetForTest();
    serverWrite({Write::set("walls/w1", Map{{"name", "North"}, {"creatorId", "setter"}, {"hidden", false}}),
                 Write::set("walls/w1/routes/r1", Map{{"name", "Crimp"}, {"creatorId", "setter"}, {"hidden", false}})});
  }
  ~RouteCommentsTest() override { core::RateLimits::resetForTest(); }
  // Opens the section alone in a phone-sized window. It has to be called after signing in and
  // writing the documents a test wants on screen, since it settles the first load before
  // returning.
  RouteCommentsSection* open() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* section = new RouteCommentsSection("w1", "r1");
    layout->addWidget(section);
    layout->addStretch(1);
    scope_->resize(420, 900);
    scope_->show();
    scope_->setChild(column);
    settleUi();
    return section;
  }
  // The minute sets both the text and the time, at 60,000,000 microseconds each, so a higher
  // number is a newer comment. Sent with 0 attempts gives each of them the flash badge.
  static Write comment(const QString& id, const QString& uid, int minute) {
    return Write::set("walls/w1/routes/r1/comments/" + id,
                      Map{{"uid", uid},
                          {"userName", "Eva"},
                          {"text", QStringLiteral("Beta %1").arg(minute)},
                          {"sent", true},
                          {"attempts", 0},
                          {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 + qint64(minute) * 60'000'000)}});
  }
  // Counts what is in the store itself, so a post that only appeared on screen would not pass.
  int storedComments() {
    return int(store_
                   ->runQuery(platform::backend::Caller::backendService(),
                              platform::docdb::Query::collection("walls/w1/routes/r1/comments"))
                   .documents.size());
  }
};

TEST_F(RouteCommentsTest, TheNewestFiftyWithDeleteForTheAuthorAndAMenuForOthers) {
  const QString uid = signInAs("Ada", "ada@example.org");
  QList<Write> writes;
  // Ids are padded to two digits, c00 to c59, and follow the time. Only the newest, c59, belongs
  // to the viewer, which makes sure it is among those shown.
  for (int i = 0; i < 60; ++i)
    writes << comment(QStringLiteral("c%1").arg(i, 2, 10, QChar('0')), i == 59 ? uid : "bea", i);
  serverWrite(writes);
  RouteCommentsSection* section = open();
  // With 60 stored and 50 shown, newest first, the list runs from c59 down to c10, and c00 to c09
  // are left out.
  ASSERT_EQ(section->shownPaths().size(), 50);
  EXPECT_EQ(section->shownPaths().first(), "walls/w1/routes/r1/comments/c59");
  EXPECT_EQ(section->shownPaths().last(), "walls/w1/routes/r1/comments/c10");
  const QList<QWidget*> tiles = section->findChildren<QWidget*>("commentTile");
  ASSERT_FALSE(tiles.isEmpty());
  int deletes = 0, menus = 0;
  for (QWidget* t : tiles) {
    // Each comparison adds 0 or 1. A tile carries either the delete button or the menu, so the two
    // counts, 1 and 49, add up to the 50 shown.
    deletes += t->findChild<QPushButton*>("commentDelete") != nullptr;
    menus += t->findChild<QPushButton*>("commentMenu") != nullptr;
  }
  EXPECT_EQ(deletes, 1) << "only the viewer's own comment";
  EXPECT_EQ(menus, 49);
  ::dorv::test::renderToPng(section->window(), "route_comments", 420, 900);
}

TEST_F(RouteCommentsTest, APostGoesInOneBatchWithItsStampAndASecondWithinFiveSecondsDoesNot) {
  const QString uid = signInAs("Ada", "ada@example.org");
  RouteCommentsSection* section = open();
  EXPECT_NE(section->findChild<QLabel*>("commentsEmpty"), nullptr);
  auto* send = section->findChild<QPushButton*>("commentSend");
  auto* field = section->field();
  QTest::keyClicks(field, "   ");
  EXPECT_FALSE(send->isEnabled()) << "blanks only";
  // The blanks around the text are kept in the field and do not stop sending; the posted comment
  // below is checked without them.
  field->setPlainText("  Heel hook the arete  ");
  EXPECT_TRUE(send->isEnabled());
  send->click();
  // Checked before settleUi, which would let the post finish and end the sending state.
  ASSERT_TRUE(section->isSending());
  // isVisibleTo asks whether the button would show if the section did, so the answer does not
  // depend on the window itself being on screen.
  EXPECT_FALSE(send->isVisibleTo(section)) << "a progress circle stands in its place";
  EXPECT_TRUE(section->findChild<QWidget*>("commentSending")->isVisibleTo(section));
  settleUi();
  EXPECT_TRUE(send->isVisibleTo(section));
  EXPECT_FALSE(section->findChild<QWidget*>("commentSending")->isVisibleTo(section));
  ASSERT_EQ(storedComments(), 1);
  ASSERT_EQ(section->shownPaths().size(), 1);
  // The field is emptied once the post has succeeded; the refused post further down keeps its text
  // instead.
  EXPECT_TRUE(field->toPlainText().isEmpty());
  const auto texts = section->findChildren<QLabel*>("commentText");
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts.first()->text(), "Heel hook the arete");
  EXPECT_EQ(section->findChild<QLabel*>("commentBadge")->text(), "Project") << "no record of the route: a project";

  field->setPlainText("Again");
  // Follows the first post at once, well inside the five seconds. The button may be clicked, but
  // the limit stops the write, and the climber's text stays in the field to be sent later.
  send->click();
  settleUi();
  EXPECT_EQ(storedComments(), 1) << "a second comment within five seconds writes nothing";
  EXPECT_EQ(field->toPlainText(), "Again");
  (void)uid;
}

// A pasted comment of 150 climbers stops where the stored text's bound does, and is stored.
TEST_F(RouteCommentsTest, ACommentOfEmojiStopsAtTheStoredBoundAndIsStored) {
  signInAs("Ada", "ada@example.org");
  RouteCommentsSection* section = open();
  // This character lies above U+FFFF, so it takes two UTF-16 units in a QString. The 150 climbers
  // are 300 units, and size() counts units, not visible characters.
  const char32_t climber = 0x1F9D7;
  section->field()->setPlainText(QString::fromUcs4(&climber, 1).repeated(150));
  // The field itself cuts the text as it is set. Without that, the longer text would reach the
  // store and could be refused there.
  EXPECT_EQ(section->field()->toPlainText().size(), RouteCommentsSection::kMaxLength);
  section->findChild<QPushButton*>("commentSend")->click();
  settleUi();
  EXPECT_EQ(storedComments(), 1);
}

}  // namespace
}  // namespace dorv::routes

namespace dorv::routes {
namespace {

// The field shows its hint and up to three lines whole inside its themed padding, and the row
// starts with the signed-in climber's avatar.
TEST_F(RouteCommentsTest, TheInputShowsWholeLinesBesideTheClimbersAvatar) {
  signInAs("Ada Lovelace", "ada@example.org");
  RouteCommentsSection* section = open();
  core::DorvTextArea* field = section->field();
  // Heights are worked out from the field's own font and document margin, so the test holds
  // whatever the theme's sizes are. The margin counts twice, for top and bottom.
  const double line = QFontMetricsF(field->document()->defaultFont()).lineSpacing();
  const double margins = 2 * field->document()->documentMargin();
  struct Case {
    const char* text;
    int lines;
  };
  // An empty field still takes one line, for the hint, and five lines are held at the height of
  // three.
  const Case cases[] = {{"", 1}, {"one\ntwo", 2}, {"one\ntwo\nthree", 3}, {"1\n2\n3\n4\n5", 3}};
  for (const Case& c : cases) {
    field->setPlainText(QString::fromUtf8(c.text));
    settleUi();
    // The two bounds pin the number of whole lines: for "one\ntwo" the viewport must hold the
    // margins and two lines but stay below the margins and three. The viewport is measured, not
    // the field, because padding around it shows no text.
    EXPECT_GE(field->viewport()->height(), margins + c.lines * line) << c.text;
    EXPECT_LT(field->viewport()->height(), margins + (c.lines + 1) * line) << c.text << ": no room for a line more";
  }
  auto* avatar = section->findChild<QWidget*>("commentInputAvatar");
  ASSERT_NE(avatar, nullptr);
  EXPECT_TRUE(avatar->isVisibleTo(section));
}

// The flash, sent and tried badges read at 4.5:1 on their tints over the card, in both themes.
TEST_F(RouteCommentsTest, TheBadgesReadInBothThemes) {
  signInAs("Ada", "ada@example.org");
  const auto posted = [](const QString& id, bool sent, int attempts, int minute) {
    return Write::set("walls/w1/routes/r1/comments/" + id,
                      Map{{"uid", "bea"},
                          {"userName", "Bea"},
                          {"text", "Beta"},
                          {"sent", sent},
                          {"attempts", attempts},
                          {"createdAt", Timestamp::fromMicros(1'700'000'000'000'000 + qint64(minute) * 60'000'000)}});
  };
  // One comment for each badge: sent with 0 attempts is a flash, sent with 3 a send, 2 attempts
  // without a send a try, and neither a project.
  serverWrite({posted("flash", true, 0, 1), posted("sent", true, 3, 2), posted("tried", false, 2, 3),
               posted("project", false, 0, 4)});
  for (const core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
    const bool dark = mode == core::ThemeMode::dark;
    // The mode in the scope and the current theme are set together and before open(), so the new
    // section is built with matching colours. Each pass opens a section of its own.
    platform::state::Scope<core::ThemeMode>::provide(scope_.get(), mode);
    core::AppTheme::setCurrent(dark ? core::AppTheme::darkTheme() : core::AppTheme::lightTheme());
    RouteCommentsSection* section = open();
    ASSERT_EQ(section->shownPaths().size(), 4);
    // Counting the badges keeps the loop honest: if none were found under that name, no contrast
    // would be measured and the test would pass without checking anything.
    int badges = 0;
    for (const ::dorv::test::TextLook& look : ::dorv::test::textLooks(section->window())) {
      if (look.name != "commentBadge") continue;
      ++badges;
      if (look.text == "Project") continue;  // muted on purpose: the theme's muted text on the border
      EXPECT_GE(::dorv::test::contrastRatio(look.colour, look.behind), 4.5)
          << (dark ? "dark: " : "light: ") << look.text.toStdString() << " " << look.colour.name().toStdString()
          << " on " << look.behind.name().toStdString();
    }
    EXPECT_EQ(badges, 4) << (dark ? "dark" : "light");
    ::dorv::test::renderToPng(section->window(), dark ? "comment_badges_dark" : "comment_badges_light", 420, 900);
  }
  // The current theme is shared by the whole program, so it is put back to light for the tests
  // that follow.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

}  // namespace
}  // namespace dorv::routes
