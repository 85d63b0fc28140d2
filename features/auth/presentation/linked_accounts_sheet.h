// The sheet of the own profile's settings that lists the sign-in methods, shows which are linked to
// the account and links Google to it. Apple is listed only when it is linked already.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "features/auth/domain/auth_repository.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"

class QVBoxLayout;

namespace dorv::auth {

class LinkedAccountsSheet final : public QWidget {
 public:
  LinkedAccountsSheet(std::shared_ptr<AuthRepository> repository, QWidget* context, QWidget* parent = nullptr);
  ~LinkedAccountsSheet() override;

  // Opens the sheet over the window of `context` (inside the session's provider scope); completes
  // when it closes.
  static platform::async::Task<void> show(QWidget* context);

  std::optional<AuthProviderKind> linking() const { return linking_; }

 private:
  void rebuild();
  platform::async::Task<void> link(AuthProviderKind kind);

  std::shared_ptr<AuthRepository> repository_;
  QWidget* context_;
  QVBoxLayout* rows_;
  std::optional<AuthProviderKind> linking_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::auth
