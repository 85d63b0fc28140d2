// The signed-in user of the authentication client as the document database's token source: each
// request carries the user's current ID token, and a change of user reaches the client.
#pragma once

#include "platform/async/subscription.h"
#include "platform/docdb/client/token_source.h"

namespace dorv::platform::auth {
class AuthClient;
}

namespace dorv::core {

class AuthTokenSource final : public platform::docdb::TokenSource {
 public:
  explicit AuthTokenSource(platform::auth::AuthClient& auth);
  QString currentUid() const override;
  platform::async::Task<platform::docdb::IdToken> idToken() override;
  platform::async::Stream<QString> uidChanges() override { return changes_.stream(); }

 private:
  platform::auth::AuthClient& auth_;
  platform::async::StreamController<QString> changes_ = platform::async::StreamController<QString>::broadcast();
  platform::async::Subscription subscription_;
};

}  // namespace dorv::core
