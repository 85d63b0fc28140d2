/*
 * Joins the shared marker word and the reason into what() once, keeping the bare reason
 * separately.
 */
#include "platform/router/router_error.h"

namespace dorv::platform::router {

RouterError::RouterError(const QString& reason)
    : std::runtime_error(
          QStringLiteral("%1 error (Router): %2").arg(QLatin1String(kRouterErrorWord), reason).toStdString()),
      reason_(reason) {}

}  // namespace dorv::platform::router
