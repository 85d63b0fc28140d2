// Checks of the Windows-only host code, cross-compiled and run under a Windows API layer.
// Prints "N passed, N failed" and exits non-zero on a failure.
//   win32_host_test.exe                      all checks, expecting no program arguments
//   win32_host_test.exe --expect-three a "two words" ž   the argument checks with those three
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/system_theme.h"
#include "host/utils.h"
#include "host/window_geometry.h"

namespace {

// Both counters are changed only by check(); main prints them and derives the exit code from the
// failures.
int passed = 0;
int failed = 0;

// A failed check is reported and counted but does not stop the run, so code that depends on its
// result needs its own guard.
void check(bool ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what);
  }
}

void wideToUtf8() {
  using dorv::host::WideToUtf8;
  check(WideToUtf8(nullptr).empty(), "no input gives an empty string");
  check(WideToUtf8(u"").empty(), "empty input gives an empty string");
  check(WideToUtf8(u"a") == "a", "ASCII passes unchanged");
  check(WideToUtf8(u"\u017E") == "\xC5\xBE", "z with caron is two UTF-8 bytes");
  check(WideToUtf8(u"\U0001F9D7") == "\xF0\x9F\xA7\x97", "a surrogate pair is four bytes");
  // The valid letters around the surrogate show that the whole text is dropped, not just the bad
  // unit.
  const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
  check(WideToUtf8(unpaired).empty(), "an unpaired high surrogate gives an empty string");
  const char16_t lone_low[] = {0xDC00, 0};
  check(WideToUtf8(lone_low).empty(), "a lone low surrogate gives an empty string");
}

void dpiScaling() {
  struct Case {
    unsigned dpi;
    dorv::host::WindowGeometry expected;
  };
  // At 110 DPI the scale is about 1.1458, so 80 becomes 91.67 and 60 becomes 68.75. The expected
  // 91 and 68 prove truncation, since rounding would give 92 and 69. The other rows scale to whole
  // numbers.
  const Case cases[] = {{96, {80, 60, 1360, 860}},
                        {120, {100, 75, 1700, 1075}},
                        {144, {120, 90, 2040, 1290}},
                        {110, {91, 68, 1558, 985}}};
  for (const auto& c : cases) {
    char name[64];
    // The buffer can be reused for the second check because check() prints the text at once and
    // does not keep it.
    std::snprintf(name, sizeof name, "window geometry at %u DPI", c.dpi);
    check(dorv::host::ScaleForDpi(dorv::host::kInitialWindowGeometry, c.dpi) == c.expected, name);
    std::snprintf(name, sizeof name, "toolkit round trip at %u DPI keeps every pixel", c.dpi);
    // At 110 DPI the width 1558 must come back through 1360, as 1359 would round to 1557.
    check(dorv::host::ToolkitPhysicalOf(dorv::host::ToolkitGeometryFor(c.expected, c.dpi), c.dpi) == c.expected, name);
  }
}

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes the value, or deletes it when given null. The key is created if it does not exist yet, so
// the test does not depend on an existing theme setting.
void setTheme(const DWORD* value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (value)
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(DWORD));
  else
    RegDeleteValueW(key, L"AppsUseLightTheme");
  RegCloseKey(key);
}

// Works on the current user's real registry value: each step overwrites what the one before left,
// and the last leaves it deleted.
void systemTheme() {
  using dorv::host::TitleBarTheme;
  const DWORD dark = 0, light = 1;
  setTheme(&dark);
  check(dorv::host::TitleBarThemeFor(dorv::host::ReadAppsUseLightTheme()) == TitleBarTheme::Dark,
        "AppsUseLightTheme 0 gives a dark title bar");
  setTheme(&light);
  check(dorv::host::TitleBarThemeFor(dorv::host::ReadAppsUseLightTheme()) == TitleBarTheme::Light,
        "AppsUseLightTheme 1 gives a light title bar");
  setTheme(nullptr);
  check(dorv::host::TitleBarThemeFor(dorv::host::ReadAppsUseLightTheme()) == TitleBarTheme::Unchanged,
        "a missing AppsUseLightTheme leaves the frame unchanged");
}

void versionBlock() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  check(size > 0, "the program carries a version block");
  // Without a version block the queries below have no data to read, so the remaining checks, the
  // icon's included, are skipped and not counted.
  if (size == 0) return;
  std::vector<char> data(size);
  GetFileVersionInfoW(path, 0, size, data.data());
  // VerQueryValueW returns pointers into data, so the vector must outlive value and fixed.
  void* value = nullptr;
  UINT length = 0;
  const bool found = VerQueryValueW(data.data(), L"\\StringFileInfo\\040904e4\\FileVersion", &value, &length);
  check(found && std::wstring(static_cast<wchar_t*>(value)) == L"1.12.25+121", "FileVersion is 1.12.25+121");
  VS_FIXEDFILEINFO* fixed = nullptr;
  VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
  // MAKELONG takes the low word first, so MAKELONG(12, 1) is 1.12 and MAKELONG(121, 25) is 25.121.
  check(fixed && fixed->dwFileVersionMS == MAKELONG(12, 1) && fixed->dwFileVersionLS == MAKELONG(121, 25),
        "numeric file version is 1.12.25.121");
  check(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE) != nullptr,
        "icon group 101 is present");
}

void arguments(bool expectThree) {
  // Called without argc and argv, since on Windows the function reads the process's own command
  // line.
  const auto args = dorv::host::CollectEntrypointArguments();
  if (!expectThree) {
    check(args.empty(), "no arguments give an empty list");
    return;
  }
  // The first argument is the switch that asked for this check; the three that follow matter.
  const std::vector<std::string> expected{"--expect-three", "a", "two words", "\xC5\xBE"};
  // Comparing the whole list checks order and count too, and "two words" must arrive as one
  // element.
  check(args == expected, "three arguments arrive as UTF-8 without the program's own path");
  for (const auto& a : args)
    check(a.find("win32_host_test") == std::string::npos, "program path not among the arguments");
}

}  // namespace

int main(int argc, char** argv) {
  // The narrow argv serves only to find this ASCII switch. The switch changes what arguments()
  // expects; the other checks run either way.
  const bool expectThree = argc > 1 && std::strcmp(argv[1], "--expect-three") == 0;
  wideToUtf8();
  dpiScaling();
  systemTheme();
  versionBlock();
  arguments(expectThree);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
