/*
 * Checks opening web pages through the launcher and entering links in a dialog. openWebLink
 * refuses unsuitable links, asks the launcher, asks again in the default mode after a failure, and
 * shows a note if nothing opened. Some tests install a fake launcher, while one lets the program's
 * own launcher run and catches its links at QDesktopServices. The dialog test advances a manual
 * clock between steps and reads the answer from a shared value.
 */
#include "core/utils/web_links.h"
#include "platform/async/completer.h"
#include "platform/device/url_launcher.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/note_host.h"
#include "platform/ui/overlay_layer.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/support/scoped_language.h"

using namespace dorv::core;
namespace async = dorv::platform::async;
namespace ui = dorv::platform::ui;

namespace {

// Installs the fake for the life of this object. The destructor body runs before the member is
// destroyed, so the launcher pointer does not outlive the fake.
struct Launcher {
  dorv::platform::device::FakeUrlLauncher fake;
  Launcher() { setAppUrlLauncher(&fake); }
  ~Launcher() { setAppUrlLauncher(nullptr); }
};

TEST(OpenWebLinkTest, OpensOrShowsTheFailureNote) {
  const ::dorv::test::ScopedLanguage english("en");
  ui::ManualAnimationClock clock;
  Launcher launcher;
  QWidget window;
  window.resize(400, 300);
  window.show();
  bool opened = false;
  // The lambda takes its data as parameters because those are copied into the coroutine frame,
  // while captures would die with the temporary lambda. The result is read right after detach, so
  // the call must finish without waiting for an event loop.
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
  // The log is not cleared in between: one launch from the first call plus two tries for the
  // failing one.
  EXPECT_EQ(launcher.fake.launched.size(), 3) << "asked once more after the first failure";
  EXPECT_TRUE(ui::NoteHost::of(&window)->isShowing());
  EXPECT_EQ(ui::NoteHost::of(&window)->currentText(), QStringLiteral("Failed to open link."));
}

// Stands in for the system's handlers behind QDesktopServices: every link that the program's own
// launcher hands to the system arrives here instead of in a browser.
class SystemHandlers : public QObject {
  Q_OBJECT
 public:
  explicit SystemHandlers(QStringList schemes) : schemes_(std::move(schemes)) {
    // The slot is called by its name through the meta-object, so open must stay a slot and the
    // class needs Q_OBJECT.
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~SystemHandlers() override {
    // The handlers are global and point to this object, so they must be removed before it is gone.
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 private:
  QStringList schemes_;
};

TEST(OpenWebLinkTest, OnlyWebPagesReachTheSystemThroughTheProgramsLauncher) {
  const ::dorv::test::ScopedLanguage english("en");
  ui::ManualAnimationClock clock;
  // Schemes that should be refused are registered too, so a link that got through would be
  // recorded here and fail the test.
  SystemHandlers system(
      {"http", "https", "file", "smb", "ms-settings", "javascript", "mailto", "tel", "ftp", "data", "dorv"});
  QWidget window;
  window.resize(400, 300);
  window.show();
  struct Case {
    const char* link;
    bool opens;
  };
  // Only http and https links with a host open. The scheme may be in any case and outer blanks are
  // trimmed, but a blank inside the host or a missing scheme is refused.
  const Case cases[] = {
      {"https://dorv.sk/web/terms.html", true},
      {"  http://example.com/meetup?id=1  ", true},
      {"HTTPS://Example.COM/Path", true},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"file:///etc/passwd", false},
      {"smb://attacker.example/share", false},
      {"ms-settings:privacy", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"tel:+421900123456", false},
      {"ftp://example.com/file", false},
      {"data:text/html,<b>hi</b>", false},
      {"dorv://walls/w1", false},
      {"https://", false},
      {"http:///no-host", false},
      {"//example.com/no-scheme", false},
      {"example.com", false},
      {"https://exa mple.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    system.opened.clear();
    // The rows share one window, so a note left by a refused link must go before the next row
    // checks for one.
    ui::NoteHost::of(&window)->dismiss();
    // Starts as the opposite of the expected result, so a call that never wrote its answer would
    // fail the check.
    bool opened = !c.opens;
    async::detach([](QWidget* w, QString link, bool& out) -> async::Task<void> { out = co_await openWebLink(w, link); }(
                                                              &window, QString::fromUtf8(c.link), opened));
    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
      ASSERT_EQ(system.opened.size(), 1);
      EXPECT_EQ(system.opened.first(), QUrl(QString::fromUtf8(c.link).trimmed()));
      EXPECT_FALSE(ui::NoteHost::of(&window)->isShowing());
    } else {
      EXPECT_TRUE(system.opened.isEmpty()) << "nothing is launched for a link that fails";
      EXPECT_TRUE(ui::NoteHost::of(&window)->isShowing());
      EXPECT_EQ(ui::NoteHost::of(&window)->currentText(), QStringLiteral("Failed to open link."));
    }
  }
}

TEST(OpenWebLinkTest, AFailedLaunchIsRetriedInTheLaunchersDefaultMode) {
  ui::ManualAnimationClock clock;
  Launcher launcher;
  QWidget window;
  window.resize(400, 300);
  window.show();
  using Mode = dorv::platform::device::FakeUrlLauncher::Mode;
  launcher.fake.succeed = false;
  // The external mode fails and the default mode succeeds, so only the second try opens the page.
  launcher.fake.succeedInDefaultMode = true;
  bool opened = false;
  async::detach([](QWidget* w, bool& out) -> async::Task<void> {
    out = co_await openWebLink(w, QStringLiteral("https://dorv.sk/windows/"));
  }(&window, opened));
  EXPECT_TRUE(opened) << "the default mode opened it";
  EXPECT_EQ(launcher.fake.modes, (QList<Mode>{Mode::external, Mode::platformDefault}));
  EXPECT_FALSE(ui::NoteHost::of(&window)->isShowing());

  // The logs add up over calls, so they are emptied to show that the refused link adds nothing.
  launcher.fake.launched.clear();
  launcher.fake.modes.clear();
  async::detach([](QWidget* w, bool& out) -> async::Task<void> {
    out = co_await openWebLink(w, QStringLiteral("smb://attacker.example/share"));
  }(&window, opened));
  EXPECT_FALSE(opened);
  EXPECT_TRUE(launcher.fake.modes.isEmpty()) << "a refused link is not offered in either mode";
}

TEST(OpenLinkDialogTest, PrefillsOnlyProductLinksAndKeepsTheDialogForOthers) {
  const ::dorv::test::ScopedLanguage english("en");
  ui::ManualAnimationClock clock;
  QWidget window;
  window.resize(480, 700);
  window.show();
  QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
  // The coroutine holds its own share of the result, so a dialog that is still open when the test
  // ends has a valid place to write. The second dialog below is never answered.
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
  // The path matches a product link but the host does not, so the dialog stays open with an error
  // and the result stays empty.
  field->setText(QStringLiteral("https://example.com/walls/w1"));
  layer->findChild<QPushButton*>(QStringLiteral("openLinkOpen"))->click();
  clock.advance(300);
  EXPECT_FALSE(*path);
  EXPECT_EQ(layer->findChild<QLabel*>(QStringLiteral("openLinkError"))->text(),
            QStringLiteral("This is not a Dorv link."));
  field->setText(QStringLiteral(" https://dorv.sk/walls/w1 "));
  layer->findChild<QPushButton*>(QStringLiteral("openLinkOpen"))->click();
  clock.advance(300);
  ASSERT_TRUE(*path);
  // Outer blanks, scheme and host are dropped, which leaves only the path.
  EXPECT_EQ(**path, QStringLiteral("/walls/w1"));

  // The clipboard must be set before the dialog opens, since the field is prefilled from it. The
  // blanks around the link are trimmed there as well.
  QGuiApplication::clipboard()->setText(QStringLiteral("  https://dorv.sk/r/abcdef  "));
  async::detach([](QWidget* w, std::shared_ptr<std::optional<QString>> out) -> async::Task<void> {
    *out = co_await showOpenLinkDialog(w);
  }(&window, path));
  clock.advance(300);
  EXPECT_EQ(ui::OverlayLayer::topmost(&window)->findChild<QLineEdit*>(QStringLiteral("openLinkField"))->text(),
            QStringLiteral("https://dorv.sk/r/abcdef"));
}

}  // namespace

#include "web_links_test.moc"
