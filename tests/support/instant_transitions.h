// Page transitions that end as they start, for the program's sessions in a test: an override of
// the session container's transition control (a control of the test's own for each session).
//
//   options.overrides = {dorv::test::instantTransitions()};
#pragma once

#include <memory>

#include "core/router/app_router.h"
#include "platform/router/transition_control.h"
#include "platform/state/provider.h"

namespace dorv::test {

inline platform::state::Override instantTransitions() {
  return core::transitionControlProvider.overrideWithValue(
      std::make_shared<platform::router::TransitionControl>(platform::router::TransitionControl::Mode::Instant));
}

}  // namespace dorv::test
