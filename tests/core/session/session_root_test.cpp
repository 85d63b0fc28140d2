// The session root: restarts on uid changes and recovery requests, the cover's timing and input,
// and the disposal of the old container only after the frame that took its views down.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include "core/network/presence_service.h"
#include "core/session/session_root.h"
#include "platform/device/app_lifecycle.h"
#include "tests/core/app/shell_fixture.h"
#include "tests/core/data/fake_data_backend.h"

namespace dorv::core::test {
namespace {

using namespace std::chrono_literals;

class SessionRootTest : public ::testing::Test {
 protected:
  // The frame hooks are global, so the previous ones are kept and put back in the destructor's
  // body, while frames still exists. The body here runs after all members are built, so frames is
  // ready although it is declared after useScheduler.
  SessionRootTest() : useScheduler(fake) { previousHooks = platform::async::setFrameHooks(&frames); }
  ~SessionRootTest() override { platform::async::setFrameHooks(previousHooks); }

  std::unique_ptr<SessionRoot> makeRoot() {
    SessionRoot::Options options;
    options.store = &store;
    options.auth = &auth;
    options.lifecycle = &lifecycle;
    // Called once for each generation of the application. built counts the calls, and button
    // points into the newest page; the page owns it, so a pointer taken before a restart must not
    // be used after it.
    options.child = [this] {
      ++built;
      auto* page = new QWidget;
      auto* layout = new QVBoxLayout(page);
      button = new QPushButton("tap", page);
      layout->addWidget(button);
      return page;
    };
    // The options hold plain addresses of fixture members. Tests keep the root in a local
    // variable, so it goes before those members do.
    auto root = std::make_unique<SessionRoot>(std::move(options));
    root->resize(300, 400);
    root->show();
    return root;
  }

  platform::async::FakeScheduler fake;
  platform::async::ScopedDefaultScheduler useScheduler;
  platform::async::ManualFrameHooks frames;
  platform::async::FrameHooks* previousHooks = nullptr;
  MemoryPreferencesStore store;
  AuthSession auth{true};
  platform::device::FakeAppLifecycle lifecycle;
  QPushButton* button = nullptr;
  int built = 0;
};

TEST_F(SessionRootTest, TheFirstUidNeverRestarts) {
  // Set before the root exists, so that this uid is the first value it sees and not a change.
  auth.setUser(AppUser{"u1", "A"});
  auto root = makeRoot();
  EXPECT_EQ(root->generation(), 0);
  EXPECT_EQ(root->coverValue(), 0.0);
  EXPECT_FALSE(root->cover()->isVisible());
  auth.setUser(AppUser{"u1", "A renamed"});
  EXPECT_EQ(root->generation(), 0) << "an equal uid does nothing";
}

TEST_F(SessionRootTest, SignInRestartsOnceWithTheCover) {
  auto root = makeRoot();  // signed out: the first value
  EXPECT_EQ(root->generation(), 0);
  auth.setUser(AppUser{"u1", "A"});
  EXPECT_EQ(root->generation(), 1);
  // One build for the first generation and one for the restart.
  EXPECT_EQ(built, 2);
  EXPECT_EQ(root->coverValue(), 1.0);
  // The cover holds fully opaque for 250 ms and then fades over 350 ms. The checks fall at 249 ms
  // (still opaque), 425 ms (half way through the fade) and 605 ms (gone).
  fake.advance(249ms);
  EXPECT_EQ(root->coverValue(), 1.0);
  fake.advance(1ms + 175ms);
  EXPECT_GT(root->coverValue(), 0.0);
  EXPECT_LT(root->coverValue(), 1.0);
  fake.advance(180ms);
  EXPECT_EQ(root->coverValue(), 0.0);
  EXPECT_FALSE(root->cover()->isVisible());
  auth.setUser(std::nullopt);
  EXPECT_EQ(root->generation(), 2) << "sign-out restarts too";
}

TEST_F(SessionRootTest, TwoRestartsWithinTheHoldKeepTheCover) {
  auto root = makeRoot();
  AppRecovery::restart();
  fake.advance(200ms);
  // The second restart starts the hold anew, so the fade begins 450 ms after the first restart and
  // not at 250 ms.
  AppRecovery::restart();
  EXPECT_EQ(root->generation(), 2);
  fake.advance(249ms);  // 449 ms after the first, 249 after the second
  EXPECT_EQ(root->coverValue(), 1.0);
  fake.advance(1ms);
  fake.advance(175ms);
  // 175 of the fade's 350 ms have passed, hence about one half.
  EXPECT_NEAR(root->coverValue(), 0.5, 0.05);
  fake.advance(175ms);
  EXPECT_EQ(root->coverValue(), 0.0);
}

TEST_F(SessionRootTest, TheCoverSwallowsInputWhileHalfOpaque) {
  auto root = makeRoot();
  auth.setUser(AppUser{"u1", "A"});
  // Taken after the sign-in, because the restart replaced the button; its position is needed in
  // the root's coordinates.
  const QPoint centre = button->mapTo(root.get(), button->rect().center());
  EXPECT_EQ(root->childAt(centre), root->cover());
  // 160 of the fade's 350 ms leaves the cover just above one half; the 40 ms added below take it
  // under.
  fake.advance(250ms + 160ms);  // fading, still above one half
  ASSERT_GE(root->coverValue(), 0.5);
  EXPECT_EQ(root->childAt(centre), root->cover());
  fake.advance(40ms);
  ASSERT_LT(root->coverValue(), 0.5);
  ASSERT_GT(root->coverValue(), 0.0);
  EXPECT_EQ(root->childAt(centre), button) << "below one half taps reach the application";
}

TEST_F(SessionRootTest, TheOldContainerGoesAfterTheFrame) {
  auto root = makeRoot();
  bool disposed = false;
  // A provider that serves only to show when its container is disposed.
  const platform::state::Provider<int> probe([&disposed](platform::state::Ref& ref) {
    ref.onDispose([&disposed] { disposed = true; });
    return 1;
  });
  // The read creates the value in the current container and so registers the dispose callback;
  // without it there would be nothing to observe.
  root->container().read(probe);
  QPointer<QWidget> oldView = root->applicationView();
  auth.setUser(AppUser{"u1", "A"});
  // The views go during the restart itself, before any frame ends. They may still use their
  // container while being destroyed, so the container has to go second.
  EXPECT_TRUE(oldView.isNull()) << "the old views are gone";
  EXPECT_FALSE(disposed) << "the old container outlives its views until the frame ends";
  frames.endFrame();
  EXPECT_TRUE(disposed);
  EXPECT_EQ(root->container().read(probe), 1) << "the new container starts empty";
}

TEST_F(SessionRootTest, TheCoverColourFollowsTheStoredThemeMode) {
  auto root = makeRoot();
  EXPECT_EQ(root->coverColor(), QColor(0xFFF7F8FC));
  // Nothing restarts between the two readings, so the colour has to follow the store as it is now
  // and not a value kept from the start.
  platform::async::detach(store.setString("dorv_theme_mode", "dark"));
  EXPECT_EQ(root->coverColor(), QColor(0xFF0F1120));
}

TEST_F(SessionRootTest, PresenceFollowsTheLifecycle) {
  {
    auto root = makeRoot();
    // Presence starts in two steps: the end of the frame schedules it, and the next scheduler turn
    // runs it. Both calls are needed before the check.
    frames.endFrame();
    fake.flush();
    EXPECT_TRUE(PresenceService::instance().isStarted());
    lifecycle.set(platform::device::AppLifecycleState::hidden);
    EXPECT_EQ(PresenceService::instance().lastLifecycleState(), platform::device::AppLifecycleState::hidden);
    AppRecovery::restart();
    EXPECT_TRUE(PresenceService::instance().isStarted()) << "restarts keep presence running";
  }
  EXPECT_FALSE(PresenceService::instance().isStarted());
}

// The signed-in user is marked online (a write of their document) only once the first frame is on
// screen; a root gone before that frame writes nothing at all.
TEST_F(SessionRootTest, PresenceWritesNothingBeforeTheFirstFrame) {
  // A reference to the backend shared by the whole process, so the assignments below change it for
  // everyone; saved is a copy to restore from.
  DataBackend& process = DataBackend::process();
  const DataBackend saved = process;
  auto signedIn = std::make_shared<test::FakeAuthSource>();
  signedIn->setUser(test::userOf("alice"));
  auto documents = std::make_shared<test::FakeDocumentWriter>();
  process.auth = signedIn;
  process.documents = documents;
  auth.setUser(AppUser{"alice", "Alice"});
  {
    auto root = makeRoot();
    fake.flush();
    EXPECT_TRUE(documents->calls.empty()) << "written before the first frame";
    EXPECT_FALSE(PresenceService::instance().isStarted());
  }
  // The frame ends after the root has gone. A start left waiting for that frame must notice this
  // and do nothing.
  frames.endFrame();
  fake.flush();
  EXPECT_TRUE(documents->calls.empty()) << "a root gone before its frame still started presence";
  {
    auto root = makeRoot();
    frames.endFrame();
    EXPECT_TRUE(documents->calls.empty()) << "the start waits for the turn after the frame";
    fake.flush();
    // Fatal, because the lines below read the first call.
    ASSERT_EQ(documents->calls.size(), 1u);
    EXPECT_EQ(documents->calls[0]->path, QStringLiteral("users/alice"));
    EXPECT_TRUE(documents->calls[0]->data.value("isOnline").toBool());
  }
  process = saved;
}

}  // namespace
}  // namespace dorv::core::test
