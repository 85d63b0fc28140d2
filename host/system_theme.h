// The title bar's look from the user's app theme (the registry value AppsUseLightTheme).
#pragma once

#include <cstdint>
#include <optional>

namespace dorv::host {

enum class TitleBarTheme { Unchanged, Dark, Light };

// 0 selects a dark frame, any other value a light one; a missing value leaves the frame alone.
TitleBarTheme TitleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme);

// Reads AppsUseLightTheme of the current user; none where the value is missing or the platform
// has no such setting.
std::optional<std::uint32_t> ReadAppsUseLightTheme();

// Sets the frame of a native window dark or light from the user's app theme. `nativeWindow` is
// the platform's window handle; where the platform draws no frame of ours this does nothing.
void ApplySystemTheme(void* nativeWindow);

}  // namespace dorv::host
