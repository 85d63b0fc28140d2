#include "tests/support/screen_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/register_program.h"
#include "core/app/dorv_app.h"
#include "core/auth/auth_state.h"
#include "core/localization/app_strings.h"
#include "core/providers/device_providers.h"
#include "core/router/app_router.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_theme.h"
#include "core/widgets/interaction.h"
#include "features/map/data/tile_images.h"
#include "platform/backend/backend_registry.h"
#include "platform/backend/files/file_service.h"
#include "platform/device/http_client.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/storage/storage.h"
#include "tests/support/settle.h"

namespace dorv::test {

FakeDevices::FakeDevices(const QString& folder)
    : directories(folder),
      picker(std::make_shared<platform::device::FakeImagePicker>(directories)),
      clipboard(std::make_shared<platform::device::MemoryClipboard>()),
      haptics(std::make_shared<platform::device::RecordingHaptics>()),
      orientation(std::make_shared<platform::device::RecordingOrientationControl>()),
      wakeLock(std::make_shared<platform::device::FakeWakeLock>()) {
  auto http = std::make_unique<platform::device::FakeHttpClient>();
  http->handler = [](const platform::device::HttpRequest&) { return platform::device::HttpResponse{404, {}, {}}; };
  tiles = std::make_unique<map::TileImages>(std::move(http), nullptr);
}

FakeDevices::~FakeDevices() = default;

std::vector<platform::state::Override> FakeDevices::overrides() const {
  return {core::imagePickerProvider.overrideWithValue(core::pickingWith(picker)),
          core::clipboardProvider.overrideWithValue(std::shared_ptr<platform::device::Clipboard>(clipboard)),
          core::hapticsProvider.overrideWithValue(std::shared_ptr<platform::device::Haptics>(haptics)),
          core::orientationControlProvider.overrideWithValue(
              std::shared_ptr<platform::device::OrientationControl>(orientation)),
          core::wakeLockProvider.overrideWithValue(std::shared_ptr<platform::device::WakeLock>(wakeLock)),
          map::tileImagesProvider.overrideWithValue(tiles.get()),
          core::directoriesProvider.overrideWithValue(std::shared_ptr<platform::device::Directories>(
              std::shared_ptr<void>(), const_cast<platform::device::FolderDirectories*>(&directories)))};
}

ScreenTest::ScreenTest(Animations animations)
    : devices_(testBackend_.filePath("device")), clock_(animations == Animations::on) {
  app::registerProgram();
  core::RateLimits::resetForTest();
  // A tap an earlier test made is on another fake clock, perhaps later than this test's now: it
  // would swallow this test's first taps as double taps.
  core::TapGuard::reset();
  startState_ = std::make_unique<core::AuthSession>();
  core::AuthStateNotifier::setSource(startState_.get());
  // Every screen test starts in the light look, whatever a test before it left.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
  files_ = std::make_unique<platform::backend::files::FileService>(testBackend_.filePath("files"), "bucket", *accounts_,
                                                                   platform::backend::BackendRegistry::storageRules());
  files_->setDocumentAccess(server_->documentAccess());
  storage_ = std::make_unique<platform::storage::Storage>(*files_, *auth_, "http://127.0.0.1:9");
  auth::AccountsBackend& handles = auth::AccountsBackend::process();
  previousHandles_ = handles;
  handles.auth = auth_.get();
  previousProgramHandles_ =
      std::exchange(core::ProgramHandles::process(), core::ProgramHandles(db_.get(), storage_.get()));
}

std::vector<platform::state::Override> ScreenTest::deviceOverrides() const {
  std::vector<platform::state::Override> overrides = devices_.overrides();
  overrides.push_back(core::transitionControlProvider.overrideWithValue(transitions_));
  if (imageLoader_) overrides.push_back(core::imageLoaderProvider.overrideWithValue(imageLoader_));
  return overrides;
}

ScreenTest::~ScreenTest() {
  settleUi();
  core::AuthStateNotifier::setSource(nullptr);
  core::AppStrings::update(std::nullopt);
  auth::AccountsBackend::process() = previousHandles_;
  core::ProgramHandles::process() = previousProgramHandles_;
  // A program in the dark look (or a test that chose it) leaves the process's look dark.
  core::AppTheme::setCurrent(core::AppTheme::lightTheme());
}

void ScreenTest::settleUi() {
  // With animations off an animation ends as it starts, so the animation clock has nothing due
  // until time moves; should one still run, its frames are played to its end.
  constexpr int kFrameCap = 100000;
  for (int frame = 0; frame < kFrameCap; ++frame) {
    if (!settleUntilIdle({.scheduler = &fake_, .deferredDeletes = true})) return;
    if (platform::ui::AnimationDriver::instance().runningAnimations() == 0) return;
    clock_.advance(platform::ui::AnimationDriver::kFrameMs);
  }
  ADD_FAILURE() << "an animation kept running through " << kFrameCap << " frames";
}

void ScreenTest::advanceUi(std::chrono::milliseconds span) {
  fake_.advance(span);
  clock_.advance(span.count());
  settleUi();
}

ProgramWindow::ProgramWindow(ScreenTest& test, const QString& location, int width, const QString& language, bool dark)
    : ProgramWindow(
          location, width, [&test] { test.settleUi(); }, test.deviceOverrides(), language, dark) {}

ProgramWindow::ProgramWindow(ScreenTest& test, const QString& location, int width,
                             const platform::device::MemoryPreferencesStore::Values& stored)
    : ProgramWindow(
          location, width, [&test] { test.settleUi(); }, test.deviceOverrides(), "en", false, stored) {}

ProgramWindow::ProgramWindow(const QString& location, int width, std::function<void()> settleAll,
                             std::vector<platform::state::Override> overrides, const QString& language, bool dark,
                             std::optional<platform::device::MemoryPreferencesStore::Values> stored)
    : store(stored ? std::move(*stored)
                   : platform::device::MemoryPreferencesStore::Values{{"onboarding_seen", true},
                                                                      {"analytics_consent_v1", true},
                                                                      {"app_locale", language},
                                                                      {"dorv_theme_mode", dark ? "dark" : "light"}}),
      auth(std::make_unique<core::AuthSession>(false)),
      settle(std::move(settleAll)) {
  auth->follow(*auth::AccountsBackend::process().auth);
  core::AuthStateNotifier::setSource(auth.get());
  core::SessionRoot::Options options;
  options.store = &store;
  options.auth = auth.get();
  options.lifecycle = &lifecycle;
  options.child = [] { return new core::DorvApp; };
  options.overrides = std::move(overrides);
  // The program starts at the location, as it does when the platform hands it a start route: the
  // page is built once, not after the home page that a start without one would build first. Later
  // generations (a sign-in that starts the session over) begin at home again.
  core::setPlatformStartLocation(location);
  root = std::make_unique<core::SessionRoot>(std::move(options));
  root->resize(width, 860);
  root->show();
  settle();
  core::setPlatformStartLocation(std::nullopt);
}

ProgramWindow::~ProgramWindow() {
  root.reset();
  settle();
}

platform::router::Router* ProgramWindow::router() const { return root->container().read(core::routerProvider).get(); }

platform::state::ProviderContainer& ProgramWindow::container() const { return root->container(); }

QWidget* ProgramWindow::topPage() const { return router()->rootNavigator()->topPage(); }

void ProgramWindow::resize(int width) {
  root->resize(width, root->height());
  settle();
}

bool ProgramWindow::press(const QString& name) const {
  QWidget* target = find(name);
  if (!target) return false;
  // A person's taps are further apart than the guard against double taps.
  core::TapGuard::reset();
  if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->click();
  } else {
    // On what lies under the middle, as a mouse would; unhandled, the click goes up to the parents.
    const QPoint middle = target->rect().center();
    QWidget* hit = target->childAt(middle);
    if (!hit) hit = target;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(target, middle));
  }
  settle();
  return true;
}

}  // namespace dorv::test
