/*
 * Exercises RegisterAllPlugins through the channels it sets up, by sending calls and checking the
 * replies. Each test builds a fresh registry, messenger and owner, registers the plugins against a
 * data folder, and then goes through call(), which turns the messenger's callback into a return
 * value. The link test also puts a recorder in place of the desktop's URL handlers, which are
 * shared by the whole process. Because that recorder is a Q_OBJECT class defined in a .cpp file,
 * its moc output is included at the very end.
 */
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "host/plugin_registrant.h"
#include "platform/engine/messenger.h"
#include "platform/engine/plugin_channels.h"
#include "platform/engine/plugin_registry.h"

namespace dorv::host {
namespace {

using platform::engine::ChannelReply;
using platform::engine::Side;

// The reply must arrive from the event loop: quit() before exec() has no effect, so a callback run
// inside invoke() would leave exec() waiting. Capturing the locals by reference works because this
// frame stays alive until the callback has quit the loop.
ChannelReply call(platform::engine::Messenger& messenger, const QString& channel, const QString& method,
                  const QVariant& args) {
  ChannelReply result;
  QEventLoop loop;
  messenger.invoke(channel, Side::Host, method, args, [&](ChannelReply r) {
    result = std::move(r);
    loop.quit();
  });
  loop.exec();
  return result;
}

TEST(RegisterAllPlugins, RegistersTheEightServicesInOrder) {
  platform::engine::PluginRegistryImpl registry;
  platform::engine::Messenger messenger;
  QObject owner;
  QTemporaryDir data;
  RegisterAllPlugins(registry, messenger, &owner, data.path());
  EXPECT_EQ(registry.pluginNames(),
            (QStringList{"AudioPlayerPlugin", "DocumentDatabasePlugin", "FileSelectorPlugin", "AuthenticationPlugin",
                         "BackendCorePlugin", "FileStoragePlugin", "GallerySaverPlugin", "UrlLauncherPlugin"}));
  for (const auto& name : registry.pluginNames()) ASSERT_NE(registry.plugin(name), nullptr) << name.toStdString();

  const auto core = call(messenger, "plugins.dorv/backend_core", "dataDirectory", {});
  ASSERT_TRUE(core.ok);
  EXPECT_EQ(core.value.toString(), QDir(data.path()).absolutePath());
  const auto docdb = call(messenger, "plugins.dorv/document_database", "dataDirectory", {});
  ASSERT_TRUE(docdb.ok);
  EXPECT_TRUE(QDir(docdb.value.toString()).exists());
  // An unknown method must still be answered; with no reply at all, call() would never return.
  EXPECT_TRUE(call(messenger, "plugins.dorv/backend_core", "unknown", {}).isNotImplemented());
}

// Stands in for the system's handlers behind QDesktopServices.
class SystemHandlers : public QObject {
  Q_OBJECT
 public:
  explicit SystemHandlers(QStringList schemes) : schemes_(std::move(schemes)) {
    // Qt finds the handler by its name at run time, so open() must stay a slot and keep the
    // spelling used in this string.
    for (const QString& scheme : schemes_) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // The registrations outlive any one test, so they are undone here; schemes_ is kept for this
  // purpose.
  ~SystemHandlers() override {
    for (const QString& scheme : schemes_) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 private:
  QStringList schemes_;
};

TEST(RegisterAllPlugins, UrlLauncherOnlyOpensWebMailAndPhoneLinks) {
  platform::engine::PluginRegistryImpl registry;
  platform::engine::Messenger messenger;
  QObject owner;
  RegisterAllPlugins(registry, messenger, &owner, QDir::tempPath());
  struct Case {
    const char* url;
    bool launchable;
  };
  const Case cases[] = {{"https://dorv.sk/windows/", true},
                        {"mailto:someone@example.com", true},
                        {"tel:+421900123456", true},
                        {"javascript:alert(1)", false},
                        {"file:///C:/Windows/System32/calc.exe", false},
                        {"smb://attacker.example/share", false},
                        {"ms-settings:privacy", false},
                        {"https://", false},
                        {"not a url at all", false}};
  for (const auto& c : cases) {
    const auto reply = call(messenger, "plugins.dorv/url_launcher", "canLaunch", QString(c.url));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.value.toBool(), c.launchable) << c.url;
  }
  // A refused link is never handed to the system's handlers, here replaced by a recorder.
  SystemHandlers system({"file", "smb", "ms-settings", "javascript", "https", "mailto", "tel"});
  for (const auto& c : cases) {
    const auto reply = call(messenger, "plugins.dorv/url_launcher", "launch", QString(c.url));
    ASSERT_TRUE(reply.ok);
    // For accepted links the evidence is the recorder's list, checked after the loop. It compares
    // order too, so each of the three must arrive exactly once and in table order.
    if (!c.launchable) {
      EXPECT_FALSE(reply.value.toBool()) << c.url;
    }
  }
  EXPECT_EQ(system.opened, (QList<QUrl>{QUrl("https://dorv.sk/windows/"), QUrl("mailto:someone@example.com"),
                                        QUrl("tel:+421900123456")}));
}

// The audio check is loaded from the module folder when first asked: an answer with the bundle's
// module, a refusal (not a made-up answer) without it.
TEST(RegisterAllPlugins, AudioCheckComesFromTheModuleBesideTheApplication) {
  struct Case {
    const char* name;
    bool withModule;
  };
  const Case cases[] = {{"bundle", true}, {"no module", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::engine::PluginRegistryImpl registry;
    platform::engine::Messenger messenger;
    QObject owner;
    QTemporaryDir data;
    QTemporaryDir empty;
    RegisterAllPlugins(registry, messenger, &owner, data.path(),
                       c.withModule ? QStringLiteral(DORV_BUNDLE_DIR "/data") : empty.path());
    // Only the type is checked for the bundle, since either true or false is a valid answer.
    // Without the module the call must fail with "unavailable" rather than answer false.
    const auto reply = call(messenger, "plugins.dorv/audio_player", "isAvailable", {});
    if (c.withModule) {
      ASSERT_TRUE(reply.ok) << reply.errorMessage.toStdString();
      EXPECT_EQ(reply.value.typeId(), QMetaType::Bool);
    } else {
      EXPECT_FALSE(reply.ok);
      EXPECT_EQ(reply.errorCode, "unavailable");
    }
  }
}

}  // namespace
}  // namespace dorv::host

#include "plugin_registrant_test.moc"
