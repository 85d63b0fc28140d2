/*
 * Runs one set of tests against both the JSON file store and the memory store, then checks what
 * concerns the file alone: reopening, write order, damaged files, leftovers and killed processes.
 * Changes go in through asynchronous setters; the getters then show what memory holds, while
 * parsing the file shows what reached the disk. Many tests end an inner scope to destroy a store
 * before they open the same path again. For the crash test this executable starts itself as a
 * child process, and the test that plays the child skips itself unless an environment variable
 * names the file to write.
 */
#include "platform/device/json_file_preferences_store.h"
#include "platform/device/preferences_store.h"
#include "tests/platform/device/await_task.h"
#include "tests/support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

using test::awaitTask;
using test::awaitValue;

// A file that cannot be opened gives the same empty bytes as an empty file, so callers have to
// check the content or the parse result.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// ASSERT_TRUE returns from this helper only: the failure is recorded, but the calling test goes
// on. The bytes reach the file when f is destroyed, so the file is complete once the helper has
// returned.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Returns once the open task has finished, so the caller can read values straight away. The caller
// owns the store and decides by scope when it is destroyed.
std::unique_ptr<JsonFilePreferencesStore> openFile(const QString& path) {
  return awaitValue(JsonFilePreferencesStore::open(path));
}

// The behaviour every store shares, run against the file store and the memory fake.
struct StoreKind {
  // Also used as the last part of the generated test name, where GoogleTest accepts only letters,
  // digits and underscores.
  const char* name;
  // A factory and not a ready store, because each test needs a fresh one. The memory variant
  // ignores the path.
  std::function<std::unique_ptr<PreferencesStore>(const QString& path)> make;
};

// GoogleTest finds this overload by argument type and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

class PreferencesStoreSuite : public ::testing::TestWithParam<StoreKind> {
 protected:
  // The order of these members matters: the path is built from the folder and the store from the
  // path. Destruction runs the other way round, so the store is gone before the folder object is.
  dorv::test::TempDataDir data_;
  QString path_ = data_.filePath(QStringLiteral("preferences.json"));
  std::unique_ptr<PreferencesStore> store_ = GetParam().make(path_);
};

TEST_P(PreferencesStoreSuite, ReadsEachKindBackAndOtherKindsAsAbsent) {
  awaitValue(store_->setString("text", "Ahoj, svet"));
  awaitValue(store_->setBool("flag", true));
  // This number needs more than 32 bits, so a store that narrowed it to int would fail the check
  // below.
  awaitValue(store_->setInt("millis", 1767225600123LL));
  awaitValue(store_->setStringList("ids", {"a", "", "č"}));
  // An empty list is a stored value: it must read back as an empty list and show up in keys(),
  // unlike a missing key.
  awaitValue(store_->setStringList("none", {}));

  EXPECT_EQ(store_->getString("text"), QStringLiteral("Ahoj, svet"));
  EXPECT_EQ(store_->getBool("flag"), true);
  EXPECT_EQ(store_->getInt("millis"), 1767225600123LL);
  EXPECT_EQ(store_->getStringList("ids"), (QStringList{"a", "", "č"}));
  EXPECT_EQ(store_->getStringList("none"), QStringList());
  EXPECT_EQ(store_->getString("flag"), std::nullopt) << "a boolean is not a text";
  EXPECT_EQ(store_->getInt("text"), std::nullopt);
  EXPECT_EQ(store_->getBool("missing"), std::nullopt);
  // The keys come back sorted and not in the order they were set: "text" was set first and is last
  // here.
  EXPECT_EQ(store_->keys(), (QStringList{"flag", "ids", "millis", "none", "text"}));
}

TEST_P(PreferencesStoreSuite, ChangesAreVisibleBeforeTheyAreStored) {
  // The write is started but not awaited. The getter on the next line runs before the test
  // processes events, so it has to answer from memory.
  auto write = async::test::capture(store_->setString("app_locale", "sk"));
  EXPECT_EQ(store_->getString("app_locale"), QStringLiteral("sk"));
  ASSERT_TRUE(async::test::processEventsUntil([&] { return write->done; }));
  EXPECT_FALSE(write->error);
}

TEST_P(PreferencesStoreSuite, RemoveAndClear) {
  awaitValue(store_->setString("comp_scorecard_c1_u1", "{}"));
  awaitValue(store_->setString("comp_scorecard_c2_u1", "{}"));
  awaitValue(store_->remove("comp_scorecard_c1_u1"));
  // Removing a key that was not set has to finish like any other removal.
  awaitValue(store_->remove("never_there"));
  EXPECT_EQ(store_->keys(), QStringList{"comp_scorecard_c2_u1"});
  EXPECT_FALSE(store_->containsKey("comp_scorecard_c1_u1"));
  awaitValue(store_->clear());
  EXPECT_TRUE(store_->keys().isEmpty());
}

// The last argument turns the kind's name into the test suffix, as in
// Stores/PreferencesStoreSuite.RemoveAndClear/Memory. The names must therefore differ from each
// other.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesStoreSuite,
                         ::testing::Values(StoreKind{"JsonFile",
                                                     [](const QString& path) -> std::unique_ptr<PreferencesStore> {
                                                       return openFile(path);
                                                     }},
                                           StoreKind{"Memory",
                                                     [](const QString&) -> std::unique_ptr<PreferencesStore> {
                                                       return std::make_unique<MemoryPreferencesStore>();
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds no store, unlike the suite above, because these tests choose when to open one, and some
// put a file in place first.
class JsonFilePreferences : public ::testing::Test {
 protected:
  dorv::test::TempDataDir data_;
  QString path_ = data_.filePath(QStringLiteral("preferences.json"));
};

TEST_F(JsonFilePreferences, ValuesSurviveReopening) {
  {
    auto store = openFile(path_);
    awaitValue(store->setInt("invites_seen_at_u1", -42));
    awaitValue(store->setStringList("dorv_dismissed_poll_ids_v1", {"p1", "p2"}));
    // A stored false must come back as false and not as an absent value.
    awaitValue(store->setBool("onboarding_seen", false));
  }
  auto again = openFile(path_);
  EXPECT_EQ(again->getInt("invites_seen_at_u1"), -42);
  EXPECT_EQ(again->getStringList("dorv_dismissed_poll_ids_v1"), (QStringList{"p1", "p2"}));
  EXPECT_EQ(again->getBool("onboarding_seen"), false);
}

TEST_F(JsonFilePreferences, QuickSuccessiveWritesAreAllStoredInOrder) {
  auto store = openFile(path_);
  // Keeps the outcome of each write so that none is awaited inside the loop and the writes can
  // pile up.
  std::vector<std::shared_ptr<async::test::Outcome<void>>> writes;
  for (int i = 0; i < 200; ++i) {
    writes.push_back(async::test::capture(store->setInt(QStringLiteral("k%1").arg(i % 20), i)));
  }
  // Issued after all the sets, so a k0 found on disk would mean that an earlier set overtook the
  // removal.
  writes.push_back(async::test::capture(store->remove("k0")));
  ASSERT_TRUE(async::test::processEventsUntil(
      [&] { return std::all_of(writes.begin(), writes.end(), [](const auto& w) { return w->done; }); }));
  for (const auto& w : writes) EXPECT_FALSE(w->error);

  const auto onDisk = parsePreferences(readFile(path_));
  ASSERT_TRUE(onDisk);
  EXPECT_FALSE(onDisk->contains("k0"));
  // Each key is set ten times, the last time in the round from 180 to 199. For k7 the values are
  // 7, 27 and so on up to 187, which is 180 + 7. An older number here would mean lost or reordered
  // writes.
  for (int k = 1; k < 20; ++k) EXPECT_EQ(onDisk->value(QStringLiteral("k%1").arg(k)), PreferenceValue(qint64(180 + k)));
}

// Both tasks are detached and no events are processed before the scope ends, so the store's
// destructor has to bring the changes to disk. The later of the two values for the same key must
// win.
TEST_F(JsonFilePreferences, DestroyingTheStoreWritesPendingChanges) {
  {
    auto store = openFile(path_);
    async::detach(store->setString("dorv_theme_mode", "dark"));
    async::detach(store->setString("dorv_theme_mode", "light"));
  }
  EXPECT_EQ(openFile(path_)->getString("dorv_theme_mode"), QStringLiteral("light"));
}

TEST_F(JsonFilePreferences, FlushWaitsForEveryEarlierChange) {
  auto store = openFile(path_);
  async::detach(store->setString("a", "1"));
  async::detach(store->setString("b", "2"));
  awaitValue(store->flush());
  // The store is still alive here, so its destructor cannot be what wrote the file; the flush must
  // have done it.
  const auto onDisk = parsePreferences(readFile(path_));
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->value("b"), PreferenceValue(QStringLiteral("2")));
  awaitValue(store->flush());  // nothing pending: finishes at once
}

TEST_F(JsonFilePreferences, CorruptFileIsSetAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  // The binary case passes its length because the bytes begin with a zero, at which a plain C
  // string would end and become a second empty case.
  const Case cases[] = {
      {"torn object", R"({"app_locale": "sk", "onboard)"},
      {"not an object", "[1, 2, 3]"},
      {"empty file", ""},
      {"binary", QByteArray("\x00\xff\xfe", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty folder, so a file set aside by the case before cannot be
    // taken for this one's. The removal deletes the folder itself too, hence the mkpath.
    QDir(data_.path()).removeRecursively();
    QDir().mkpath(data_.path());
    writeFile(path_, c.content);

    auto store = openFile(path_);
    EXPECT_TRUE(store->keys().isEmpty());
    ASSERT_FALSE(store->setAsidePath().isEmpty());
    EXPECT_EQ(readFile(store->setAsidePath()), c.content) << "the damaged file is kept for a look";

    awaitValue(store->setString("app_locale", "en"));
    // The write above has been awaited, so a second store finds the value in the file although the
    // first is still open.
    EXPECT_EQ(openFile(path_)->getString("app_locale"), QStringLiteral("en"));
  }
}

TEST_F(JsonFilePreferences, TemporaryFilesLeftByAKilledWriteAreRemovedWhenTheStoreOpens) {
  {
    auto store = openFile(path_);
    awaitValue(store->setString("app_locale", "sk"));
  }
  struct Case {
    const char* name;
    bool removed;
  };
  // Removal needs the store's own file name, a dot and a suffix of the right length: six
  // characters go, five or seven stay. Copies of damaged files and temporary files of other names
  // must stay as well.
  const Case cases[] = {
      {"preferences.json.Ab12Cd", true},
      {"preferences.json.zzzzzz", true},
      {"preferences.json.corrupt-20260101-000000", false},
      {"preferences.json.Ab12C", false},
      {"preferences.json.Ab12Cde", false},
      {"other.json.Ab12Cd", false},
  };
  for (const Case& c : cases) writeFile(data_.filePath(c.name), "{\"torn");
  auto store = openFile(path_);
  EXPECT_EQ(store->getString("app_locale"), QStringLiteral("sk"));
  for (const Case& c : cases) EXPECT_EQ(QFile::exists(data_.filePath(c.name)), !c.removed) << c.name;
}

TEST_F(JsonFilePreferences, EntriesOfUnknownKindsAreLeftOut) {
  writeFile(path_, R"({"ratio": 1.5, "nested": {"a": 1}, "mixed": ["a", 1], "nothing": null,
                       "count": 3, "name": "x", "big": 9007199254740993})");
  auto store = openFile(path_);
  // "mixed" is dropped as a whole because of its number; it is not cut down to the texts it holds.
  EXPECT_EQ(store->keys(), (QStringList{"big", "count", "name"}));
  // This is 2^53 + 1, the first whole number a double cannot hold. Read through a double it would
  // come back as 9007199254740992.
  EXPECT_EQ(store->getInt("big"), 9007199254740993LL) << "integers keep all their digits";
  // Entries of unknown kinds do not count as damage, so the file stays in place.
  EXPECT_TRUE(store->setAsidePath().isEmpty());
}

TEST_F(JsonFilePreferences, AFailedWriteRaisesAndKeepsTheValueInMemory) {
  // The folder of the file is taken by a plain file, so nothing can be written there.
  writeFile(data_.filePath("blocker"), "x");
  // Opening has to succeed even here; the unusable path shows up only when something is written.
  auto store = openFile(data_.filePath("blocker/preferences.json"));
  auto write = awaitTask(store->setString("k", "v"));
  EXPECT_TRUE(write->failedWith<PreferencesWriteError>());
  EXPECT_EQ(store->getString("k"), QStringLiteral("v"));
  auto flush = awaitTask(store->flush());
  EXPECT_FALSE(flush->error) << "nothing new to write after the failure";
}

TEST(MemoryPreferences, FailingWritesRaiseButTakeEffect) {
  MemoryPreferencesStore store({{"grade_scale_v1", QStringLiteral("font")}});
  store.setFailWrites(true);
  auto write = awaitTask(store.setString("grade_scale_v1", "v"));
  EXPECT_TRUE(write->failedWith<PreferencesWriteError>());
  EXPECT_EQ(store.getString("grade_scale_v1"), QStringLiteral("v"));
  // The value passed to the constructor is not counted as a write, while the failed one is.
  EXPECT_EQ(store.writeCount(), 1);
}

TEST(ProcessPreferences, EveryOpenGetsTheOneInstance) {
  dorv::test::TempDataDir data;
  // Two opens are started before either is awaited and a third follows when both are done, so a
  // request that comes during the opening must share its result.
  auto first = async::test::capture(openPreferences());
  auto second = async::test::capture(openPreferences());
  ASSERT_TRUE(async::test::processEventsUntil([&] { return first->done && second->done; }));
  ASSERT_TRUE(first->value && second->value);
  EXPECT_EQ(*first->value, *second->value);
  EXPECT_EQ(awaitValue(openPreferences()), *first->value);
}

// ---- A crash in the middle of a write ----
//
// The child (this executable, started again with the environment variable below) rewrites the
// preferences with one of two large contents, over and over; the parent kills it at an arbitrary
// moment and checks that the file holds one content or the other, never a mix.

constexpr char kCrashChildVariable[] = "DORV_PREFERENCES_CRASH_CHILD";

// With a single repeated letter, a payload that is cut short or holds both letters equals neither
// of the two values.
QString bigValue(char letter) { return QString(400000, QLatin1Char(letter)); }

// Has no end of its own: the loop runs until the parent kills the process. In an ordinary run the
// variable is unset and the test is skipped.
TEST(PreferencesCrashChild, RewritesForever) {
  const QString path = qEnvironmentVariable(kCrashChildVariable);
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash test";
  auto store = openFile(path);
  for (int i = 0;; ++i) {
    const char letter = i % 2 ? 'b' : 'a';
    auto write = async::test::capture(store->setString("payload", bigValue(letter)));
    async::detach(store->setString("letter", QString(QLatin1Char(letter))));
    // Printed after the writes are started and before they are awaited, so the kill can land in
    // the middle of one. The flush is needed because output to a pipe is buffered and the parent
    // would wait for it.
    fprintf(stdout, "w\n");
    fflush(stdout);
    async::test::processEventsUntil([&] { return write->done; });
  }
}

TEST_F(JsonFilePreferences, ACrashDuringAWriteLeavesTheOldOrTheNewContent) {
  {
    // Gives the file complete content before the first kill, so there is a payload to find even if
    // the child gets no write done.
    auto store = openFile(path_);
    awaitValue(store->setString("payload", bigValue('a')));
    awaitValue(store->setString("letter", "a"));
  }
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable both switches the child test on and tells it which file to rewrite.
    env.insert(kCrashChildVariable, path_);
    child.setProcessEnvironment(env);
    // Without the filter the child would run the whole test program, this test included.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PreferencesCrashChild.RewritesForever")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Let it get into its writes: kill it after a varying number of them.
    int seen = 0;
    // Round 0 waits for two 'w' characters in the child's output and round 5 for seven, which
    // moves the moment of the kill.
    while (seen < 2 + round) {
      ASSERT_TRUE(child.waitForReadyRead(20000)) << "the child stopped writing";
      seen += child.readAll().count('w');
    }
    child.kill();
    // The child must be gone before the file is read, or it could still replace it during the
    // check.
    ASSERT_TRUE(child.waitForFinished(10000));

    const auto onDisk = parsePreferences(readFile(path_));
    ASSERT_TRUE(onDisk) << "the file must always parse";
    // std::get throws if the payload is missing or not a text, which fails the test too.
    const QString payload = std::get<QString>(onDisk->value("payload"));
    ASSERT_TRUE(payload == bigValue('a') || payload == bigValue('b')) << "a mix of two contents";
  }
  // Opened only for its side effect: the opening removes the leftovers. The pattern below also
  // matches copies set aside as corrupt, so none of those may exist either.
  openFile(path_);
  EXPECT_EQ(QDir(data_.path()).entryList({"preferences.json.*"}, QDir::Files | QDir::Hidden), QStringList{})
      << "no temporary file of a killed write is left after the next start";
}

}  // namespace
}  // namespace dorv::platform::device
