// The program the user starts. It prepares a console where one is wanted, describes where the
// application lives, hands it the command-line arguments as UTF-8, opens the window and runs the
// event loop until the window is closed.
//
// Environment switches for tests and tools:
//   DORV_EXIT_AFTER_FIRST_FRAME=1   quit once the first frame has been drawn (exit code 0)
//   DORV_SCREENSHOT=<file.png>      write the window to a PNG after the first frame, then quit;
//                                   DORV_SCREENSHOT_DELAY_MS waits that long first (default 1200;
//                                   0 writes the first frame itself)
//   DORV_CLOSE_AFTER_MS=<ms>        close the window that long after the first frame, as the user
//                                   does, which ends the program
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "host/engine_project.h"
#include "host/host_window.h"
#include "host/utils.h"
#include "host/window_geometry.h"
#include "platform/engine/engine.h"

#if defined(_WIN32)
#include <windows.h>
#include <objbase.h>

// Laptop drivers with two GPUs read these and run the program on the high-performance one.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) int AmdPowerXpressRequestHighPerformance = 1;
}
#endif

namespace {

using dorv::host::HostWindow;

// Test and tool switches: quit after the first frame, or write a screenshot and quit.
void installAutomation(HostWindow& window) {
  const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("DORV_EXIT_AFTER_FIRST_FRAME") == 1;
  const QString screenshotPath = qEnvironmentVariable("DORV_SCREENSHOT");
  bool closes = false;
  const int closeAfter = qEnvironmentVariableIntValue("DORV_CLOSE_AFTER_MS", &closes);
  if (closes) {
    QObject::connect(&window, &HostWindow::shown, &window, [&window, closeAfter] {
      window.engine()->addPostFrameCallback([&window, closeAfter] {
        QTimer::singleShot(std::max(0, closeAfter), &window, [&window] { window.close(); });
      });
    });
    return;
  }
  if (!exitAfterFirstFrame && screenshotPath.isEmpty()) return;
  bool ok = false;
  int delay = qEnvironmentVariableIntValue("DORV_SCREENSHOT_DELAY_MS", &ok);
  if (!ok) delay = 1200;
  QObject::connect(&window, &HostWindow::shown, &window, [&window, screenshotPath, delay] {
    window.engine()->addPostFrameCallback([&window, screenshotPath, delay] {
      if (screenshotPath.isEmpty()) return QCoreApplication::exit(0);
      auto shoot = [&window, screenshotPath] {
        const bool saved = window.grab().save(screenshotPath, "PNG");
        if (!saved) std::fprintf(stderr, "dorv: cannot write %s\n", qPrintable(screenshotPath));
        QCoreApplication::exit(saved ? 0 : 1);
      };
      // No delay: the first frame itself, as it was drawn.
      if (delay <= 0) return shoot();
      QTimer::singleShot(delay, &window, shoot);
    });
  });
}

int runHost(int argc, char** argv, const std::vector<std::string>& arguments) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dorv"));
  QApplication::setOrganizationName(QStringLiteral("Dorv"));

  auto project = dorv::host::EngineProject::forDataFolder(QStringLiteral("data"));
  for (const auto& argument : arguments) project.entrypointArguments.append(QString::fromStdString(argument));

  HostWindow window(std::move(project));
  installAutomation(window);
  const auto geometry = dorv::host::kInitialWindowGeometry;
  if (!window.CreateHostWindow(QStringLiteral("Dorv"), {geometry.x, geometry.y}, {geometry.width, geometry.height})) {
    std::fprintf(stderr, "dorv: %s\n", qPrintable(window.lastError()));
    return 1;
  }
  window.SetQuitWhenClosed(true);
  return QApplication::exec() == 0 ? 0 : 1;
}

}  // namespace

#if defined(_WIN32)
int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) dorv::host::OpenDebugConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const auto arguments = dorv::host::CollectEntrypointArguments();
  // Qt reads its own options from the process's command line on Windows; argv is not needed.
  int argc = 0;
  const int rc = runHost(argc, nullptr, arguments);
  if (rc == 0) CoUninitialize();
  return rc;
}
#else
int main(int argc, char** argv) {
  const auto arguments = dorv::host::CollectEntrypointArguments(argc, argv);
  return runHost(argc, argv, arguments);
}
#endif
