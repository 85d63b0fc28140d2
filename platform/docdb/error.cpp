/*
 * Gives each error code its lower-case hyphenated name and builds the exception whose what() text
 * starts with that name, as in "not-found: no such wall". Code that knows only std::exception
 * still sees the code in the text, while code() and message() keep the two parts separate.
 */
#include "platform/docdb/error.h"

namespace dorv::platform::docdb {

QString errorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Cancelled:
      return QStringLiteral("cancelled");
    case ErrorCode::InvalidArgument:
      return QStringLiteral("invalid-argument");
    case ErrorCode::DeadlineExceeded:
      return QStringLiteral("deadline-exceeded");
    case ErrorCode::NotFound:
      return QStringLiteral("not-found");
    case ErrorCode::AlreadyExists:
      return QStringLiteral("already-exists");
    case ErrorCode::PermissionDenied:
      return QStringLiteral("permission-denied");
    case ErrorCode::ResourceExhausted:
      return QStringLiteral("resource-exhausted");
    case ErrorCode::FailedPrecondition:
      return QStringLiteral("failed-precondition");
    case ErrorCode::Aborted:
      return QStringLiteral("aborted");
    case ErrorCode::Unavailable:
      return QStringLiteral("unavailable");
    case ErrorCode::Unauthenticated:
      return QStringLiteral("unauthenticated");
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler that
  // checks enum switches can point out a new code without a name.
  return QStringLiteral("unknown");
}

DocdbError::DocdbError(ErrorCode code, const QString& message)
    : std::runtime_error((errorCodeName(code) + QStringLiteral(": ") + message).toStdString()),
      code_(code),
      message_(message) {}

void throwError(ErrorCode code, const QString& message) { throw DocdbError(code, message); }

}  // namespace dorv::platform::docdb
