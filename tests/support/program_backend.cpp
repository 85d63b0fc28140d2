// The backend the program runs, for the tests of the areas that link it.
#include "platform/backend/backend_registry.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/rules_fixture.h"

namespace dorv::test {

BackendOptions programBackend() {
  BackendOptions options;
  options.rules = programRules();
  options.triggers = [](platform::backend::ServerStore& store) {
    platform::backend::BackendRegistry::addTriggersTo(store);
  };
  return options;
}

}  // namespace dorv::test
