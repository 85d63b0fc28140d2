// Secure random texts for ids, nonces and download tokens.
#pragma once

#include <QString>

namespace dorv::platform::backend::accounts {

// `length` characters drawn uniformly from `alphabet` by the system's secure generator.
QString randomText(int length, const QString& alphabet);

// An account id: 20 letters and digits (never "_", which composite document ids use as separator).
QString newUid();

// 32 random bytes as URL-safe base64 without padding.
QString newNonce();

}  // namespace dorv::platform::backend::accounts
