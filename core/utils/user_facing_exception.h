// Failures as the user reads them: the exception meant to be shown as it is, and the classification
// of any error into the kinds the error texts tell apart.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace dorv::core {

// An exception whose message is a catalogue text meant for the user as it stands.
class UserFacingException : public std::runtime_error {
 public:
  explicit UserFacingException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The code of a backend service's error ("permission-denied", "unavailable", ...). Each service's
// exception family can derive from it; other families are recognised through a registered reader.
class BackendCodedError {
 public:
  virtual ~BackendCodedError() = default;
  virtual QString code() const = 0;
};

// A failure to reach the network (the socket error of web requests).
class SocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ErrorKind {
  enum class Type { userFacing, backend, socket, timeout, other };
  Type type = Type::other;
  QString code;         // for backend errors
  QString userMessage;  // for user-facing ones
};

// Reads the backend code of an error family that does not derive from BackendCodedError; returns
// none for errors of other families. Registered once by the service layer.
using BackendCodeReader = std::function<std::optional<QString>(std::exception_ptr)>;
void registerBackendCodeReader(BackendCodeReader reader);
// The same for families that stand for socket errors.
using SocketErrorTest = std::function<bool(std::exception_ptr)>;
void registerSocketErrorTest(SocketErrorTest test);

// The kind of an error; never throws (a null pointer is `other`).
ErrorKind classifyError(std::exception_ptr error);

}  // namespace dorv::core
