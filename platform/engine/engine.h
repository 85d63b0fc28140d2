// The engine the host starts: it loads the application library, calls its entry point with the
// view to fill, reports when the first frame has been produced and runs post-frame callbacks.
#pragma once

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/engine/engine_api.h"
#include "platform/engine/messenger.h"
#include "platform/engine/plugin_registry.h"

namespace dorv::platform::engine {

struct EngineOptions {
  QString applicationLibrary;  // absolute path of libapp.so / app.dll
  QString assetDirectory;      // absolute path of the asset folder
  QStringList arguments;       // entry-point arguments (after the program name), UTF-8
};

class Engine final : public QObject, public EngineContext {
  Q_OBJECT
 public:
  explicit Engine(EngineOptions options, QObject* parent = nullptr);
  ~Engine() override;

  // Loads the application library and resolves its entry point. On failure returns false and
  // describes the reason in errorString().
  bool load();
  QString errorString() const { return error_; }

  // Hands the view to the application and calls its entry point. Returns false when the entry
  // point reported a failure. The first frame is produced on a later event-loop turn, once the
  // application no longer defers it.
  bool run(QWidget* view);

  // EngineContext
  QStringList arguments() const override { return options_.arguments; }
  QString assetDirectory() const override { return options_.assetDirectory; }
  QWidget* view() const override { return view_; }
  void addPostFrameCallback(std::function<void()> callback) override;
  void scheduleFrame() override;
  void deferFirstFrame() override;
  void allowFirstFrame() override;
  PluginRegistry& plugins() override { return plugins_; }
  ChannelMessenger& messenger() override { return *messenger_; }

  bool firstFrameProduced() const { return firstFrameProduced_; }

 signals:
  // The view has been rendered once; the host may show its window now.
  void firstFrameReady();
  // A frame of the window has been drawn (after post-frame callbacks were queued).
  void frameDrawn();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void produceFirstFrame();
  void produceFirstFrameSoon();
  void onFramePainted();
  void watchWindow();

  EngineOptions options_;
  QString error_;
  QLibrary library_;
  EntryPoint entry_ = nullptr;
  QPointer<QWidget> view_;
  QPointer<QObject> watchedWindow_;
  QPointer<QObject> watchedTopLevel_;
  PluginRegistryImpl plugins_;
  Messenger* messenger_;
  std::vector<std::function<void()>> postFrameCallbacks_;
  bool firstFrameProduced_ = false;
  bool running_ = false;  // the entry point has returned
  int firstFrameDeferrals_ = 0;
  bool frameCallbacksQueued_ = false;
};

}  // namespace dorv::platform::engine
