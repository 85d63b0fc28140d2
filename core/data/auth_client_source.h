// The authentication client as the data services' AuthSource.
#pragma once

#include "core/data/data_backend.h"

namespace dorv::platform::auth {
class AuthClient;
}

namespace dorv::core {

class AuthClientSource final : public AuthSource {
 public:
  // The client must outlive this object.
  explicit AuthClientSource(platform::auth::AuthClient& client) : client_(client) {}
  std::optional<platform::auth::User> currentUser() const override;
  platform::async::Stream<std::optional<platform::auth::User>> authStateChanges() const override;
  platform::async::Task<std::optional<QString>> idToken() override;

 private:
  platform::auth::AuthClient& client_;
};

}  // namespace dorv::core
