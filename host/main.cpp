// The program the user starts. It opens the window, loads the application library from data/
// beside the program, hands it the command-line arguments and runs the event loop.
//
// Environment switches for tests and tools:
//   DORV_EXIT_AFTER_FIRST_FRAME=1   quit once the first frame has been drawn (exit code 0)
//   DORV_SCREENSHOT=<file.png>      write the window to a PNG after the first frame, then quit;
//                                   DORV_SCREENSHOT_DELAY_MS waits that long first (default 1200)
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

#include "host/host_window.h"
#include "platform/engine/engine.h"

namespace {

QString applicationLibraryPath(const QString& dataDir) {
#if defined(_WIN32)
  return dataDir + QStringLiteral("/app.dll");
#else
  return dataDir + QStringLiteral("/libapp.so");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dorv"));
  QApplication::setOrganizationName(QStringLiteral("Dorv"));

  const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath("data");
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();

  dorv::platform::engine::Engine engine({applicationLibraryPath(dataDir),
                                         QDir(dataDir).filePath("app_assets"), arguments});
  if (!engine.load()) {
    std::fprintf(stderr, "dorv: %s\n", qPrintable(engine.errorString()));
    return 1;
  }

  dorv::host::HostWindow window;
  window.setGeometry(80, 60, 1360, 860);
  if (!engine.run(window.view())) {
    std::fprintf(stderr, "dorv: %s\n", qPrintable(engine.errorString()));
    return 1;
  }

  const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("DORV_EXIT_AFTER_FIRST_FRAME") == 1;
  const QString screenshotPath = qEnvironmentVariable("DORV_SCREENSHOT");
  bool ok = false;
  int screenshotDelay = qEnvironmentVariableIntValue("DORV_SCREENSHOT_DELAY_MS", &ok);
  if (!ok) screenshotDelay = 1200;

  QObject::connect(&engine, &dorv::platform::engine::Engine::firstFrameReady, &window, [&] {
    window.show();
    engine.addPostFrameCallback([&] {
      if (!screenshotPath.isEmpty()) {
        QTimer::singleShot(screenshotDelay, &window, [&] {
          const bool saved = window.grab().save(screenshotPath, "PNG");
          if (!saved) std::fprintf(stderr, "dorv: cannot write %s\n", qPrintable(screenshotPath));
          QCoreApplication::exit(saved ? 0 : 1);
        });
      } else if (exitAfterFirstFrame) {
        QCoreApplication::exit(0);
      }
    });
  });

  return QApplication::exec();
}
