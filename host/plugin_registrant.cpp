/*
 * Connects the host's services to the engine. RegisterAllPlugins walks the table kHostPlugins,
 * registers one plain QObject per entry and picks by the entry's name the serve function that
 * installs a handler on its channel. The work happens later, inside those handlers: each call is
 * answered with a success, a failure or, for a method the handler does not know, notImplemented.
 * What a handler needs between calls, such as a folder or the loaded audio module, lives in its
 * captures.
 */
#include "host/plugin_registrant.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLibrary>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <optional>

#include "platform/engine/engine_api.h"
#include "platform/engine/plugin_channels.h"
#include "platform/device/url_launcher.h"
#include "platform/modules/media_audio.h"

namespace dorv::host {

namespace {

using platform::engine::ChannelReply;
using platform::engine::Side;

// A registered service: its name and channel are readable as properties.
QObject* makePlugin(QObject* owner, const platform::engine::PluginInfo& info) {
  // The owner deletes the plugin as its QObject child, so nothing here frees it.
  auto* plugin = new QObject(owner);
  plugin->setObjectName(QString::fromLatin1(info.name));
  plugin->setProperty("channel", QString::fromLatin1(info.channel));
  return plugin;
}

// The application's own rule: web pages, mail and phone links only, never files or other schemes.
void serveUrlLauncher(platform::engine::ChannelMessenger& messenger, const char* channel) {
  messenger.setHandler(channel, Side::Host, [](const QString& method, const QVariant& args, auto reply) {
    // Strict mode turns a malformed address into an invalid QUrl instead of repairing it as the
    // tolerant mode would.
    const QUrl url(args.toString(), QUrl::StrictMode);
    if (method == "canLaunch") return reply(ChannelReply::success(platform::device::isLaunchableLink(url)));
    if (method == "launch") return reply(ChannelReply::success(platform::device::openLinkExternally(url)));
    reply(ChannelReply::notImplemented());
  });
}

// The static QFileDialog calls are modal, so the reply goes out only after the user closes the
// dialog. Cancelling is no failure: openFile then succeeds with an empty string and openFiles with
// an empty list.
void serveFileSelector(platform::engine::ChannelMessenger& messenger, const char* channel) {
  messenger.setHandler(channel, Side::Host, [](const QString& method, const QVariant& args, auto reply) {
    // Arguments that are not a map become an empty one, which selects the default image filter
    // below.
    const QVariantMap options = args.toMap();
    const QString filter =
        options.value("filter", QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic)")).toString();
    if (method == "openFile") {
      return reply(ChannelReply::success(QFileDialog::getOpenFileName(nullptr, {}, {}, filter)));
    }
    if (method == "openFiles") {
      return reply(ChannelReply::success(QFileDialog::getOpenFileNames(nullptr, {}, {}, filter)));
    }
    reply(ChannelReply::notImplemented());
  });
}

// The sound module (the one the application's players use), loaded when the application first asks
// whether sound can be played.
class AudioModule {
 public:
  explicit AudioModule(const QString& folder)
      : library_(QDir(folder).filePath(QString::fromLatin1(platform::modules::kMediaAudioModule))) {}
  // None when the module cannot be loaded.
  std::optional<bool> outputsAvailable() {
    using Check = bool (*)();
    // The resolved address is kept, so later calls skip loading. After a failure check_ stays null
    // and the next call tries again.
    if (!check_) {
      if (!library_.load()) return std::nullopt;
      check_ = library_.resolve(platform::modules::kOutputsAvailableSymbol);
      if (!check_) return std::nullopt;
    }
    // resolve() returns an untyped function pointer. The cast holds only while the module exports
    // this symbol as a function without parameters that returns bool.
    return reinterpret_cast<Check>(check_)();
  }

 private:
  QLibrary library_;
  QFunctionPointer check_ = nullptr;
};

void serveAudioPlayer(platform::engine::ChannelMessenger& messenger, const char* channel, const QString& moduleFolder) {
  // Shared ownership keeps the module alive as long as the handler, and copies of the handler use
  // the same cached function.
  auto module = std::make_shared<AudioModule>(moduleFolder);
  messenger.setHandler(channel, Side::Host, [module](const QString& method, const QVariant&, auto reply) {
    if (method == "isAvailable") {
      // Two different negatives: no value means that the check itself could not run and is a
      // failure, while false is a successful answer.
      const std::optional<bool> available = module->outputsAvailable();
      if (!available) return reply(ChannelReply::failure("unavailable", "the audio check cannot be loaded"));
      return reply(ChannelReply::success(*available));
    }
    reply(ChannelReply::notImplemented());
  });
}

void serveGallerySaver(platform::engine::ChannelMessenger& messenger, const char* channel) {
  messenger.setHandler(channel, Side::Host, [](const QString& method, const QVariant& args, auto reply) {
    if (method != "saveImage") return reply(ChannelReply::notImplemented());
    // Copies an image the application wrote into the user's pictures folder, under its own
    // file name only: the name can never point outside that folder.
    const QFileInfo source(args.toMap().value("path").toString());
    // This also turns away an empty or missing path and a folder.
    if (!source.isFile()) return reply(ChannelReply::failure("not-found", "no such file"));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(pictures);
    // fileName() drops the directories, so /tmp/shots/a.png becomes a.png in the pictures folder.
    const QString target = QDir(pictures).filePath(source.fileName());
    // QFile::copy refuses to overwrite, so an earlier picture of the same name has to go first.
    QFile::remove(target);
    if (!QFile::copy(source.absoluteFilePath(), target))
      return reply(ChannelReply::failure("io-error", "cannot write the picture"));
    // The caller gets the full path of the copy, not that of its source.
    reply(ChannelReply::success(target));
  });
}

void serveDataDirectory(platform::engine::ChannelMessenger& messenger, const char* channel, const QString& directory) {
  // The folder is captured by value because the handler runs after this function has returned.
  messenger.setHandler(channel, Side::Host, [directory](const QString& method, const QVariant&, auto reply) {
    if (method == QLatin1String(platform::engine::kDataDirectoryMethod)) {
      // The folder is created on request rather than at registration; mkpath also succeeds when it
      // already exists.
      QDir().mkpath(directory);
      return reply(ChannelReply::success(directory));
    }
    reply(ChannelReply::notImplemented());
  });
}

}  // namespace

QString ResolveDataDirectory() {
  const QString fromEnvironment = qEnvironmentVariable("DORV_DATA_DIR");
  // A variable set to an empty string counts as unset. A relative path is resolved against the
  // current working directory.
  if (!fromEnvironment.isEmpty()) return QDir(fromEnvironment).absolutePath();
  // Qt builds this path from the organization and application names, so both must be set before
  // the call.
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void RegisterAllPlugins(platform::engine::PluginRegistry& registry, platform::engine::ChannelMessenger& messenger,
                        QObject* owner, const QString& dataDirectory, const QString& moduleFolder) {
  const QDir data(dataDirectory);
  // The default needs a running QCoreApplication, which applicationDirPath() relies on.
  const QString modules = moduleFolder.isEmpty()
                              ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"))
                              : moduleFolder;
  // The table's order is the order of registration. An entry whose name matches no branch below is
  // still registered but gets no handler here, so a new service needs both a table entry and a
  // branch.
  for (const auto& info : platform::engine::kHostPlugins) {
    registry.registerPlugin(QString::fromLatin1(info.name), makePlugin(owner, info));
    const QString name = QString::fromLatin1(info.name);
    if (name == "AudioPlayerPlugin")
      serveAudioPlayer(messenger, info.channel, modules);
    else if (name == "FileSelectorPlugin")
      serveFileSelector(messenger, info.channel);
    else if (name == "GallerySaverPlugin")
      serveGallerySaver(messenger, info.channel);
    else if (name == "UrlLauncherPlugin")
      serveUrlLauncher(messenger, info.channel);
    else if (name == "DocumentDatabasePlugin")
      serveDataDirectory(messenger, info.channel, data.filePath("docdb"));
    else if (name == "AuthenticationPlugin")
      serveDataDirectory(messenger, info.channel, data.filePath("auth"));
    else if (name == "FileStoragePlugin")
      serveDataDirectory(messenger, info.channel, data.filePath("storage"));
    else if (name == "BackendCorePlugin")
      serveDataDirectory(messenger, info.channel, data.absolutePath());
  }
}

}  // namespace dorv::host
