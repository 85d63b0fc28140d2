#include <gtest/gtest.h>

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
            (QStringList{"AudioPlayerPlugin", "DocumentDatabasePlugin", "FileSelectorPlugin",
                         "AuthenticationPlugin", "BackendCorePlugin", "FileStoragePlugin",
                         "GallerySaverPlugin", "UrlLauncherPlugin"}));
  for (const auto& name : registry.pluginNames()) ASSERT_NE(registry.plugin(name), nullptr) << name.toStdString();

  const auto core = call(messenger, "plugins.dorv/backend_core", "dataDirectory", {});
  ASSERT_TRUE(core.ok);
  EXPECT_EQ(core.value.toString(), QDir(data.path()).absolutePath());
  const auto docdb = call(messenger, "plugins.dorv/document_database", "dataDirectory", {});
  ASSERT_TRUE(docdb.ok);
  EXPECT_TRUE(QDir(docdb.value.toString()).exists());
  EXPECT_TRUE(call(messenger, "plugins.dorv/backend_core", "unknown", {}).isNotImplemented());
}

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
                        {"javascript:alert(1)", false},
                        {"not a url at all", false}};
  for (const auto& c : cases) {
    const auto reply = call(messenger, "plugins.dorv/url_launcher", "canLaunch", QString(c.url));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.value.toBool(), c.launchable) << c.url;
  }
}

}  // namespace
}  // namespace dorv::host
