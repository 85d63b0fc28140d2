/*
 * Turns command-line text into UTF-8 and opens a console for debugging. On Windows the arguments
 * are taken as UTF-16 from the process's command line and converted by the system; elsewhere
 * argv's bytes are passed on, and WideToUtf8 uses the decoder written here. Both conversions give
 * an empty string for invalid text, never a partial result.
 */
#include "host/utils.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <io.h>
#endif

namespace dorv::host {

namespace {

#if !defined(_WIN32)
// A strict UTF-16 decoder with the same contract as WideCharToMultiByte(CP_UTF8,
// WC_ERR_INVALID_CHARS): any unpaired surrogate fails the whole conversion.
std::string encodeStrictUtf8(const char16_t* s) {
  std::string out;
  for (size_t i = 0; s[i] != 0; ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // At worst this reads the terminator, which is no low surrogate and so fails the conversion.
      const char32_t low = s[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return {};
      // For example D83E DDD7 gives 0x10000 + 0xF800 + 0x1D7 = 0x1F9D7.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return {};
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // U+017E splits into 5 and 0x3E, giving the bytes C5 BE.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
#endif

}  // namespace

std::string WideToUtf8(const char16_t* utf16) {
  if (!utf16) return {};
#if defined(_WIN32)
  const auto* wide = reinterpret_cast<const wchar_t*>(utf16);
  const int withTerminator = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  // The measured size includes the terminator: "a" gives 2 and so length 1, empty text gives 0,
  // and invalid text gives 0 - 1 = -1.
  const int length = withTerminator - 1;
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  // Passing the explicit length keeps the terminator out, so the text fills the string exactly.
  const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, static_cast<int>(wcslen(wide)),
                                            out.data(), length, nullptr, nullptr);
  if (converted == 0) return {};
  return out;
#else
  return encodeStrictUtf8(utf16);
#endif
}

std::vector<std::string> ArgumentsAfterProgramName(const std::vector<std::u16string>& argv) {
  std::vector<std::string> arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments.push_back(WideToUtf8(argv[i].c_str()));
  return arguments;
}

std::vector<std::string> CollectEntrypointArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32)
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wideArgv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wideArgv) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(reinterpret_cast<const char16_t*>(wideArgv[i])));
  // CommandLineToArgvW returns one block for the array and its strings, so a single LocalFree
  // releases everything, after the last conversion.
  LocalFree(wideArgv);
  return arguments;
#else
  // Arguments on POSIX systems arrive as bytes in the locale's encoding, which on every desktop
  // this builds for is UTF-8; they are handed on unchanged.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return arguments;
#endif
}

#if defined(_WIN32)
void OpenDebugConsole() {
  // This fails when the process already has a console, and the streams then stay as they are.
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}
#endif

}  // namespace dorv::host
