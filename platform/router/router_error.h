// The exception every navigation error of the router raises.
#pragma once

#include <QString>
#include <stdexcept>

namespace dorv::platform::router {

// The word that every router error text contains, case as written. Recovery code that has only an
// error's text recognises navigation errors by it.
inline constexpr const char kRouterErrorWord[] = "Navigator";

// A navigation error: an unusable route table, popping an empty stack, a bad location. Its text
// reads "Navigator error (Router): <reason>".
class RouterError : public std::runtime_error {
 public:
  explicit RouterError(const QString& reason);
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

}  // namespace dorv::platform::router
