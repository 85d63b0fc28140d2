// The program's screens as a user meets them, over the accounts fixture's embedded backend: the
// program's registrations (route table, the backend's rules and triggers, what features bind into
// every session), file storage on the backend's file service, the process's accounts handles
// pointing at the fixture's authentication, database and storage, fake device services given to
// every session through the device providers, page transitions (in the sessions' containers) and
// animations off, and the fake scheduler. A test signs in, opens a window of the program at a location and acts on it.
//
//   class WallsTest : public test::ScreenTest {};
//   TEST_F(WallsTest, OpensAWall) {
//     signInAs("Ada", "ada@example.org");
//     ProgramWindow window(*this, "/walls", 420);
//     ASSERT_TRUE(window.press("wallCard_w1"));
//   }
//
// settleUi() runs what is due now until nothing is: posted events, the fake scheduler's due timers,
// the worker pool's tasks and their results, pending deletions and the animation clock's due
// timers. Time stands still: a timer due later runs when the test moves time (advance()).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/data/database_provider.h"
#include "core/session/session_root.h"
#include "core/widgets/network_images.h"
#include "features/auth/accounts_backend.h"
#include "platform/device/app_lifecycle.h"
#include "platform/device/clipboard.h"
#include "platform/device/directories.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/device/preferences_store.h"
#include "platform/device/wake_lock.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider_container.h"
#include "platform/ui/animation_driver.h"
#include "tests/features/auth/accounts_fixture.h"

namespace dorv::platform::backend::files {
class FileService;
}
namespace dorv::platform::storage {
class Storage;
}
namespace dorv::map {
class TileImages;
}
namespace dorv::core {
class AuthSession;
}

namespace dorv::test {

// The device services a test's program gets instead of this desktop's: an image picker that
// answers with the files a test queues, a clipboard in memory, recorded haptics and orientation
// requests, a wake lock that only remembers, and map tiles that answer at once that there are none
// (no download outlives a test).
struct FakeDevices {
  explicit FakeDevices(const QString& folder);
  ~FakeDevices();
  FakeDevices(const FakeDevices&) = delete;
  FakeDevices& operator=(const FakeDevices&) = delete;

  // The overrides that give a container these services.
  std::vector<platform::state::Override> overrides() const;

  platform::device::FolderDirectories directories;
  std::shared_ptr<platform::device::FakeImagePicker> picker;
  std::shared_ptr<platform::device::MemoryClipboard> clipboard;
  std::shared_ptr<platform::device::RecordingHaptics> haptics;
  std::shared_ptr<platform::device::RecordingOrientationControl> orientation;
  std::shared_ptr<platform::device::FakeWakeLock> wakeLock;
  std::unique_ptr<map::TileImages> tiles;
};

struct ProgramWindow;

class ScreenTest : public auth::test::AccountsTest {
 protected:
  enum class Animations { off, on };
  // Animations on: a test that looks at the frames of an animation moves the clock itself.
  explicit ScreenTest(Animations animations = Animations::off);
  ~ScreenTest() override;
  friend struct ProgramWindow;

  // Runs everything that is due now until nothing is left (see the top of this file).
  void settleUi();
  // Moves the fake scheduler and the animation clock on together, then settles.
  void advanceUi(std::chrono::milliseconds span);
  // What every session of this test gets in place of this desktop's services, and its page
  // transitions (transitions()).
  std::vector<platform::state::Override> deviceOverrides() const;
  // The page transitions of this test's sessions: instant, unless a test sets another mode. A test
  // that builds a router of its own gives it this one (RouterConfig::transitions).
  platform::router::TransitionControl* transitions() const { return transitions_.get(); }
  // The image loader of the sessions opened after this call (the device layer's until then); the
  // fixture keeps it while the sessions last.
  template <class Loader>
  Loader& loadImagesWith(std::shared_ptr<Loader> loader) {
    imageLoader_ = loader;
    return *loader;
  }

  std::unique_ptr<platform::backend::files::FileService> files_;
  std::unique_ptr<platform::storage::Storage> storage_;
  FakeDevices devices_;
  std::shared_ptr<platform::router::TransitionControl> transitions_ =
      std::make_shared<platform::router::TransitionControl>(platform::router::TransitionControl::Mode::Instant);
  // Animations off end as they start: the state a test sees is the one each animation ends in.
  platform::ui::ManualAnimationClock clock_;
  std::shared_ptr<core::ImageLoader> imageLoader_;

 private:
  // The process's sign-in state as a fresh start has it (resolved, nobody signed in), for the
  // screens that read it; a program window follows the fixture's sign-ins instead.
  std::unique_ptr<core::AuthSession> startState_;
  auth::AccountsBackend previousHandles_;
  core::ProgramHandles previousProgramHandles_;
};

// The program's window: the session root with the application root, in the language and theme
// stored as the user chose, following the fixture's sign-in state.
struct ProgramWindow {
  // In `test`'s program, settled by its settleUi(), with its device services.
  ProgramWindow(ScreenTest& test, const QString& location, int width, const QString& language = "en",
                bool dark = false);
  // With exactly these stored preferences in place of the usual ones (the language and the look
  // chosen, the onboarding seen, consent given): a first start stores none.
  ProgramWindow(ScreenTest& test, const QString& location, int width,
                const platform::device::MemoryPreferencesStore::Values& stored);
  ProgramWindow(const QString& location, int width, std::function<void()> settleAll,
                std::vector<platform::state::Override> overrides, const QString& language = "en", bool dark = false,
                std::optional<platform::device::MemoryPreferencesStore::Values> stored = std::nullopt);
  ~ProgramWindow();

  platform::router::Router* router() const;
  platform::state::ProviderContainer& container() const;
  QWidget* topPage() const;
  void resize(int width);
  // The visible widget of that name and type, or null.
  template <typename W = QWidget>
  W* find(const QString& name) const {
    for (W* w : root->window()->template findChildren<W*>(name))
      if (w->isVisible()) return w;
    for (QWidget* window : QApplication::topLevelWidgets())
      for (W* w : window->template findChildren<W*>(name))
        if (w->isVisible()) return w;
    return nullptr;
  }
  // The first visible widget of that type, or null.
  template <typename W>
  W* first() const {
    return find<W>(QString());
  }
  // A button is clicked; any other target is tapped in its middle. False when none is shown.
  bool press(const QString& name) const;

  platform::device::MemoryPreferencesStore store;
  std::unique_ptr<core::AuthSession> auth;
  std::function<void()> settle;
  platform::device::FakeAppLifecycle lifecycle;
  std::unique_ptr<core::SessionRoot> root;
};

}  // namespace dorv::test
