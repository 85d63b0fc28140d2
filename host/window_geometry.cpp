#include "host/window_geometry.h"

#include <cmath>
#include <cstdlib>

namespace dorv::host {

WindowGeometry ScaleForDpi(const WindowGeometry& logical, unsigned dpi) {
  const double scale = static_cast<double>(dpi) / 96.0;
  auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
  return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

namespace {

double ScaleOf(unsigned dpi) { return static_cast<double>(dpi) / 96.0; }

// The toolkit's rounding of a scaled coordinate (half away from zero).
int RoundScaled(int value, double scale) {
  const double scaled = value * scale;
  return static_cast<int>(scaled >= 0.0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5));
}

int DeviceIndependentFor(int physical, double scale) {
  // Only the whole values next to physical / scale can land on it. Ascending, so that of two that
  // land equally near the lower one wins.
  const int first = static_cast<int>(std::floor(physical / scale)) - 1;
  int best = first;
  for (int candidate = first + 1; candidate <= first + 2; ++candidate)
    if (std::abs(RoundScaled(candidate, scale) - physical) < std::abs(RoundScaled(best, scale) - physical))
      best = candidate;
  return best;
}

}  // namespace

WindowGeometry ToolkitPhysicalOf(const WindowGeometry& deviceIndependent, unsigned dpi) {
  const double scale = ScaleOf(dpi);
  return {RoundScaled(deviceIndependent.x, scale), RoundScaled(deviceIndependent.y, scale),
          RoundScaled(deviceIndependent.width, scale), RoundScaled(deviceIndependent.height, scale)};
}

WindowGeometry ToolkitGeometryFor(const WindowGeometry& physical, unsigned dpi) {
  if (dpi == 0) return physical;
  const double scale = ScaleOf(dpi);
  return {DeviceIndependentFor(physical.x, scale), DeviceIndependentFor(physical.y, scale),
          DeviceIndependentFor(physical.width, scale), DeviceIndependentFor(physical.height, scale)};
}

}  // namespace dorv::host
