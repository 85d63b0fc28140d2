// What the diagnostics say about this build besides its version (core/config/app_config.h): its
// mode and platform.
#pragma once

#include <QString>

namespace dorv::core {

// The operating system's lower-case name: "windows", "linux" or "macos".
QString platformName();
// "release" or "debug".
QString buildMode();

}  // namespace dorv::core
