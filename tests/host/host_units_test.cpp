// The host's pure pieces: argument conversion, window geometry per DPI, the title-bar theme and
// where the engine looks for the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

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
  EXPECT_EQ(CollectEntrypointArguments(4, posixArgv), (std::vector<std::string>{"a", "two words", "\xC5\xBE"}));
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
    EXPECT_EQ(g, c.expected) << c.dpi << " DPI gave (" << g.x << ", " << g.y << ") " << g.width << " x " << g.height;
  }
}

TEST(WindowGeometry, TheToolkitGetsBackEveryPixelOfTheScaledWindow) {
  // The window is asked for in physical pixels and handed to the toolkit in device-independent
  // ones; the toolkit's rounding must give back the same pixels (truncating on the way there
  // turned 1558 at 110 DPI into 1557).
  struct Case {
    unsigned dpi;
    WindowGeometry physical;
  };
  const Case cases[] = {{96, {80, 60, 1360, 860}},     {110, {91, 68, 1558, 985}},    {120, {100, 75, 1700, 1075}},
                        {144, {120, 90, 2040, 1290}},  {168, {140, 105, 2380, 1505}}, {192, {160, 120, 2720, 1720}},
                        {216, {180, 135, 3060, 1935}}, {240, {200, 150, 3400, 2150}}, {288, {240, 180, 4080, 2580}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleForDpi(kInitialWindowGeometry, c.dpi), c.physical) << c.dpi << " DPI";
    const auto back = ToolkitPhysicalOf(ToolkitGeometryFor(c.physical, c.dpi), c.dpi);
    EXPECT_EQ(back, c.physical) << c.dpi << " DPI came back as (" << back.x << ", " << back.y << ") " << back.width
                                << " x " << back.height;
  }
  // At the scale steps above and 110 DPI every pixel comes back; at any other DPI from 72 to 288
  // a whole device-independent value may not land on the pixel at all, and the nearest one is
  // then at most one pixel off.
  for (unsigned dpi = 72; dpi <= 288; ++dpi) {
    const auto physical = ScaleForDpi(kInitialWindowGeometry, dpi);
    const auto back = ToolkitPhysicalOf(ToolkitGeometryFor(physical, dpi), dpi);
    const int worst = std::max({std::abs(back.x - physical.x), std::abs(back.y - physical.y),
                                std::abs(back.width - physical.width), std::abs(back.height - physical.height)});
    EXPECT_LE(worst, 1) << dpi << " DPI";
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
