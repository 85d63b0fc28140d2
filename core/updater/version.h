// Version numbers of the application ("1.12.25") as compared with the update document.
#pragma once

#include <QString>

#include <compare>

namespace dorv::core {

// The first three parts of a version text; a part that is not a whole number counts 0 ("25-beta"),
// missing parts count 0 and parts after the third are ignored. Compared part by part, so a part of
// 100 or more never spills into the part before it ("1.2.345" is below "1.3.0").
struct VersionNumber {
  qint64 major = 0;
  qint64 minor = 0;
  qint64 patch = 0;
  auto operator<=>(const VersionNumber&) const = default;
  // major x 10000 + minor x 100 + patch: 11225 for "1.12.25" (the form other clients store).
  qint64 toInt() const { return major * 10000 + minor * 100 + patch; }
  bool isZero() const { return major == 0 && minor == 0 && patch == 0; }
};

VersionNumber parseVersion(const QString& text);

}  // namespace dorv::core
