// The errors of the device services.
#pragma once

#include <stdexcept>

namespace dorv::platform::device {

// The platform does not offer the facility (no camera scanner, no external storage, no audio
// output, no screen-saver service).
class UnsupportedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dorv::platform::device
