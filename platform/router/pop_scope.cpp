/*
 * Ties the scope's life to its widget and reports each back request first to the handler, then
 * through the signal.
 */
#include "platform/router/pop_scope.h"

#include <QWidget>

namespace dorv::platform::router {

PopScope::PopScope(QWidget* widget, bool canPop, Handler onPopInvoked)
    : QObject(widget), canPop_(canPop), onPopInvoked_(std::move(onPopInvoked)) {}

void PopScope::popInvoked(bool didPop, const std::any& result) {
  if (onPopInvoked_) onPopInvoked_(didPop, result);
  emit popRequested(didPop);
}

}  // namespace dorv::platform::router
