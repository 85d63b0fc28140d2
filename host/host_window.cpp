#include "host/host_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

#include "host/plugin_registrant.h"
#include "host/system_theme.h"
#include "host/window_geometry.h"
#include "platform/engine/engine.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellscalingapi.h>
#endif

namespace dorv::host {

HostWindow::HostWindow(EngineProject project, QWidget* parent)
    : QWidget(parent), project_(std::move(project)), view_(new QWidget(this)) {
  setObjectName("hostWindow");
  view_->setObjectName("engineView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  auto* viewLayout = new QVBoxLayout(view_);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  // Activating the window gives the engine's view the keyboard focus.
  setFocusProxy(view_);
  view_->setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);
}

HostWindow::~HostWindow() { ReleaseEngineView(); }

void HostWindow::ReleaseEngineView() {
  if (!engine_) return;
  // Clear the field first, so nothing reaches an engine that is being shut down.
  auto engine = std::move(engine_);
  engine.reset();
}

bool HostWindow::CreateHostWindow(const QString& title, QPoint origin, QSize size) {
  ReleaseEngineView();
  setWindowTitle(title);
#if defined(_WIN32)
  // Placement in physical pixels of the monitor that holds the origin, truncated like the
  // window manager does; Qt then keeps following DPI changes of the monitor. Qt takes the
  // geometry in device-independent pixels and rounds it back to physical ones, so it is handed
  // the values that come back as exactly these pixels.
  const POINT point{origin.x(), origin.y()};
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  UINT dpiX = 96, dpiY = 96;
  if (GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != S_OK) dpiX = 96;
  const WindowGeometry physical = ScaleForDpi({origin.x(), origin.y(), size.width(), size.height()}, dpiX);
  const WindowGeometry placed = ToolkitGeometryFor(physical, dpiX);
  setGeometry(placed.x, placed.y, placed.width, placed.height);
  winId();
  ApplySystemTheme(reinterpret_cast<void*>(winId()));
#else
  // Qt's coordinates are device-independent pixels: the platform scales them for the monitor.
  setGeometry(QRect(origin, size));
  ApplySystemTheme(nullptr);
#endif

  const QString programFolder = QCoreApplication::applicationDirPath();
  engine_ = std::make_unique<platform::engine::Engine>(platform::engine::EngineOptions{
      EngineProject::resolve(programFolder, project_.applicationLibraryPath),
      EngineProject::resolve(programFolder, project_.assetsPath), project_.entrypointArguments});
  if (!engine_->load()) {
    error_ = engine_->errorString();
    ReleaseEngineView();
    return false;
  }
  // The host's own modules lie beside the application library.
  const QString moduleFolder =
      QFileInfo(EngineProject::resolve(programFolder, project_.applicationLibraryPath)).absolutePath();
  RegisterAllPlugins(engine_->plugins(), engine_->messenger(), engine_.get(), ResolveDataDirectory(), moduleFolder);
  connect(engine_.get(), &platform::engine::Engine::firstFrameReady, this, [this] {
    ShowHostWindow();
    emit shown();
  });
  if (!engine_->run(view_)) {
    error_ = engine_->errorString();
    ReleaseEngineView();
    return false;
  }
  return true;
}

bool HostWindow::ShowHostWindow() {
  const bool wasVisible = isVisible();
  show();
  return wasVisible;
}

void HostWindow::SetQuitWhenClosed(bool quit) { setAttribute(Qt::WA_QuitOnClose, quit); }

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#if defined(_WIN32)
  auto* msg = static_cast<MSG*>(message);
  if (eventType == "windows_generic_MSG" && msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
    ApplySystemTheme(reinterpret_cast<void*>(winId()));
#endif
  return QWidget::nativeEvent(eventType, message, result);
}

}  // namespace dorv::host
