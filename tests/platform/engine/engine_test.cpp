/*
 * Tests the engine's message channels, its plugin registry and its handling of a library that is
 * not there. Channel calls go through a helper that turns the asynchronous reply into a return
 * value by running a local event loop. The registry and engine tests are plain synchronous calls.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/engine/engine.h"
#include "platform/engine/messenger.h"
#include "platform/engine/plugin_registry.h"

namespace dorv::platform::engine {
namespace {

// The callback writes to locals by reference, which works because this function does not return
// before the reply has come. A call that is never answered would block here.
ChannelReply callAndWait(Messenger& messenger, const QString& channel, Side side, const QString& method,
                         const QVariant& args) {
  ChannelReply result;
  bool answered = false;
  QEventLoop loop;
  messenger.invoke(channel, side, method, args, [&](ChannelReply reply) {
    result = std::move(reply);
    answered = true;
    loop.quit();
  });
  EXPECT_FALSE(answered) << "a channel reply must never arrive inline";
  // Quitting a loop that has not started has no effect, so entering it after an early reply would
  // hang.
  if (!answered) loop.exec();
  return result;
}

TEST(Messenger, CallWithoutReceiverFailsNotImplemented) {
  Messenger messenger;
  const auto reply = callAndWait(messenger, "com.dorv.sk/diag", Side::Host, "facts", {});
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(reply.isNotImplemented());
  EXPECT_EQ(reply.errorMessage, "not implemented");
}

// A receiver is found by channel and side together: the App handler answers "echo" with "echo:x",
// while the same call to Host finds nobody. Once removed, the App side gives the same
// not-implemented reply.
TEST(Messenger, CallsReachTheReceiverOfTheirSideOnly) {
  Messenger messenger;
  messenger.setHandler("ch", Side::App, [](const QString& method, const QVariant& args, auto reply) {
    reply(ChannelReply::success(method + ":" + args.toString()));
  });
  const auto intoApp = callAndWait(messenger, "ch", Side::App, "echo", "x");
  ASSERT_TRUE(intoApp.ok);
  EXPECT_EQ(intoApp.value.toString(), "echo:x");
  // The host side of the same channel has no receiver.
  EXPECT_TRUE(callAndWait(messenger, "ch", Side::Host, "echo", "x").isNotImplemented());
  messenger.removeHandler("ch", Side::App);
  EXPECT_TRUE(callAndWait(messenger, "ch", Side::App, "echo", "x").isNotImplemented());
}

TEST(PluginRegistry, KeepsRegistrationOrderAndReplacesByName) {
  PluginRegistryImpl registry;
  QObject a, b, c;
  registry.registerPlugin("audio", &a);
  registry.registerPlugin("docdb", &b);
  registry.registerPlugin("audio", &c);
  // Registering "audio" again swaps the object but keeps its first position, so it still comes
  // before "docdb".
  EXPECT_EQ(registry.pluginNames(), (QStringList{"audio", "docdb"}));
  EXPECT_EQ(registry.plugin("audio"), &c);
  EXPECT_EQ(registry.plugin("missing"), nullptr);
}

TEST(Engine, MissingLibraryIsReportedNotCrashed) {
  Engine engine({"/nonexistent/libapp.so", "/nonexistent", {}});
  EXPECT_FALSE(engine.load());
  EXPECT_TRUE(engine.errorString().contains("not found"));
  QWidget view;
  // Running after a failed load must return false too, without needing the library.
  EXPECT_FALSE(engine.run(&view));
}

}  // namespace
}  // namespace dorv::platform::engine
