/*
 * Connects the content menu button to this feature's menu and registers the backend part of
 * moderation. The handler looks up the provider container from the widget at the time of the
 * click.
 */
#include "features/moderation/register_moderation.h"

#include "features/moderation/backend/moderation_backend.h"
#include "features/moderation/presentation/moderation_actions.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"

namespace dorv::moderation {

using platform::async::Task;

void registerModeration() {
  registerModerationBackend();
  core::setContentMenuHandler(
      [](QWidget* context, QString ownerUid, ReportTarget target, QString path) -> Task<ContentMenuResult> {
        platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
        // Without a container the answer is none; the inner coroutine captures nothing, so it
        // needs nothing from its temporary closure.
        if (!container) return []() -> Task<ContentMenuResult> { co_return ContentMenuResult::none; }();
        return showContentMenu(context, *container, std::move(ownerUid), target, std::move(path));
      });
}

}  // namespace dorv::moderation
