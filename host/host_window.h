// The program's one top-level window. It starts the engine for the project, registers the
// platform services, embeds the engine's view as its only content and shows itself once the
// engine has produced its first frame.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <memory>

#include "host/engine_project.h"

namespace dorv::platform::engine {
class Engine;
}

namespace dorv::host {

class HostWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit HostWindow(EngineProject project, QWidget* parent = nullptr);
  ~HostWindow() override;

  // Creates the window hidden at `origin` with `size` (device-independent pixels), starts the
  // engine and registers the plugins. False when the engine or its view cannot be created; the
  // window then never shows.
  bool CreateHostWindow(const QString& title, QPoint origin, QSize size);
  // Shows the window; returns whether it was visible before.
  bool ShowHostWindow();
  void SetQuitWhenClosed(bool quit);

  QWidget* view() const { return view_; }
  platform::engine::Engine* engine() const { return engine_.get(); }
  const EngineProject& project() const { return project_; }
  QString lastError() const { return error_; }

 signals:
  // The window became visible with the engine's first frame.
  void shown();

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void ReleaseEngineView();

  EngineProject project_;
  QWidget* view_;
  std::unique_ptr<platform::engine::Engine> engine_;
  QString error_;
};

}  // namespace dorv::host
