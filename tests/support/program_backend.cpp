// The backend the program runs, for the tests of the areas that link it.
#include "features/auth/program_backend.h"
#include "platform/backend/triggers/users_triggers.h"
#include "tests/support/backend_fixture.h"

namespace dorv::test {

BackendOptions programBackend() {
  BackendOptions options;
  options.rules = auth::programAccessRules();
  options.triggers = [](platform::backend::ServerStore& store) { platform::backend::addUsersTriggers(store); };
  return options;
}

}  // namespace dorv::test
