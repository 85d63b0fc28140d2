// A stored document blob whose one field nests `levels` arrays or maps deep (the document's own map
// counts as the first level), written byte by byte in the storage form: a value too deep to be built
// in memory, as a damaged file could hold it.
#pragma once

#include <QByteArray>

#include <cstring>

namespace dorv::platform::docdb {

enum class Nesting { Maps, Arrays };

inline QByteArray nestedBlob(int levels, Nesting inner) {
  constexpr char kNull = 0, kArray = 10, kMap = 11;
  // Each map level: tag, length, count 1, key "a"; each array level: tag, length, count 1.
  const int mapLevel = 1 + 4 + 4 + 4 + 1;
  const int arrayLevel = 1 + 4 + 4;
  QByteArray out;
  auto u32 = [&out](quint32 v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
  };
  out.reserve(levels * mapLevel + 1);
  for (int level = 1; level <= levels; ++level) {
    const bool map = level == 1 || inner == Nesting::Maps;
    // The length counts the bytes after itself: the count (and key), every level below, the null.
    const int below = (levels - level) * (inner == Nesting::Maps ? mapLevel : arrayLevel);
    out.append(map ? kMap : kArray);
    u32(quint32((map ? 4 + 4 + 1 : 4) + below + 1));
    u32(1);
    if (map) {
      u32(1);
      out.append('a');
    }
  }
  out.append(kNull);
  return out;
}

}  // namespace dorv::platform::docdb
