/*
 * Supplies a HoldDetection whose functions are all unset, both as the provider's default and
 * outside a scope; calling an unset std::function throws, so test each one before use.
 */
#include "features/routes/presentation/editor/hold_detection.h"

#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::routes::editor {

const platform::state::Provider<HoldDetection> holdDetectionProvider([](platform::state::Ref&) {
  return HoldDetection{};
});

HoldDetection holdDetectionOf(const QWidget* context) {
  if (platform::state::ProviderContainer* c = platform::state::ProviderScope::containerOf(context))
    return c->read(holdDetectionProvider);
  return {};
}

}  // namespace dorv::routes::editor
