// The application's version as it states it everywhere (crash reports, analytics, settings, the
// update check). The version text is the project's version of the build.
#pragma once

#include "dorv/build_settings.h"

#include <QString>

namespace dorv::core {

inline constexpr const char* kAppVersion = build::kVersion;
inline constexpr int kAppBuildNumber = 121;

// "1.12.25+121".
inline QString appVersionWithBuild() {
  return QStringLiteral("%1+%2").arg(QLatin1String(kAppVersion)).arg(kAppBuildNumber);
}

}  // namespace dorv::core
