// The window's origin and size scaled from 96-DPI pixels to a monitor's DPI.
#pragma once

namespace dorv::host {

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowGeometry&) const = default;
};

inline constexpr WindowGeometry kInitialWindowGeometry{80, 60, 1360, 860};

// Each coordinate multiplied by dpi / 96 and truncated toward zero (never rounded), as the
// window manager would place a window asked for in 96-DPI pixels.
WindowGeometry ScaleForDpi(const WindowGeometry& logical, unsigned dpi);

}  // namespace dorv::host
