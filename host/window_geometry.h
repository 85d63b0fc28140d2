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
// The smallest window the first screens (onboarding, language choice, sign-in) lay out in without
// overlapping, in device-independent pixels.
inline constexpr int kMinimumWindowWidth = 360;
inline constexpr int kMinimumWindowHeight = 600;

// Each coordinate multiplied by dpi / 96 and truncated toward zero (never rounded), as the
// window manager would place a window asked for in 96-DPI pixels.
WindowGeometry ScaleForDpi(const WindowGeometry& logical, unsigned dpi);

// The toolkit keeps a window's geometry in whole device-independent pixels and turns them into the
// monitor's pixels by multiplying with dpi / 96 and rounding to the nearest pixel. These two give
// that conversion and its inverse: the device-independent geometry that the toolkit turns back into
// exactly `physical` (dividing and truncating instead would lose a pixel: 1558 at 110 DPI would
// come back as 1557). Where no whole device-independent value lands on a pixel exactly, the one
// that lands nearest (below rather than above) is taken.
WindowGeometry ToolkitPhysicalOf(const WindowGeometry& deviceIndependent, unsigned dpi);
WindowGeometry ToolkitGeometryFor(const WindowGeometry& physical, unsigned dpi);

}  // namespace dorv::host
