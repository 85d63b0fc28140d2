/*
 * Joins hold recognition to the rest of the program by handing factories to two registries. The
 * route editor reaches detection through a struct of callbacks, which is overridden into the
 * provider it reads. The callbacks capture nothing: the container, ref, painter or widget they
 * work with comes in with the call, so the struct is tied to no session.
 */
#include "features/holddetect/register_holddetect.h"

#include "core/router/screen_registry.h"
#include "core/session/session_overrides.h"
#include "features/holddetect/data/hold_detect_runner.h"
#include "features/holddetect/data/hold_module_service.h"
#include "features/holddetect/presentation/hold_detect_icon.h"
#include "features/holddetect/presentation/hold_module_widgets.h"
#include "features/routes/presentation/editor/route_editor.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/provider_container.h"

namespace dorv::holddetect {

routes::editor::HoldDetection holdDetection() {
  routes::editor::HoldDetection detection;
  detection.modelPath = [](platform::state::ProviderContainer& container) {
    return container.notifier(holdModuleProvider).modelPath();
  };
  detection.run = [](QString modelPath, routes::editor::DetectImageSource image, std::function<void(int)> onStage) {
    return HoldDetectRunner::run(std::move(modelPath), std::move(image), std::move(onStage));
  };
  detection.openModuleInfo = [](QWidget* context) { openHoldModuleInfo(context); };
  // Gives three answers: no value when unsupported, true when ready, false for every other status.
  // An optional holding false still tests as present, so callers must look at the value too.
  detection.watchModuleReady = [](platform::state::WidgetRef& ref) -> std::optional<bool> {
    const HoldModuleStatus status = ref.watch(holdModuleProvider).status;
    if (status == HoldModuleStatus::unsupported) return std::nullopt;
    return status == HoldModuleStatus::ready;
  };
  detection.paintIcon = [](QPainter& painter, const QRectF& rect, const QColor& colour) {
    paintHoldDetectIcon(painter, rect, colour);
  };
  // The chip is made without a parent, so the caller has to take it over.
  detection.makeModuleChip = []() -> QWidget* { return new HoldModuleChip; };
  return detection;
}

void registerHoldDetect() {
  core::ScreenRegistry::add(QStringLiteral("HoldModuleInfoScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new HoldModuleInfoScreen; });
  // The struct is built inside the factory, afresh on each call.
  core::SessionOverrides::add(QStringLiteral("holddetect"), [] {
    return std::vector<platform::state::Override>{
        routes::editor::holdDetectionProvider.overrideWithValue(holdDetection())};
  });
}

void setHoldDetectMessenger(platform::engine::ChannelMessenger* messenger) { HoldDetector::setMessenger(messenger); }

}  // namespace dorv::holddetect
