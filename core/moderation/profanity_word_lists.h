// The rude words the profanity filter knows: whole words, stems found inside words, words that
// look rude but are not, and the strong words searched in the text with its blanks removed.
// Slovak and Czech, English, Russian and Ukrainian, Polish, French and Spanish.
#pragma once

#include <span>

namespace dorv::core::profanity_lists {

std::span<const char* const> words();
std::span<const char* const> stems();
std::span<const char* const> allowed();
std::span<const char* const> strong();

}  // namespace dorv::core::profanity_lists
