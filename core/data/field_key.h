// A document field's name from a literal, for the maps that documents are read from and written as:
//
//   using core::fields::key;
//   data.insert(key("wallId"), wallId);
#pragma once

#include <QString>

namespace dorv::core::fields {

inline QString key(const char* name) { return QString::fromLatin1(name); }

}  // namespace dorv::core::fields
