// The yardstick of the program's start-up: a bare Qt Widgets window of the program's size that
// quits on the turn after its first paint, as the program quits after its first frame with
// DORV_EXIT_AFTER_FIRST_FRAME=1. Both are timed as whole processes, side by side, by the runner
// beside it (bench/startup/startup_runner.cpp):
//
//   build/dev/bench/startup_runner --rounds 100
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0xF7, 0xF8, 0xFC));
    if (painted_) return;
    painted_ = true;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow window;
  window.setWindowTitle(QStringLiteral("Dorv"));
  window.setGeometry(80, 60, 1360, 860);
  window.show();
  return QApplication::exec();
}
