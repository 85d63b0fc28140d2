// Random ids of the diagnostics (session, install and batch ids).
#pragma once

#include <QString>

namespace dorv::core {

// `length` characters drawn uniformly from "abcdefghijklmnopqrstuvwxyz0123456789" with the
// system's secure random source.
QString randomLowerId(int length);

}  // namespace dorv::core
