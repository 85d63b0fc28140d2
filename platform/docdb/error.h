// The one exception type of the document database, carrying the database's canonical error code
// ("invalid-argument", "not-found", ...) so callers can branch on the code rather than the text.
#pragma once

#include <QString>
#include <stdexcept>

namespace dorv::platform::docdb {

enum class ErrorCode {
  Cancelled,
  InvalidArgument,
  DeadlineExceeded,
  NotFound,
  AlreadyExists,
  PermissionDenied,
  ResourceExhausted,
  FailedPrecondition,
  Aborted,
  Unavailable,
  Unauthenticated,
};

// The canonical text of a code, e.g. "permission-denied".
QString errorCodeName(ErrorCode code);

class DocdbError : public std::runtime_error {
 public:
  DocdbError(ErrorCode code, const QString& message);

  ErrorCode code() const { return code_; }
  QString codeName() const { return errorCodeName(code_); }
  QString message() const { return message_; }

 private:
  ErrorCode code_;
  QString message_;
};

[[noreturn]] void throwError(ErrorCode code, const QString& message);

}  // namespace dorv::platform::docdb
