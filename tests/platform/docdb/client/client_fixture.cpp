#include "tests/platform/docdb/client/client_fixture.h"

namespace dorv::platform::docdb::test {

ErrorCode errorCode(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return e.code();
  } catch (...) {
  }
  ADD_FAILURE() << "not a database error";
  return ErrorCode::Cancelled;
}

backend::AccessRules testRules() {
  backend::AccessRules rules = backend::AccessRules::defaults();
  auto signedIn = [](const backend::WriteRequest& r) { return r.caller.signedIn(); };
  rules.allowWrite(QStringLiteral("items/{id}"), signedIn);
  rules.allowWrite(QStringLiteral("items/{id}/notes/{noteId}"), signedIn);
  return rules;
}

}  // namespace dorv::platform::docdb::test
