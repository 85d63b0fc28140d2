// The keys of a wall document a client may write, each with its type and bounds, and the
// lengths the wall's texts may have.
#pragma once

#include "core/backend/field_checks.h"

namespace dorv::walls {

inline constexpr qsizetype kWallNameMaxLength = 100;
inline constexpr qsizetype kWallDescriptionMaxLength = 5000;
inline constexpr qsizetype kWallPlaceMaxLength = 300;  // the location line, a country, a place id
inline constexpr qsizetype kWallMaxStoredPhotos = 250;
inline constexpr qsizetype kWallOpeningHoursEntries = 14;
inline constexpr qsizetype kWallOpeningHoursLength = 200;

// `walls/{wallId}`: every key a client creates a wall with or changes.
const core::FieldTable& wallFields();

}  // namespace dorv::walls
