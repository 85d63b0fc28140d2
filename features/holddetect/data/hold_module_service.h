// The hold-detection model module of the whole application: whether it can be had on this
// platform, is downloading, installed or missing, and where its model file lies. No model ships
// for this desktop, so the status turns `unsupported` before anyone sees the state, a download
// never starts and the model path is always none; the other statuses are shown by the module's
// screens and reached by no code of this build except removal.
//
// The module folder is "<application support>/modules/hold-detect"; its "installed.json" names
// the model file under the key "file", relative to the folder.
#pragma once

#include "platform/async/task.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace dorv::platform::device {
class Directories;
class PreferencesStore;
}  // namespace dorv::platform::device

namespace dorv::holddetect {

enum class HoldModuleStatus { checking, notInstalled, downloading, ready, unsupported };

// The newest module release: its version number and its size in bytes.
struct HoldModuleRelease {
  int version = 0;
  qint64 sizeBytes = 0;
  bool operator==(const HoldModuleRelease&) const = default;
};

struct HoldModuleState {
  HoldModuleStatus status = HoldModuleStatus::checking;
  double progress = 0;  // of a download, 0..1
  std::optional<int> installedVersion;
  std::optional<HoldModuleRelease> latest;
  std::optional<QString> error;  // the last download failed

  // A field left out keeps its value; `installedVersion` and `error` are cleared by passing an
  // empty value explicitly (`.error = std::optional<QString>()`).
  struct Changes {
    std::optional<HoldModuleStatus> status;
    std::optional<double> progress;
    std::optional<std::optional<int>> installedVersion;
    std::optional<HoldModuleRelease> latest;
    std::optional<std::optional<QString>> error;
  };
  HoldModuleState copyWith(const Changes& changes) const;
  // Installed, with a newer release known.
  bool updateAvailable() const;
  bool operator==(const HoldModuleState&) const = default;
};

inline const QString kHoldModuleFolder = QStringLiteral("modules/hold-detect");
inline const QString kHoldModuleInstalledFile = QStringLiteral("installed.json");
inline const QString kHoldModuleCardHiddenPreference = QStringLiteral("hold_module_card_hidden");

class HoldModuleNotifier : public platform::state::Notifier<HoldModuleState> {
 public:
  ~HoldModuleNotifier() override;
  // Created `checking` and turned `unsupported` at once: the module does not exist on this desktop.
  HoldModuleState build(platform::state::Ref& ref);

  // Starting a download does nothing here.
  platform::async::Task<void> start();
  void cancel();
  // Deletes the module folder (a failure is ignored) and ends `notInstalled`, keeping `latest`.
  platform::async::Task<void> remove();
  // The installed model file's absolute path, or none (also on every failure on the way).
  platform::async::Task<std::optional<QString>> modelPath();

  bool signedIn() const { return signedIn_; }
  bool cancelled() const { return cancelled_; }

 private:
  // The module folder, created with its parents.
  QString dir() const;

  std::shared_ptr<const platform::device::Directories> directories_;
  bool signedIn_ = false;
  bool cancelled_ = false;
};

// The platform's folders the module lives in; tests override them.
extern const platform::state::Provider<std::shared_ptr<const platform::device::Directories>>
    holdModuleDirectoriesProvider;
// Made again when a user signs in or out.
extern const platform::state::NotifierProvider<HoldModuleNotifier> holdModuleProvider;

// Whether the home card was dismissed ("hold_module_card_hidden", absent: false).
class HoldCardHiddenNotifier : public platform::state::Notifier<bool> {
 public:
  bool build(platform::state::Ref& ref);
  // Hides the card for good: the preference is written and the state turns true.
  void hide();

 private:
  platform::device::PreferencesStore* store_ = nullptr;
};
extern const platform::state::NotifierProvider<HoldCardHiddenNotifier> holdCardHiddenProvider;

}  // namespace dorv::holddetect
