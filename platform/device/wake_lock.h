// Keeping the screen awake (the competition scoring screen, the training timer).
//
// On Linux through the desktop's screen-saver inhibit over D-Bus (org.freedesktop.ScreenSaver),
// on Windows through SetThreadExecutionState. Where neither is available it does nothing and
// says so: isSupported() is false and enable() answers false. Nothing here ever blocks.
#pragma once

#include "platform/async/task.h"

#include <QDBusConnection>
#include <QString>

namespace dorv::platform::device {

class WakeLock {
 public:
  virtual ~WakeLock() = default;
  virtual bool isSupported() const = 0;
  virtual bool isEnabled() const = 0;
  // True when the screen now stays awake.
  virtual async::Task<bool> enable() = 0;
  virtual async::Task<void> disable() = 0;
};

class SystemWakeLock final : public WakeLock {
 public:
  explicit SystemWakeLock(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QString applicationName = QStringLiteral("Dorv"));
  ~SystemWakeLock() override;  // releases a held lock

  bool isSupported() const override;
  bool isEnabled() const override { return cookie_ != 0 || windowsHeld_; }
  async::Task<bool> enable() override;
  async::Task<void> disable() override;

 private:
  void release();

  QDBusConnection bus_;
  QString applicationName_;
  quint32 cookie_ = 0;
  bool wanted_ = false;  // the latest request, for an enable whose answer comes after a disable
  bool requesting_ = false;
  bool windowsHeld_ = false;
};

class FakeWakeLock final : public WakeLock {
 public:
  bool supported = true;
  int enableCalls = 0;
  bool isSupported() const override { return supported; }
  bool isEnabled() const override { return enabled_; }
  async::Task<bool> enable() override;
  async::Task<void> disable() override;

 private:
  bool enabled_ = false;
};

}  // namespace dorv::platform::device
