// The colours of the hold types of the route model, in its order (start, movement, top, feet,
// zone, forbidden). A stand-in until the routes feature brings its HoldType; the legend of the
// welcome guide reads them from here.
#pragma once

#include <QColor>

#include <array>

namespace dorv::onboarding::internal {

enum class HoldKind { start, movement, top, feet, zone, forbidden };

inline QColor holdKindColour(HoldKind kind) {
  static constexpr std::array<QRgb, 6> colours = {0xFF00C853, 0xFF1A73E8, 0xFFFFB300, 0xFF546E7A, 0xFF9C27B0, 0xFFE53935};
  return QColor::fromRgba(colours[static_cast<size_t>(kind)]);
}

}  // namespace dorv::onboarding::internal
