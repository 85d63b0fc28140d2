/*
 * Settles what the client tests run on: write rules, and a transport and store picked from the
 * environment. It also turns a captured exception into the error code that the tests compare.
 */
#include "tests/platform/docdb/client/client_fixture.h"

#include "tests/support/postgres_cluster.h"

namespace dorv::platform::docdb::test {

ErrorCode errorCode(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DocdbError& e) {
    return e.code();
  } catch (...) {
  }
  // Reached for a null error and for any other exception type, which the catch-all swallows;
  // Cancelled merely fills the return after the failure is recorded.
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

dorv::test::BackendOptions clientBackendOptions(QString* whyNot) {
  dorv::test::BackendOptions options{.rules = testRules()};
  options.network = qEnvironmentVariable("DORV_TEST_CLIENT_WIRE") == QLatin1String("network");
  if (qEnvironmentVariable("DORV_TEST_CLIENT_STORE") == QLatin1String("postgresql")) {
    dorv::test::PostgresCluster* cluster = dorv::test::PostgresCluster::shared(whyNot);
    // Without a cluster the store keeps its default and the reason in `whyNot` makes
    // ClientTest::SetUp skip.
    if (cluster) options.store = cluster->newStoreLocation();
  }
  return options;
}

}  // namespace dorv::platform::docdb::test
