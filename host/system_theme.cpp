/*
 * Makes a window's title bar follow the user's light or dark app theme. ApplySystemTheme reads the
 * registry value, maps it with TitleBarThemeFor and passes the result to the desktop window
 * manager. Outside Windows the read gives nothing and applying does nothing.
 */
#include "host/system_theme.h"

#if defined(_WIN32)
#include <windows.h>
#include <dwmapi.h>
#endif

namespace dorv::host {

TitleBarTheme TitleBarThemeFor(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return TitleBarTheme::Unchanged;
  return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

std::optional<std::uint32_t> ReadAppsUseLightTheme() {
#if defined(_WIN32)
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  // A value of another registry type fails too, because the flag admits only a DWORD.
  if (status != ERROR_SUCCESS) return std::nullopt;
  return static_cast<std::uint32_t>(value);
#else
  return std::nullopt;
#endif
}

void ApplySystemTheme([[maybe_unused]] void* nativeWindow) {
#if defined(_WIN32)
  const TitleBarTheme theme = TitleBarThemeFor(ReadAppsUseLightTheme());
  if (theme == TitleBarTheme::Unchanged || !nativeWindow) return;
  // Light is set explicitly as FALSE, which also turns a dark frame back.
  const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
  constexpr DWORD kUseImmersiveDarkMode = 20;
  DwmSetWindowAttribute(static_cast<HWND>(nativeWindow), kUseImmersiveDarkMode, &dark, sizeof(dark));
#endif
}

}  // namespace dorv::host
