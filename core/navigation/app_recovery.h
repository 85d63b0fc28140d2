// The two ways the application recovers: a restart of the whole session state (the retry of the
// friendly error view), and a return home after errors that come from navigation, at most once in
// any five seconds.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace dorv::core {

class AppRecovery : public QObject {
  Q_OBJECT
 public:
  static AppRecovery& instance();

  // Adds one to the restart count; the session root starts over.
  static void restart();
  int restarts() const { return restarts_; }

  // Sends the router home after the next frame when the error's text marks it as a navigation
  // error and no return home happened in the last five seconds.
  static void recoverFromNavigationError(std::exception_ptr error);
  static void recoverFromNavigationErrorText(const QString& text);
  static bool isNavigationErrorText(const QString& text);

  // The action that sends the current router home; set and cleared by the router's provider.
  static void setResetHook(std::function<void()> hook, const void* owner);
  // Clears the hook only when `owner` set it, so that a late disposal never clears a newer router's.
  static void clearResetHook(const void* owner);
  static bool hasResetHook();

  // Forgets the last return home (tests).
  static void resetForTests();

 signals:
  void restartsChanged(int restarts);

 private:
  int restarts_ = 0;
  std::function<void()> resetHook_;
  const void* resetOwner_ = nullptr;
  std::optional<QDateTime> lastRecovery_;
};

}  // namespace dorv::core
