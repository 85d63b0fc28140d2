// Closing the window while background uploads run asks first. When every running job is kept on
// disk the question offers to go on at the next start (close now) or to wait; when one would be
// lost it says so and offers to close anyway or to wait.
#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dorv::core {

class CloseWhileUploading final : public QObject {
 public:
  // Watches the close requests of `window`; the question opens over `context`.
  CloseWhileUploading(QWidget* window, QWidget* context);

  // Whether a question is open now (tests).
  bool asking() const { return asking_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  platform::async::Task<void> ask();

  QPointer<QWidget> window_;
  QPointer<QWidget> context_;
  bool asking_ = false;
  bool closing_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
