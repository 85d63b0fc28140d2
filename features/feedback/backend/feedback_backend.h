// The feedback's part of the program's backend, added to the backend registry.
#pragma once

namespace dorv::feedback {

void registerFeedbackBackend();

}  // namespace dorv::feedback
