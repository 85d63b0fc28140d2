// The host's pure pieces: argument conversion, window geometry per DPI, the title-bar theme and
// where the engine looks for the application.
#include <gtest/gtest.h>

#include "host/engine_project.h"
#include "host/system_theme.h"
#include "host/utils.h"
#include "host/window_geometry.h"

namespace dorv::host {
namespace {

TEST(WideToUtf8, ConvertsValidAndRejectsInvalidUtf16) {
  struct Case {
    const char* name;
    std::u16string input;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", u"", ""},
      {"ascii", u"abc", "abc"},
      {"z caron", u"\u017E", "\xC5\xBE"},
      {"surrogate pair", u"\U0001F9D7", "\xF0\x9F\xA7\x97"},
      {"unpaired high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, ""},
      {"lone low surrogate", std::u16string{char16_t(0xDC00)}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(c.input.c_str()), c.expected) << c.name;
  EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(EntrypointArguments, SkipsTheProgramAndKeepsEmptyPlaces) {
  const std::vector<std::u16string> argv{u"C:\\Dorv\\dorv.exe", u"a", u"two words", u"\u017E"};
  EXPECT_EQ(ArgumentsAfterProgramName(argv), (std::vector<std::string>{"a", "two words", "\xC5\xBE"}));
  EXPECT_TRUE(ArgumentsAfterProgramName({u"dorv.exe"}).empty());
  EXPECT_TRUE(ArgumentsAfterProgramName({}).empty());
  const std::vector<std::u16string> invalid{u"dorv", std::u16string{char16_t(0xD800)}, u"x"};
  EXPECT_EQ(ArgumentsAfterProgramName(invalid), (std::vector<std::string>{"", "x"}));

  char program[] = "/opt/dorv/dorv";
  char first[] = "a";
  char second[] = "two words";
  char third[] = "\xC5\xBE";
  char* posixArgv[] = {program, first, second, third};
  EXPECT_EQ(CollectEntrypointArguments(4, posixArgv),
            (std::vector<std::string>{"a", "two words", "\xC5\xBE"}));
  EXPECT_TRUE(CollectEntrypointArguments(1, posixArgv).empty());
}

TEST(WindowGeometry, ScalesByDpiAndTruncates) {
  struct Case {
    unsigned dpi;
    WindowGeometry expected;
  };
  const Case cases[] = {{96, {80, 60, 1360, 860}},
                        {120, {100, 75, 1700, 1075}},
                        {144, {120, 90, 2040, 1290}},
                        {110, {91, 68, 1558, 985}}};
  for (const auto& c : cases) {
    const auto g = ScaleForDpi(kInitialWindowGeometry, c.dpi);
    EXPECT_EQ(g, c.expected) << c.dpi << " DPI gave (" << g.x << ", " << g.y << ") " << g.width
                             << " x " << g.height;
  }
}

TEST(SystemTheme, LightThemeValueChoosesTheFrame) {
  EXPECT_EQ(TitleBarThemeFor(0u), TitleBarTheme::Dark);
  EXPECT_EQ(TitleBarThemeFor(1u), TitleBarTheme::Light);
  EXPECT_EQ(TitleBarThemeFor(7u), TitleBarTheme::Light);
  EXPECT_EQ(TitleBarThemeFor(std::nullopt), TitleBarTheme::Unchanged);
}

TEST(EngineProject, PathsAreRelativeToTheProgramFolder) {
  const auto project = EngineProject::forDataFolder("data");
  EXPECT_EQ(project.assetsPath, "data/app_assets");
  EXPECT_EQ(project.icuDataPath, "data/icudtl.dat");
  EXPECT_TRUE(project.entrypointName.isEmpty());
  EXPECT_EQ(project.engineOptionA, 0);
  EXPECT_EQ(project.engineOptionB, 0);
  EXPECT_EQ(EngineProject::resolve("/opt/dorv", project.assetsPath), "/opt/dorv/data/app_assets");
}

}  // namespace
}  // namespace dorv::host
