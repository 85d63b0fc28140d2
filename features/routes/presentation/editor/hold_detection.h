// What the hold editor and the route forms need of hold detection, which the hold-detection
// feature binds into every session at start-up (it stands above the routes feature: it uses the
// outlines of the route model). Without it there is no model, so a detect request opens the module
// page, and the forms' bars have no module chip.
#pragma once

#include "features/holddetect/domain/hold_outline.h"
#include "platform/async/task.h"
#include "platform/state/provider.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QRectF;
class QColor;
class QWidget;

namespace dorv::platform::state {
class ProviderContainer;
class WidgetRef;
}  // namespace dorv::platform::state

namespace dorv::routes::editor {

using DetectImageSource = std::function<platform::async::Task<QImage>()>;

struct HoldDetection {
  // The installed model's path, or none.
  std::function<platform::async::Task<std::optional<QString>>(platform::state::ProviderContainer& container)> modelPath;
  // The holds found on one photo; stages 0..3 as the detection goes on.
  std::function<platform::async::Task<QList<holddetect::ScannedHold>>(QString modelPath, DetectImageSource image,
                                                                      std::function<void(int stage)> onStage)>
      run;
  // Opens the module's page over the view.
  std::function<void(QWidget* context)> openModuleInfo;
  // The module as the detect tool shows it, watched through the tool's ref: none while it cannot
  // be had on this platform (so without the feature), else whether it is ready.
  std::function<std::optional<bool>(platform::state::WidgetRef& ref)> watchModuleReady;
  // Draws the detection icon in one colour.
  std::function<void(QPainter& painter, const QRectF& rect, const QColor& colour)> paintIcon;
  // A new app-bar chip of the module's download, for the editors' bars: it shows only while a
  // download runs and takes no space otherwise. The caller owns it.
  std::function<QWidget*()> makeModuleChip;
};

// The session's hold detection: empty until the hold-detection feature overrides it.
extern const platform::state::Provider<HoldDetection> holdDetectionProvider;
// The hold detection of the container above `context`; empty outside any provider scope.
HoldDetection holdDetectionOf(const QWidget* context);

}  // namespace dorv::routes::editor
