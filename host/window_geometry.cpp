#include "host/window_geometry.h"

namespace dorv::host {

WindowGeometry ScaleForDpi(const WindowGeometry& logical, unsigned dpi) {
  const double scale = static_cast<double>(dpi) / 96.0;
  auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
  return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

}  // namespace dorv::host
