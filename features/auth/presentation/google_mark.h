// The Google "G" mark in its four colours, drawn at a size; `trailingSpace` transparent pixels after
// it keep a button's label clear of the mark.
#pragma once

#include <QIcon>

namespace dorv::auth {

QIcon googleMarkIcon(int size, int trailingSpace = 0);

// The space between the mark and the label of a sign-in button.
inline constexpr int kGoogleMarkGap = 12;

}  // namespace dorv::auth
