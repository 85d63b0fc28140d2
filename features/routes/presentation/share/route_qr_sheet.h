// The sheet of the route page's share button: the route's short link as a QR code and as text,
// copied by a tap on either. The link is computed from the ids, so the sheet never waits for the
// network; the short-link document that lets the web site resolve it is written in the background
// (queued while offline), and its outcome does not concern the sheet.
#pragma once

#include "platform/async/scheduler.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace dorv::platform::device {
class Clipboard;
class Haptics;
}  // namespace dorv::platform::device
namespace dorv::platform::ui {
class Animation;
}
namespace dorv::core {
class QrView;
}

namespace dorv::routes {

class RouteQrSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kQrSize = 220;
  static constexpr std::chrono::milliseconds kCopiedFor{2000};
  static constexpr int kPillBlendMs = 200;

  RouteQrSheet(QString wallId, QString routeId, QString routeName, QString gradeLabel, QWidget* parent = nullptr);
  ~RouteQrSheet() override;

  const QString& link() const { return link_; }
  const QString& displayLink() const { return displayLink_; }
  bool isCopied() const { return copied_; }
  core::QrView* qrView() const { return qr_; }
  // Puts the full link on the clipboard and shows "Copied" for 2 seconds after the last copy.
  void copyLink();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  friend RouteQrSheet* showRouteQrSheet(QWidget* context, const QString& wallId, const QString& routeId,
                                        const QString& routeName, const QString& gradeLabel);
  class LinkPill;
  void applyState();
  void applyQrStyle();

  QString link_, displayLink_, routeName_, gradeLabel_;
  bool copied_ = false;
  QLabel* title_;
  LinkPill* pill_;
  core::QrView* qr_;
  // The haptics of the screen that opened the sheet (none when built on its own).
  std::shared_ptr<platform::device::Haptics> haptics_;
  std::shared_ptr<platform::device::Clipboard> clipboard_;
  platform::async::ScopedTimer copyTimer_;
};

// Opens the sheet over the window of `context` and starts the short-link write. The grade label is
// the grade in the user's scale; the name is the stored one.
RouteQrSheet* showRouteQrSheet(QWidget* context, const QString& wallId, const QString& routeId,
                               const QString& routeName, const QString& gradeLabel);

}  // namespace dorv::routes
