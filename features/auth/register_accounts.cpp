/*
 * Registers two page factories under the names "LoginScreen" and "TrustDisclaimerScreen", each
 * building a new widget per call, and hands AccountsBackend the connector that fills its handles.
 */
#include "features/auth/register_accounts.h"

#include "core/router/screen_registry.h"
#include "features/auth/accounts_backend.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/trust_disclaimer_screen.h"
#include "features/auth/program_backend.h"
#include "platform/device/directories.h"

namespace dorv::auth {

void registerAccounts() {
  core::ScreenRegistry::add(QStringLiteral("LoginScreen"), [](const core::ScreenArguments&) -> QWidget* { return new LoginScreen; });
  core::ScreenRegistry::add(QStringLiteral("TrustDisclaimerScreen"),
                            [](const core::ScreenArguments&) -> QWidget* { return new TrustDisclaimerScreen; });
  // Passes on the false of connectProgramBackend while the embedded backend is not open yet; the
  // data directory is asked for at each connect, not at registration.
  AccountsBackend::setConnector([](AccountsBackend& backend) {
    return connectProgramBackend(backend, platform::device::dataDirectory());
  });
}

}  // namespace dorv::auth
