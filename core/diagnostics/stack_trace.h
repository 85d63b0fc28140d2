// The call stack as text for crash reports: one line per frame with the demangled function, the
// offset into it and the module's file name. Absolute addresses are left out, so that the same
// stack gives the same text in every run of one build (address-space randomisation moves them).
#pragma once

#include <QString>

#include <exception>

namespace dorv::core {

// The stack of the caller, leaving out the innermost `skipFrames` frames besides this function.
QString captureStackTrace(int skipFrames = 0);

// The run-time type of an exception, demangled ("std::runtime_error"); "unknown" when it cannot
// be told.
QString exceptionTypeName(const std::exception_ptr& error);
// The exception's what(), or "unknown error".
QString exceptionMessage(const std::exception_ptr& error);

}  // namespace dorv::core
