// Whether the signed-in climber has opened the route generator, kept per user on this device
// ("generator_tried_" + uid); the getting-started card of the home screen reads it, the wall
// page's generator button records it.
#pragma once

#include <QString>

#include <optional>

#include "platform/state/notifier_provider.h"

namespace dorv::platform::device {
class PreferencesStore;
}

namespace dorv::home {

class GeneratorTriedNotifier : public platform::state::Notifier<bool> {
 public:
  static QString prefKey(const QString& uid) { return QStringLiteral("generator_tried_") + uid; }
  // The stored flag of the signed-in user; false signed out, when nothing is stored or the store
  // cannot be read. Starts again when the user changes.
  bool build(platform::state::Ref& ref);
  // True now and in the store (not awaited; a failed write is ignored). Nothing signed out.
  void markTried();

 private:
  std::optional<QString> uid_;
  platform::device::PreferencesStore* preferences_ = nullptr;
};
extern const platform::state::NotifierProvider<GeneratorTriedNotifier> generatorTriedProvider;

// Records that the signed-in user opened the generator; nothing without a container or a user.
void markGeneratorTried(platform::state::ProviderContainer* container);

}  // namespace dorv::home
