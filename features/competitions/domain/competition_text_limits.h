// The longest texts of a competition and of a boulder the rules take; the forms stop typing there.
#pragma once

namespace dorv::competitions {

inline constexpr int kCompetitionNameMaxLength = 120;
inline constexpr int kCompetitionLocationMaxLength = 200;
inline constexpr int kBoulderNameMaxLength = 120;
inline constexpr int kBoulderDescriptionMaxLength = 2000;

}  // namespace dorv::competitions
