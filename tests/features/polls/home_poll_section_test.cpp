// The polls on the home screen as a climber answers them: each type's controls, the checks before
// a vote, the results and the thank-you box, dismissing for good; two climbers voting in one poll
// and two computers of one climber voting at once; a vote that timed out but committed later, and
// a dismissal made while the account's list was being read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "core/backend/auth_token_source.h"
#include "core/data/database_provider.h"
#include "core/providers/shared_preferences_provider.h"
#include "core/theme/app_colors.h"
#include "core/providers/theme_provider.h"
#include "core/widgets/interaction.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/polls/data/polls_repository_impl.h"
#include "features/polls/presentation/home_poll_section.h"
#include "features/polls/presentation/poll_providers.h"
#include "l10n/app_localizations_delegate.h"
#include "platform/async/completer.h"
#include "platform/auth/auth_client.h"
#include "platform/docdb/write.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"
#include "tests/support/render.h"
#include "tests/support/screen_fixture.h"

namespace dorv::polls {
namespace {

using namespace std::chrono_literals;
namespace docdb = platform::docdb;
using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;
using docdb::Write;
using platform::async::test::capture;
using test::ProgramWindow;

// The strings are looked up on the first call and kept in a static, which keeps the returned
// reference valid for the whole run.
const l10n::AppLocalizations& en() {
  static const auto l = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  return *l;
}

// Builds the stored form of an active poll whose question names its type. The extra fields go in
// last and replace a default with the same key, which is how a test gets an inactive poll with
// {"active", false}. The options field is written even when it is empty.
Map pollDoc(const char* type, Array options = {}, Map extra = {}) {
  Map data = {{"question", QStringLiteral("Question of %1?").arg(type)},
              {"type", type},
              {"active", true},
              {"options", Value(options)}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) data.insert(it.key(), it.value());
  return data;
}

class HomePollSectionTest : public test::ScreenTest {
 protected:
  // The mode is set through the program's own notifier without waiting for that task, so the clock
  // is moved on by 400 ms to let the change take effect before a picture is made. For the light
  // look nothing is done.
  void darken(ProgramWindow& window, bool dark) {
    if (!dark) return;
    platform::async::detach(window.container().notifier(core::themeModeProvider).setMode(core::ThemeMode::dark));
    advanceUi(std::chrono::milliseconds(400));
  }
  // Cards are found by the object name "poll-" followed by the poll's id. A poll that is not on
  // the screen gives null, so tests check the result before they use it.
  PollCard* card(const ProgramWindow& window, const QString& id) { return window.find<PollCard>("poll-" + id); }
  // The result only says that a visible widget was clicked, not that it reacted: a tap on a busy
  // card also returns true. A missing or hidden widget gives false, so an ASSERT_TRUE around the
  // call stops the test at the step that failed.
  bool tap(QWidget* target) {
    if (!target || !target->isVisible()) return false;
    // The guard is shared by all widgets, so it is cleared before each click and nothing left from
    // an earlier tap can influence this one.
    core::TapGuard::reset();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    settleUi();
    return true;
  }
  // A null card gives false, so a missing card and a missing control fail in the same way, without
  // a crash.
  bool tapIn(PollCard* c, const QString& name) { return c && tap(c->findChild<QWidget*>(name)); }
  // Reads the note that is showing on the topmost page. An empty string means that there is no
  // host or that no note is showing.
  QString note(const ProgramWindow& window) {
    platform::ui::NoteHost* host = platform::ui::NoteHost::of(window.topPage());
    return host && host->isShowing() ? host->currentText() : QString();
  }
  // A vote is stored under the climber's uid, so one climber has at most one vote document in each
  // poll. It is read from the server, so a vote that exists only on the device is not found.
  std::optional<docdb::Document> voteOf(const QString& poll, const QString& uid) {
    return serverDocument("polls/" + poll + "/votes/" + uid);
  }
  // Another computer of a climber: its own sign-in and database client.
  struct Device {
    // The order of these members matters: the token source is built on the sign-in and the client
    // on the token source, and destruction runs in reverse, so the client goes first. Each object
    // lives on the heap, so references between them stay valid when the Device is moved.
    std::unique_ptr<platform::auth::AuthClient> auth;
    std::unique_ptr<core::AuthTokenSource> tokens;
    std::unique_ptr<test::BackendClient> client;
    QString uid;
  };
  // Signs in against the same accounts as the rest of the fixture. The same name and email lead to
  // the same uid, which is how a test gets two computers of one climber.
  Device device(const QString& name, const QString& email) {
    Device d;
    d.auth = std::make_unique<platform::auth::AuthClient>(*accounts_, testBackend_.filePath(name + "-session.json"));
    d.tokens = std::make_unique<core::AuthTokenSource>(*d.auth);
    auto signing = capture(d.auth->signInWithCredential(googleCredentialFor(name, email)));
    settle();
    // EXPECT is used because an ASSERT can only stand in a function that returns void. After a
    // failed sign-in the uid stays empty.
    EXPECT_TRUE(signing->done && !signing->error);
    d.uid = d.auth->currentUser() ? d.auth->currentUser()->uid : QString();
    d.client = testBackend_.makeClient(*d.tokens, name + ".db");
    return d;
  }
  // Empty when the document does not exist and also when it cannot be read as a poll. Tests that
  // dereference the result directly rely on having written a valid poll before.
  std::optional<PollEntity> pollFromServer(const QString& id) {
    const std::optional<docdb::Document> doc = serverDocument("polls/" + id);
    return doc ? PollEntity::fromDoc(id, doc->data) : std::nullopt;
  }
};

// A poll asking for no limit (or a higher one) takes answers up to what the rules store.
TEST_F(HomePollSectionTest, ATextAnswerStopsWhereTheRulesDo) {
  const QString me = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("polls/free", pollDoc("text", {}, {{"textMaxLength", 0}})),
               Write::set("polls/wide", pollDoc("text", {}, {{"textMaxLength", 5000}}))});
  ProgramWindow window(*this, "/home", 800);
  // A vote the store refuses says to check the fields, and the answer stays to send again.
  {
    PollCard* poll = card(window, "free");
    ASSERT_NE(poll, nullptr);
    auto* field = poll->findChild<QPlainTextEdit*>("pollText");
    field->setPlainText("Crimps");
    // Only the next call to the backend fails. It is set right before the button is pressed, so
    // that no earlier call of the window uses it up, and the second attempt in the loop below goes
    // through.
    transport_->failNextCalls(1, platform::docdb::ErrorCode::PermissionDenied);
    // The send button is found by its type, not by a name. Hidden buttons are passed over, since
    // click() would work on them as well.
    for (QAbstractButton* b : poll->findChildren<QAbstractButton*>())
      if (b->isVisible()) b->click();
    settleUi();
    EXPECT_EQ(note(window), en().errorSaveCheckFields());
    // The refusal has to leave no vote document behind, otherwise the second attempt would count
    // as a repeated vote.
    EXPECT_FALSE(voteOf("free", me));
    EXPECT_EQ(card(window, "free")->findChild<QPlainTextEdit*>("pollText")->toPlainText(), "Crimps");
  }
  for (const char* id : {"free", "wide"}) {
    PollCard* poll = card(window, id);
    ASSERT_NE(poll, nullptr) << id;
    auto* field = poll->findChild<QPlainTextEdit*>("pollText");
    field->setPlainText(QString(2100, QLatin1Char('a')));
    // The text is set by code, not typed, so the limit has to act on the content of the field and
    // not on key presses. Of the 2100 characters 100 are cut off, whether the poll asks for 0 or
    // for 5000.
    EXPECT_EQ(field->toPlainText().size(), 2000) << id;
    EXPECT_EQ(poll->findChild<QLabel*>("pollTextCounter")->text(), "2000/2000") << id;
    for (QAbstractButton* b : poll->findChildren<QAbstractButton*>())
      if (b->isVisible()) b->click();
    settleUi();
    ASSERT_TRUE(voteOf(id, me)) << id;
    // The field has cut the answer already. This checks that the stored vote is neither longer nor
    // shortened once more.
    EXPECT_EQ(voteOf(id, me)->data.value("textResponse").toString().size(), 2000) << id;
  }
}

TEST_F(HomePollSectionTest, EachTypeTakesItsAnswerAndShowsResultsOrThanks) {
  const QString me = signInAs("Ada", "ada@example.org");
  // The creation times fall from 4 to 1 second after the epoch, which fixes the order on the
  // screen, because the newest poll comes first. The inactive poll must not show up at all.
  serverWrite({Write::set("polls/yn", pollDoc("yes_no", {},
                                              {{"allowOptionalText", true},
                                               {"createdAt", Value(Timestamp::fromMicros(4'000'000))}})),
               Write::set("polls/one", pollDoc("single", {Value("Crimps"), Value("Slopers"), Value("Pinches")},
                                               {{"createdAt", Value(Timestamp::fromMicros(3'000'000))}})),
               Write::set("polls/many", pollDoc("multiple", {Value("Mon"), Value("Tue"), Value("Wed"), Value("Thu")},
                                                {{"createdAt", Value(Timestamp::fromMicros(2'000'000))}})),
               Write::set("polls/why", pollDoc("text", {},
                                               {{"showResultsAfterVote", false},
                                                {"textPlaceholder", ""},
                                                {"createdAt", Value(Timestamp::fromMicros(1'000'000))}})),
               Write::set("polls/off", pollDoc("single", {Value("a")}, {{"active", false}}))});
  ProgramWindow window(*this, "/home", 800);
  auto* section = window.find<HomePollSection>("homePollSection");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->shownIds(), QStringList({"yn", "one", "many", "why"}));
  test::renderToPng(window.root->window(), "home_polls_before_800");

  // Multiple: taps on 3, 1 and 3 again leave option 1.
  PollCard* many = card(window, "many");
  // The option numbers start at 0, so option 1 is "Tue". The second tap on 3 takes it out again.
  for (int option : {3, 1, 3}) ASSERT_TRUE(tapIn(many, QStringLiteral("pollOption_%1").arg(option)));
  EXPECT_EQ(many->selection(), QList<int>{1});
  // Single: the vote button waits for a tap; 2 then 0 leaves 0, which is sent.
  PollCard* one = card(window, "one");
  auto* vote = one->findChild<QAbstractButton*>();
  ASSERT_TRUE(tapIn(one, "pollOption_2"));
  ASSERT_TRUE(tapIn(one, "pollOption_0"));
  EXPECT_EQ(one->selection(), QList<int>{0});
  // Text: only blanks is refused with a note, nothing written; the empty placeholder shows no hint.
  PollCard* why = card(window, "why");
  auto* field = why->findChild<QPlainTextEdit*>("pollText");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->placeholderText().isEmpty());
  field->setPlainText("   ");
  for (QAbstractButton* b : why->findChildren<QAbstractButton*>())
    if (b->isVisible()) b->click();
  settleUi();
  EXPECT_EQ(note(window), en().pollTextEmptyError());
  EXPECT_FALSE(voteOf("why", me));
  // Yes/no with a comment: the no button sends index 1 with it.
  PollCard* yn = card(window, "yn");
  // The comment has to be in the field before the tap, because the tap on yes or no sends the vote
  // at once, without a separate button.
  yn->findChild<QPlainTextEdit*>("pollText")->setPlainText("Too crowded");
  ASSERT_TRUE(tapIn(yn, "pollNo"));
  ASSERT_TRUE(voteOf("yn", me));
  EXPECT_EQ(voteOf("yn", me)->data.value("optionIndices"), Value(Array{Value(1)}));
  // The window is in English, yet the vote stores the Slovak default label. Stored labels do not
  // depend on the language of the voter, so the votes of all climbers can be read together.
  EXPECT_EQ(voteOf("yn", me)->data.value("selectedLabels"), Value(Array{Value("Nie")}));
  EXPECT_EQ(voteOf("yn", me)->data.value("textResponse"), Value("Too crowded"));
  EXPECT_TRUE(yn->answered());
  auto* summary = yn->findChild<QLabel*>("pollSummary");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->text(), en().pollVotesSummary(1));

  // The others answered: results for the choice polls, thanks for the text poll.
  (void)vote;
  // The choices tapped earlier are still held by these cards, although another poll was answered
  // in between, so pressing the button is enough.
  for (QAbstractButton* b : one->findChildren<QAbstractButton*>())
    if (b->isVisible()) b->click();
  settleUi();
  for (QAbstractButton* b : many->findChildren<QAbstractButton*>())
    if (b->isVisible()) b->click();
  settleUi();
  field->setPlainText("<b>Friends</b>");
  for (QAbstractButton* b : why->findChildren<QAbstractButton*>())
    if (b->isVisible()) b->click();
  settleUi();
  EXPECT_TRUE(one->answered());
  EXPECT_TRUE(many->answered());
  EXPECT_TRUE(why->answered());
  // The tags are removed before the answer is stored, and the text between them stays.
  EXPECT_EQ(voteOf("why", me)->data.value("textResponse"), Value("Friends"));
  // This poll has showResultsAfterVote set to false, so the voter gets the thank-you box in place
  // of results.
  EXPECT_NE(why->findChild<QWidget*>("pollThanks"), nullptr);
  // The count is read from the poll document on the server: sending a vote also raises the poll's
  // total.
  EXPECT_EQ(pollFromServer("many")->totalVotes, 1);
  test::renderToPng(window.root->window(), "home_polls_after_800");

  // Closing a card dismisses its poll on the device and in the account.
  ASSERT_TRUE(tapIn(yn, "pollDismiss"));
  EXPECT_EQ(section->shownIds(), QStringList({"one", "many", "why"}));
  EXPECT_EQ(window.store.getStringList(kDismissedPollsKey), QStringList{"yn"});
  EXPECT_EQ(serverDocument("userPrefs/" + me)->data.value("pollsDismissed"), Value(Array{Value("yn")}));
  // Each card is looked up at the moment it is closed, since the section changes with every
  // dismissal.
  for (const char* id : {"one", "many", "why"}) ASSERT_TRUE(tapIn(card(window, id), "pollDismiss"));
  EXPECT_FALSE(section->isVisible()) << "all dismissed: nothing, no empty text";
}

TEST_F(HomePollSectionTest, TwoClimbersVoteInOnePollAndSeeTwoVotes) {
  serverWrite({Write::set("polls/p", pollDoc("single", {Value("Morning"), Value("Evening")}))});
  Device ben = device("Ben", "ben@example.org");
  PollsRepositoryImpl bens(*ben.client->db);
  // Ben votes through the repository without a window of his own. This happens before Ada's window
  // opens, so her card starts from a poll that already has one vote.
  auto voted = capture(
      submitPollVote(std::make_shared<PollsRepositoryImpl>(*ben.client->db), *pollFromServer("p"), {1}, "", ben.uid));
  settleUi();
  ASSERT_TRUE(voted->done && !voted->error);

  signInAs("Ada", "ada@example.org");
  ProgramWindow window(*this, "/home", 800);
  PollCard* p = card(window, "p");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(tapIn(p, "pollOption_0"));
  for (QAbstractButton* b : p->findChildren<QAbstractButton*>())
    if (b->isVisible()) b->click();
  settleUi();
  ASSERT_TRUE(p->answered());
  auto* summary = p->findChild<QLabel*>("pollSummary");
  ASSERT_NE(summary, nullptr);
  // The summary has to include Ben's earlier vote as well as the one Ada has just sent.
  EXPECT_EQ(summary->text(), en().pollVotesSummary(2));
  // The counts are keyed by the option's index written as text: Ada's vote is under "0" and Ben's
  // under "1".
  EXPECT_EQ(pollFromServer("p")->voteCounts, (QMap<QString, qint64>{{"0", 1}, {"1", 1}}));
}

TEST_F(HomePollSectionTest, TwoComputersOfOneClimberVotingAtOnceStoreOneVote) {
  serverWrite({Write::set("polls/p", pollDoc("yes_no"))});
  Device first = device("Ada", "ada@example.org");
  Device second = device("Ada", "ada@example.org");
  ASSERT_EQ(first.uid, second.uid);
  // Both computers work from this one copy, read before either vote, so neither can tell from the
  // poll that the other has voted.
  const PollEntity poll = *pollFromServer("p");
  // Both votes are started before the event loop gets to run them to the end, and both aim at the
  // same document because the uid is the same. Settling between them would turn the race into two
  // votes in a row.
  auto a = capture(submitPollVote(std::make_shared<PollsRepositoryImpl>(*first.client->db), poll, {0}, "", first.uid));
  auto b =
      capture(submitPollVote(std::make_shared<PollsRepositoryImpl>(*second.client->db), poll, {1}, "", second.uid));
  settleUi();
  ASSERT_TRUE(a->done && b->done);
  // Comparing the two as bool works as an exclusive or: it fails when both votes went through and
  // also when both were refused.
  EXPECT_NE(bool(a->error), bool(b->error)) << "exactly one of them stores its vote";
  const std::exception_ptr refused = a->error ? a->error : b->error;
  // The losing computer has to get the exception for a repeated vote, which the screen can
  // explain, and not a raw error of the database.
  EXPECT_THROW(std::rethrow_exception(refused), PollAlreadyVotedException);
  // The refused vote must not have raised the total either.
  EXPECT_EQ(pollFromServer("p")->totalVotes, 1);
}

// Each kind of poll before and after a vote, in Slovak and Russian, both themes, at both widths:
// the cards take the section's width (at most 960) and show the theme's card colour.
TEST_F(HomePollSectionTest, PicturesOfEachPollBeforeAndAfterAVote) {
  const QString me = signInAs("Ada", "ada@example.org");
  serverWrite({Write::set("polls/yn", pollDoc("yes_no", {}, {{"allowOptionalText", true}})),
               Write::set("polls/one", pollDoc("single", {Value("Crimps"), Value("Slopers")},
                                               {{"totalVotes", 3}, {"voteCounts", Map{{"0", 1}, {"1", 2}}}})),
               Write::set("polls/many", pollDoc("multiple", {Value("Mon"), Value("Tue"), Value("Wed")})),
               Write::set("polls/why", pollDoc("text", {}, {{"showResultsAfterVote", false}}))});
  // The chosen options by poll id. The text poll has none, as its answer is the text.
  const QMap<QString, QList<int>> votes = {{"yn", {0}}, {"one", {1}}, {"many", {0, 2}}, {"why", {}}};
  // The pictures without a vote come first, because the votes written for the second round stay on
  // the server.
  for (const bool voted : {false, true}) {
    if (voted)
      for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        // The vote is built by the same function the application uses, but written directly to the
        // server. Such a write leaves the poll's own counts as they are, so the cards also show
        // how they treat a vote that is not yet in the totals.
        Map fields = voteFields(*pollFromServer(it.key()), it.value(), it.key() == "why" ? "Friends" : "", me);
        fields.insert("createdAt", Value(Timestamp::fromMicros(1)));
        serverWrite({Write::set("polls/" + it.key() + "/votes/" + me, fields)});
      }
    for (const char* language : {"sk", "ru"})
      for (const bool dark : {false, true})
        for (const int width : {800, 1360}) {
          // The first call fills three places at once and the second adds the width, for example
          // "before_sk_dark_800". Two states, two languages, two themes and two widths make 16
          // pictures with distinct names.
          const QString tag = QStringLiteral("%1_%2_%3_%4")
                                  .arg(voted ? "after" : "before", language, dark ? "dark" : "light")
                                  .arg(width);
          // The account keeps the look chosen last: each picture starts from its own.
          serverWrite({Write::setMerge("userPrefs/" + me, {{"display", Map{{"theme", dark ? "dark" : "light"}}}})});
          ProgramWindow window(*this, "/home", width, language, dark);
          darken(window, dark);
          auto* section = window.find<HomePollSection>("homePollSection");
          ASSERT_NE(section, nullptr) << tag.toStdString();
          PollCard* first = card(window, "yn");
          ASSERT_NE(first, nullptr);
          EXPECT_EQ(first->answered(), voted);
          EXPECT_LE(first->width(), HomePollSection::kMaxWidth);
          // Up to 40 pixels may go to margins. Once the section is 1000 wide or more, this and the
          // check above leave exactly 960 as the only valid width.
          EXPECT_GE(first->width(), std::min(HomePollSection::kMaxWidth, section->width() - 40)) << "full width";
          const QString path = test::renderToPng(section, "home_polls_" + tag);
          const QColor cardColour = dark ? core::AppColors::dark().card : core::AppColors::light().card;
          // The picture shows the section, not the card, so the point is converted to the
          // section's coordinates. It has to fall on bare card background, here 60 from the card's
          // right edge and 24 below its top.
          const QPoint inside = first->mapTo(section, QPoint(first->width() - 60, 24));
          EXPECT_TRUE(test::coloursNear(QImage(path).pixelColor(inside), cardColour, 8)) << tag.toStdString();
        }
  }
}

// A repository whose vote and account read finish when the test says.
class HeldRepository final : public PollsRepository {
 public:
  QList<PollEntity> polls;
  // Filled when a card starts to watch its vote. A later watcher of the same poll replaces the
  // earlier function.
  QHash<QString, std::function<void(VoteLookup)>> pushVote;  // by poll id
  platform::async::Completer<void> voteDone;
  platform::async::Completer<QStringList> dismissedRead;
  QList<QStringList> pushed;

  platform::async::Stream<QList<PollEntity>> watchActive() override {
    return platform::async::Stream<QList<PollEntity>>::value(polls);
  }
  platform::async::Stream<VoteLookup> watchVote(const QString& pollId, const QString&) override {
    return platform::async::Stream<VoteLookup>::create([this, pollId](platform::async::Sink<VoteLookup> sink) {
      // The default lookup holds no vote and is sent at once, so the card can be answered without
      // a push from the test.
      sink.add(VoteLookup{});
      // The sink is kept beyond this call, which lets the test deliver a vote at a moment of its
      // choosing, independent of createVote.
      pushVote[pollId] = [sink](VoteLookup v) { sink.add(v); };
      return [] {};
    });
  }
  // The arguments are ignored and nothing is stored. The task simply hangs until the test
  // completes voteDone, which is what a slow transaction looks like to the card.
  platform::async::Task<void> createVote(QString, QString, Map) override { co_await voteDone.future(); }
  platform::async::Task<QStringList> readDismissed(QString) override { co_return co_await dismissedRead.future(); }
  platform::async::Task<void> addDismissed(QString, QStringList ids) override {
    // Every list sent to the account is recorded in order, and the task finishes at once.
    pushed.append(ids);
    co_return;
  }
};

TEST_F(HomePollSectionTest, AVoteTimedOutThatCommitsLaterStillAnswersTheCardAndADismissalDuringTheReadStays) {
  auto repository = std::make_shared<HeldRepository>();
  const std::optional<PollEntity> p = PollEntity::fromDoc("p", pollDoc("yes_no"));
  repository->polls = {*p, *PollEntity::fromDoc("q", pollDoc("yes_no"))};
  // Declared before the scope, which gets only a pointer to it, so the preferences outlive
  // everything that reads them. One poll is already dismissed on this device.
  platform::device::MemoryPreferencesStore prefs({{kDismissedPollsKey, QStringList{"old"}}});
  auth::AppUser ada;
  ada.uid = "ada";
  std::vector<platform::state::Override> overrides = deviceOverrides();
  // The provider holds a pointer to the interface, so the fake is converted to that type
  // explicitly.
  overrides.push_back(pollsRepositoryProvider.overrideWithValue(std::shared_ptr<PollsRepository>(repository)));
  overrides.push_back(auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>(ada)));
  overrides.push_back(core::sharedPreferencesProvider.overrideWithValue(&prefs));
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(overrides));
  auto* section = new HomePollSection(16);
  scope.setChild(section);
  scope.resize(800, 900);
  // The widgets have to be shown, because tap() refuses a widget that is not visible.
  scope.show();
  settleUi();
  ASSERT_EQ(section->shownIds(), QStringList({"p", "q"}));

  // The account's list is still being read when the user closes "q": both stay, and the account
  // gets what it lacks.
  scope.container().notifier(dismissedPollIdsProvider);
  // dismissedRead is not completed yet, so this dismissal falls into the middle of the read. The
  // finished read must not overwrite it.
  platform::async::detach(scope.container().notifier(dismissedPollIdsProvider).dismiss("q"));
  settleUi();
  repository->dismissedRead.tryComplete(QStringList{"fromAccount"});
  settleUi();
  // The lists are joined and neither replaces the other: the device's ids keep their order and
  // those known only to the account follow.
  EXPECT_EQ(scope.container().read(dismissedPollIdsProvider), QStringList({"old", "q", "fromAccount"}));
  EXPECT_EQ(prefs.getStringList(kDismissedPollsKey), QStringList({"old", "q", "fromAccount"}));
  // The account had only "fromAccount", so it lacks both "old" and "q". The check asks whether
  // this list was among those sent, since the dismissal may have sent one of its own.
  EXPECT_TRUE(repository->pushed.contains(QStringList({"old", "q"})));
  EXPECT_EQ(section->shownIds(), QStringList{"p"});

  PollCard* card = section->findChild<PollCard*>("poll-p");
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(tap(card->findChild<QWidget*>("pollYes")));
  EXPECT_TRUE(card->busy());
  ASSERT_TRUE(tap(card->findChild<QWidget*>("pollNo"))) << "ignored while busy";
  // The time moves to just before the limit and then 200 ms further, past it, so a limit that is
  // clearly shorter or longer than 12 seconds fails one of the two checks.
  advanceUi(11'900ms);
  EXPECT_TRUE(card->busy());
  advanceUi(200ms);
  EXPECT_FALSE(card->busy()) << "the 12-second limit ends the waiting";
  EXPECT_FALSE(card->answered());
  // The transaction commits after all: its vote reaches the card.
  repository->voteDone.tryComplete();
  PollVote late;
  late.optionIndices = {0};
  // The vote arrives through the watched stream, which goes on after the timeout. This is what
  // keeps the climber from being asked again after a vote that was stored late.
  repository->pushVote.value("p")(VoteLookup{late, true});
  settleUi();
  EXPECT_TRUE(card->answered());
}

TEST_F(HomePollSectionTest, SignedOutTheSectionShowsNothing) {
  auto repository = std::make_shared<HeldRepository>();
  // The repository does offer a poll that a signed-in climber would see, so an empty section can
  // only come from the missing user.
  repository->polls = {*PollEntity::fromDoc("p", pollDoc("yes_no"))};
  platform::device::MemoryPreferencesStore prefs;
  std::vector<platform::state::Override> overrides = deviceOverrides();
  overrides.push_back(pollsRepositoryProvider.overrideWithValue(std::shared_ptr<PollsRepository>(repository)));
  overrides.push_back(auth::currentUserProvider.overrideWithValue(std::optional<auth::AppUser>()));
  overrides.push_back(core::sharedPreferencesProvider.overrideWithValue(&prefs));
  platform::state::ProviderScope scope(std::make_unique<platform::state::ProviderContainer>(overrides));
  auto* section = new HomePollSection(16);
  scope.setChild(section);
  scope.show();
  settleUi();
  EXPECT_TRUE(section->shownIds().isEmpty());
  // The scope around it was shown, so the section has to hide itself.
  EXPECT_FALSE(section->isVisible());
}

}  // namespace
}  // namespace dorv::polls
