// The feedback feature's screen in the screen registry and its part of the backend.
#pragma once

namespace dorv::feedback {

void registerFeedback();

}  // namespace dorv::feedback
