#include "features/routes/presentation/editor/hold_detection.h"

namespace dorv::routes {

namespace {
HoldDetection& registered() {
  static HoldDetection detection;
  return detection;
}
}  // namespace

const HoldDetection& HoldDetection::current() { return registered(); }
void HoldDetection::setCurrent(HoldDetection detection) { registered() = std::move(detection); }

}  // namespace dorv::routes
