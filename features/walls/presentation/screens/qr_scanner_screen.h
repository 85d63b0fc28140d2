// The full-page scanner of QR codes that carry the application's own links: a code whose link
// lies on one of the product's web hosts opens its path in the application, any other code is
// shown as text. Pushed as a plain page on the root navigator. This desktop has no camera scanner,
// so the camera area stays black under the frame and nothing is ever detected; the close button
// closes the page.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/async/lifetime_guard.h"
#include "platform/async/subscription.h"

class QLabel;
class QToolButton;

namespace dorv::platform::device {
class QrScanner;
}
namespace dorv::platform::router {
class Navigator;
class Router;
}  // namespace dorv::platform::router

namespace dorv::walls {

class QrScannerScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFrameSide = 240;
  static constexpr int kNoteMs = 3000;

  explicit QrScannerScreen(std::shared_ptr<platform::device::QrScanner> scanner = {}, QWidget* parent = nullptr);
  ~QrScannerScreen() override;
  // Pushes the scanner on the root navigator of the router of `context`.
  static QrScannerScreen* open(QWidget* context, std::shared_ptr<platform::device::QrScanner> scanner = {});

  // One detection of the camera scanner (its first code's raw text).
  void onDetected(const QString& raw);
  bool isHandled() const { return handled_; }
  bool isCameraRunning() const { return running_; }
  void closeScanner();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startCamera();
  void stopCamera();
  void attachRouter();
  void onLocationChanged();
  void applyLook();

  std::shared_ptr<platform::device::QrScanner> scanner_;
  QPointer<platform::router::Router> router_;
  QPointer<platform::router::Navigator> navigator_;
  QMetaObject::Connection locationWatch_;
  platform::async::Subscription detections_;
  bool handled_ = false;
  bool running_ = false;
  QWidget* bar_;
  QLabel* title_;
  QToolButton* closeButton_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
