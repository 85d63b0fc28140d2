/*
 * Checks that clipboards give back the text written to them, and that the system launcher and its
 * fake agree on which addresses can be launched.
 */
#include "platform/device/clipboard.h"
#include "platform/device/url_launcher.h"
#include "tests/platform/device/await_task.h"

#include <gtest/gtest.h>

namespace dorv::platform::device {
namespace {

TEST(Clipboard, TheSystemClipboardKeepsText) {
  SystemClipboard clipboard;
  clipboard.writeText(QStringLiteral("https://dorv.sk/r/abc"));
  EXPECT_EQ(clipboard.readText(), QStringLiteral("https://dorv.sk/r/abc"));
  MemoryClipboard fake;
  // Before the first write the fake reports no text at all, which differs from an empty one.
  EXPECT_EQ(fake.readText(), std::nullopt);
  fake.writeText("x");
  EXPECT_EQ(fake.readText(), QStringLiteral("x"));
}

TEST(UrlLauncher, OnlyCompleteAddressesCanBeLaunched) {
  struct Case {
    const char* url;
    bool launchable;
  };
  const Case cases[] = {
      {"https://dorv.sk/windows/", true}, {"mailto:info@dorv.sk?subject=Zmena%20spraywallu", true},
      {"tel:+421900123456", true},        {"https://", false},
      {"dorv.sk/r/abc", false},           {"", false},
  };
  FakeUrlLauncher launcher;
  SystemUrlLauncher system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const QUrl url(QString::fromUtf8(c.url));
    EXPECT_EQ(launcher.canLaunch(url), c.launchable);
    EXPECT_EQ(system.canLaunch(url), c.launchable);
    // Only the fake launches here; the system launcher is merely asked, so the loop opens no
    // browser or mail program.
    EXPECT_EQ(test::awaitValue(launcher.launch(url)), c.launchable);
  }
  // The https, mailto and tel addresses are the three launchable cases.
  EXPECT_EQ(launcher.launched.size(), 3) << "refused links are not handed over";
  // From here on even a complete address fails, so false can also mean that the launch itself did
  // not work.
  launcher.succeed = false;
  EXPECT_FALSE(test::awaitValue(launcher.launch(QUrl("https://dorv.sk/"))));
  EXPECT_FALSE(test::awaitValue(system.launch(QUrl("no scheme"))));
}

}  // namespace
}  // namespace dorv::platform::device
