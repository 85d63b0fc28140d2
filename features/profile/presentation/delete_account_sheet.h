// The account deletion sheet of the settings tab: a manual request through the web site, or the
// deletion inside the application, armed only after a visible countdown of 15 seconds; it asks
// for a fresh sign-in, deletes the user's data and account and lands on "/login". Closing the
// sheet stops the countdown; opening it again starts idle.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/localization/language_change.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/async/task.h"
#include "platform/state/container_handle.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace dorv::profile {

// A tappable card row: a tinted square with the icon, the label and a chevron.
class ActionTile final : public QWidget {
  Q_OBJECT
 public:
  ActionTile(QString icon, core::LocalText label, std::function<void()> onTap,
             std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
};

class DeleteAccountSheet final : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { idle, counting, ready };
  static constexpr int kCountdownSeconds = 15;

  // The session's container: the sheet lies on the window's overlay, outside the session's views.
  explicit DeleteAccountSheet(platform::state::ProviderContainer* container, QWidget* parent = nullptr);
  ~DeleteAccountSheet() override;

  Phase phase() const { return phase_; }
  int secondsLeft() const { return secondsLeft_; }
  bool deleting() const { return deleting_; }

  void startCountdown();
  platform::async::Task<void> deleteAccount();
  // The web site's page about deleting an account, in the browser.
  void openUrl();

 private:
  void rebuild();

  Phase phase_ = Phase::idle;
  int secondsLeft_ = kCountdownSeconds;
  platform::async::ScopedTimer timer_;
  bool deleting_ = false;
  QVBoxLayout* phaseBox_;
  QWidget* phaseView_ = nullptr;
  platform::state::ContainerHandle container_;
  platform::async::LifetimeGuard lifetime_;
};

// Shows the sheet over the root navigator of `context`; completes when it closes.
platform::async::Task<void> showDeleteAccountSheet(QWidget* context);

}  // namespace dorv::profile
