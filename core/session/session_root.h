// The topmost view: owns the provider container that holds all application state, and throws it
// away and builds a new one whenever the signed-in user's id changes or recovery asks for a
// restart, so that nothing of one user's state survives into the next. While it does so, a cover
// with the product logo hides the screen: fully shown from the restart, held 250 ms after the last
// one, then faded out over 350 ms. While the cover is at least half opaque it takes all input.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/state/provider_container.h"

namespace dorv::platform::state {
class ProviderContainer;
class ProviderScope;
}  // namespace dorv::platform::state

namespace dorv::platform::device {
class AppLifecycle;
class PreferencesStore;
}  // namespace dorv::platform::device

namespace dorv::core {

class AuthSession;
class PresenceLifecycleBridge;
class SessionCover;

class SessionRoot final : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    platform::device::PreferencesStore* store = nullptr;  // the process's; never closed here
    // Builds the application root of each generation.
    std::function<QWidget*()> child;
    std::chrono::milliseconds coverHold{250};
    std::chrono::milliseconds coverFade{350};
    AuthSession* auth = nullptr;                          // null: the process's sign-in state
    platform::device::AppLifecycle* lifecycle = nullptr;  // null: the application's own
    // Given to every generation's container before the registered ones (a test's device services).
    std::vector<platform::state::Override> overrides;
  };

  explicit SessionRoot(Options options, QWidget* parent = nullptr);
  ~SessionRoot() override;

  int generation() const { return generation_; }
  platform::state::ProviderContainer& container() const;
  QWidget* applicationView() const;
  qreal coverValue() const { return cover_; }
  SessionCover* cover() const { return coverWidget_; }
  // "dorv_theme_mode" == "dark": the dark background; else a light grey of the cover's own.
  QColor coverColor() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<platform::state::ProviderContainer> newContainer() const;
  void buildGeneration(std::unique_ptr<platform::state::ProviderContainer> container);
  void onUid(const std::optional<QString>& uid);
  void startOver();
  void setCover(qreal value);
  void tickFade();

  Options options_;
  platform::async::Scheduler& scheduler_;
  AuthSession* auth_;
  QMetaObject::Connection authConnection_;
  QMetaObject::Connection restartConnection_;
  bool firstUidSeen_ = false;
  std::optional<QString> lastUid_;
  int generation_ = 0;
  bool mounted_ = true;
  platform::state::ProviderScope* scope_ = nullptr;
  SessionCover* coverWidget_ = nullptr;
  PresenceLifecycleBridge* bridge_ = nullptr;
  qreal cover_ = 0.0;
  qreal fadeFrom_ = 0.0;
  std::chrono::milliseconds fadeStart_{0};
  platform::async::ScopedTimer holdTimer_;
  platform::async::ScopedTimer fadeTicker_;
  platform::async::ScopedTimer fadeDone_;
};

// The cover: a block of the cover colour at the cover's opacity with the logo in its centre.
class SessionCover final : public QWidget {
 public:
  explicit SessionCover(QWidget* parent);
  void setState(qreal value, QColor color);
  qreal value() const { return value_; }
  bool takesInput() const { return value_ >= 0.5; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  qreal value_ = 0.0;
  QColor color_;
  // Decoded when the cover first shows: most starts of the program never show it.
  std::optional<QPixmap> logo_;
};

}  // namespace dorv::core
