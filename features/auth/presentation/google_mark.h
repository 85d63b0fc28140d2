// The Google "G" mark in its four colours, drawn at a size.
#pragma once

#include <QIcon>

namespace dorv::auth {

QIcon googleMarkIcon(int size);

}  // namespace dorv::auth
