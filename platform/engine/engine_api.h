// The boundary between the host program and the application library: what the host hands to the
// application's entry point. Only abstract types live here, so that both sides agree on one layout
// and the application never links the host's implementation.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QObject;
class QWidget;

namespace dorv::platform::engine {

// Which side of the boundary a channel call is addressed to.
enum class Side { Host, App };

// The answer to a call on a channel: a value, or an error with a code and a message.
struct ChannelReply {
  bool ok = false;
  QVariant value;
  QString errorCode;
  QString errorMessage;

  static ChannelReply success(QVariant v) { return {true, std::move(v), {}, {}}; }
  static ChannelReply failure(QString code, QString message) {
    return {false, {}, std::move(code), std::move(message)};
  }
  static ChannelReply notImplemented() { return failure("not-implemented", "not implemented"); }
  bool isNotImplemented() const { return !ok && errorCode == "not-implemented"; }
};

using ChannelHandler =
    std::function<void(const QString& method, const QVariant& arguments, std::function<void(ChannelReply)> reply)>;

// Named channels for method calls in both directions. A call to a side that has no receiver on the
// channel is answered "not implemented" (on a later event-loop turn, never inline).
class ChannelMessenger {
 public:
  virtual ~ChannelMessenger() = default;
  virtual void setHandler(const QString& channel, Side receiver, ChannelHandler handler) = 0;
  virtual void removeHandler(const QString& channel, Side receiver) = 0;
  virtual void invoke(const QString& channel, Side receiver, const QString& method, const QVariant& arguments,
                      std::function<void(ChannelReply)> reply) = 0;
};

// Platform services ("plugins") by name, in the order the host registered them.
class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  virtual void registerPlugin(const QString& name, QObject* plugin) = 0;
  virtual QObject* plugin(const QString& name) const = 0;
  virtual QStringList pluginNames() const = 0;
};

// What the application's entry point is given.
class EngineContext {
 public:
  virtual ~EngineContext() = default;
  // The command-line arguments after the program name, as UTF-8 text.
  virtual QStringList arguments() const = 0;
  // The folder with the application's assets (bundle/data/app_assets).
  virtual QString assetDirectory() const = 0;
  // The view the application fills; it is inside the host's window.
  virtual QWidget* view() const = 0;
  // Runs once, after the next frame of the window has been drawn.
  virtual void addPostFrameCallback(std::function<void()> callback) = 0;
  // Asks for a frame even when nothing changed (the first frame, for instance).
  virtual void scheduleFrame() = 0;
  // Holds the first frame back (and with it the window, which opens on its first frame) until as
  // many allowFirstFrame() calls as deferFirstFrame() calls were made, so that the window opens on
  // the application's first screen rather than on whatever stands in the view before it. Calls
  // after the first frame change nothing.
  virtual void deferFirstFrame() = 0;
  virtual void allowFirstFrame() = 0;
  virtual PluginRegistry& plugins() = 0;
  virtual ChannelMessenger& messenger() = 0;
};

// The entry point every application library exports.
using EntryPoint = int (*)(EngineContext* context);
inline constexpr const char kEntryPointSymbol[] = "dorv_app_main";

}  // namespace dorv::platform::engine
