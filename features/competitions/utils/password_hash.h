// The join-password digest: what a climber's join proof and the private password document hold.
//
//   const QString proof = hashPassword(typed);   // 64 lower-case hexadecimal characters
#pragma once

#include <QString>

namespace dorv::competitions {

// SHA-256 of the UTF-8 bytes of the trimmed text, in lower-case hexadecimal; no salt.
QString hashPassword(const QString& text);

}  // namespace dorv::competitions
