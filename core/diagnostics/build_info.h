// What the diagnostics say about this build: its version, build number, mode and platform.
#pragma once

#include <QString>

namespace dorv::core {

inline constexpr char kDiagnosticsAppVersion[] = "1.12.25";
inline constexpr int kDiagnosticsBuildNumber = 121;

// The operating system's lower-case name: "windows", "linux" or "macos".
QString platformName();
// "release" or "debug".
QString buildMode();

}  // namespace dorv::core
