#include "core/utils/web_links.h"
#include "platform/async/completer.h"
#include "platform/device/url_launcher.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace dorv::core;
namespace async = dorv::platform::async;
namespace ui = dorv::platform::ui;

namespace {

struct Launcher {
  dorv::platform::device::FakeUrlLauncher fake;
  Launcher() { setAppUrlLauncher(&fake); }
  ~Launcher() { setAppUrlLauncher(nullptr); }
};

TEST(OpenWebLinkTest, OpensOrShowsTheFailureNote) {
  ui::ManualAnimationClock clock;
  Launcher launcher;
  QWidget window;
  window.resize(400, 300);
  window.show();
  bool opened = false;
  async::detach([](QWidget* w, bool& out) -> async::Task<void> {
    out = co_await openWebLink(w, QStringLiteral("https://dorv.sk/web/terms.html"));
  }(&window, opened));
  EXPECT_TRUE(opened);
  EXPECT_EQ(launcher.fake.launched.size(), 1);
  EXPECT_FALSE(ui::NoteHost::of(&window)->isShowing());

  launcher.fake.succeed = false;
  async::detach([](QWidget* w, bool& out) -> async::Task<void> {
    out = co_await openWebLink(w, QStringLiteral("https://dorv.sk/"));
  }(&window, opened));
  EXPECT_FALSE(opened);
  EXPECT_EQ(launcher.fake.launched.size(), 3) << "asked once more after the first failure";
  EXPECT_TRUE(ui::NoteHost::of(&window)->isShowing());
  EXPECT_EQ(ui::NoteHost::of(&window)->currentText(), QStringLiteral("Failed to open link."));
}

TEST(OpenLinkDialogTest, PrefillsOnlyProductLinksAndKeepsTheDialogForOthers) {
  ui::ManualAnimationClock clock;
  QWidget window;
  window.resize(480, 700);
  window.show();
  QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
  auto path = std::make_shared<std::optional<QString>>();
  async::detach([](QWidget* w, std::shared_ptr<std::optional<QString>> out) -> async::Task<void> {
    *out = co_await showOpenLinkDialog(w);
  }(&window, path));
  clock.advance(300);
  auto* layer = ui::OverlayLayer::topmost(&window);
  ASSERT_NE(layer, nullptr);
  auto* field = layer->findChild<QLineEdit*>(QStringLiteral("openLinkField"));
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->text().isEmpty());
  field->setText(QStringLiteral("https://example.com/walls/w1"));
  layer->findChild<QPushButton*>(QStringLiteral("openLinkOpen"))->click();
  clock.advance(300);
  EXPECT_FALSE(*path);
  EXPECT_EQ(layer->findChild<QLabel*>(QStringLiteral("openLinkError"))->text(), QStringLiteral("This is not a Dorv link."));
  field->setText(QStringLiteral(" https://dorv.sk/walls/w1 "));
  layer->findChild<QPushButton*>(QStringLiteral("openLinkOpen"))->click();
  clock.advance(300);
  ASSERT_TRUE(*path);
  EXPECT_EQ(**path, QStringLiteral("/walls/w1"));

  QGuiApplication::clipboard()->setText(QStringLiteral("  https://dorv.sk/r/abcdef  "));
  async::detach([](QWidget* w, std::shared_ptr<std::optional<QString>> out) -> async::Task<void> {
    *out = co_await showOpenLinkDialog(w);
  }(&window, path));
  clock.advance(300);
  EXPECT_EQ(ui::OverlayLayer::topmost(&window)->findChild<QLineEdit*>(QStringLiteral("openLinkField"))->text(),
            QStringLiteral("https://dorv.sk/r/abcdef"));
}

}  // namespace
