// The bottom sheet of the route forms' pickers: the picker's content on the page's background with
// a drag handle. It answers what the content completes `done` with, or none when the sheet is
// dismissed, and closes the sheet either way.
//
//   auto done = std::make_shared<Completer<std::optional<AppUser>>>();
//   auto* sheet = new MyPicker([done](std::optional<AppUser> u) { done->tryComplete(u); });
//   std::optional<AppUser> who = co_await awaitPickerSheet(this, sheet, done, 0.7);
#pragma once

#include "core/theme/app_colors.h"
#include "platform/async/completer.h"
#include "platform/async/task.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

namespace dorv::routes::editor {

template <typename T>
platform::async::Task<std::optional<T>> awaitPickerSheet(
    QWidget* context, QWidget* sheet, std::shared_ptr<platform::async::Completer<std::optional<T>>> done,
    double maxHeightFraction) {
  QPointer<QWidget> guard = sheet;
  platform::ui::SheetOptions options;
  const core::AppColors colors = core::AppColorsX::col(context);
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).background; };
  options.background = colors.background;
  options.handleColour = colors.border;
  options.maxHeightFraction = maxHeightFraction;
  platform::ui::CompletionPtr completion = platform::ui::showModalSheet(context, sheet, options);
  // A dismissed sheet answers none; a pick closes the sheet with its answer.
  completion->then([done](const std::optional<QVariant>&) { done->tryComplete(std::nullopt); });
  platform::async::Task<std::optional<T>> waiting = done->future();
  std::optional<T> picked = co_await waiting;
  if (guard)
    if (platform::ui::OverlayLayer* layer = platform::ui::OverlayLayer::enclosing(guard)) layer->close(QVariant());
  co_return picked;
}

}  // namespace dorv::routes::editor
