// The application's lifecycle as one stream of states.
//
// Mapping from Qt, decided once here:
//   resumed   the application is active (one of its windows has the focus)
//   inactive  it runs and a window is visible, but another application has the focus
//   hidden    every window is minimised or hidden, or Qt reports the application hidden
//   paused    Qt reports the application suspended (platforms that suspend applications)
//   detached  the application is quitting (aboutToQuit); nothing follows
// A state is reported once when it changes; equal states in a row are not repeated.
#pragma once

#include "platform/async/stream.h"

#include <QObject>
#include <QString>

namespace dorv::platform::device {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// "resumed", "inactive", "hidden", "paused", "detached".
QString appLifecycleStateName(AppLifecycleState state);

class AppLifecycle {
 public:
  virtual ~AppLifecycle() = default;
  virtual AppLifecycleState current() const = 0;
  // Every later change (broadcast; the current state is not replayed).
  virtual async::Stream<AppLifecycleState> changes() const = 0;
};

// Follows the QGuiApplication's state and its top-level windows.
class QtAppLifecycle final : public QObject, public AppLifecycle {
 public:
  explicit QtAppLifecycle(QObject* parent = nullptr);
  ~QtAppLifecycle() override;
  AppLifecycleState current() const override { return current_; }
  async::Stream<AppLifecycleState> changes() const override { return controller_.stream(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  AppLifecycleState current_ = AppLifecycleState::resumed;
  bool quitting_ = false;
  async::StreamController<AppLifecycleState> controller_ = async::StreamController<AppLifecycleState>::broadcast();
};

// The state as the test sets it.
class FakeAppLifecycle final : public AppLifecycle {
 public:
  AppLifecycleState current() const override { return current_; }
  async::Stream<AppLifecycleState> changes() const override { return controller_.stream(); }
  void set(AppLifecycleState state);

 private:
  AppLifecycleState current_ = AppLifecycleState::resumed;
  async::StreamController<AppLifecycleState> controller_ = async::StreamController<AppLifecycleState>::broadcast();
};

// The pure mapping, for tests: the application state and whether any top-level window is
// shown and not minimised.
AppLifecycleState mapLifecycleState(Qt::ApplicationState state, bool anyWindowShown, bool quitting);

}  // namespace dorv::platform::device
