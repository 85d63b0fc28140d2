// The main of every test executable: a Qt application on the offscreen platform, so widget tests
// run headless, then GoogleTest. A paint done outside a widget's paint event (a recursive repaint,
// a painter on a device that cannot be painted now) is a fault of the test's code: Qt only warns,
// so the warning fails the test that caused it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include <array>

namespace {

QtMessageHandler previousHandler = nullptr;

bool isPaintFault(const QString& message) {
  static const std::array<const char*, 4> kFaults = {
      "Recursive repaint detected",
      "Paint device returned engine == 0",
      "Painter not active",
      "QPainter::begin: A paint device can only be painted by one painter at a time",
  };
  for (const char* fault : kFaults)
    if (message.contains(QLatin1String(fault))) return true;
  // "QPainter::setPen: Painter not active" and its kin for every painter call.
  return message.startsWith(QLatin1String("QPainter::")) && message.contains(QLatin1String("not active"));
}

void failOnPaintFaults(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler) previousHandler(type, context, message);
  if (type == QtWarningMsg && isPaintFault(message) && ::testing::UnitTest::GetInstance()->current_test_info())
    ADD_FAILURE() << "Qt warned of a paint outside a paint event: " << message.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  previousHandler = qInstallMessageHandler(failOnPaintFaults);
  return RUN_ALL_TESTS();
}
