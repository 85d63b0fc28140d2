/*
 * Sorts a caught exception into the few kinds the error texts tell apart. The pointer is rethrown
 * and matched against known types first; whatever matches none of them goes to the registered
 * readers and then the socket tests, and ends as `other` if nobody claims it. A family that
 * depends on a callback must be registered before its first error is classified.
 */
#include "core/utils/user_facing_exception.h"

#include "platform/async/errors.h"
#include "platform/auth/auth_exception.h"
#include "platform/device/http_client.h"
#include "platform/docdb/error.h"
#include "platform/storage/storage_types.h"

#include <vector>

namespace dorv::core {

namespace {
std::vector<BackendCodeReader>& codeReaders() {
  // Built on first use, so a registration made during another file's static initialisation still
  // finds a ready list.
  static std::vector<BackendCodeReader> readers;
  return readers;
}
std::vector<SocketErrorTest>& socketTests() {
  static std::vector<SocketErrorTest> tests;
  return tests;
}
}  // namespace

void registerBackendCodeReader(BackendCodeReader reader) { codeReaders().push_back(std::move(reader)); }
void registerSocketErrorTest(SocketErrorTest test) { socketTests().push_back(std::move(test)); }

ErrorKind classifyError(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const UserFacingException& e) {
    return {ErrorKind::Type::userFacing, {}, e.message()};
  } catch (const BackendCodedError& e) {
    return {ErrorKind::Type::backend, e.code(), {}};
  } catch (const platform::docdb::DocdbError& e) {
    return {ErrorKind::Type::backend, e.codeName(), {}};
  } catch (const platform::auth::AuthException& e) {
    return {ErrorKind::Type::backend, e.code(), {}};
  } catch (const platform::storage::StorageException& e) {
    return {ErrorKind::Type::backend, e.code(), {}};
  } catch (const SocketError&) {
    return {ErrorKind::Type::socket, {}, {}};
  } catch (const platform::device::HttpError&) {
    // The web requests' own form of a socket error.
    return {ErrorKind::Type::socket, {}, {}};
  } catch (const platform::async::TimeoutError&) {
    return {ErrorKind::Type::timeout, {}, {}};
  } catch (...) {
  }
  // The first reader to return a code wins, even over a socket test that would also match. A
  // callback that throws ends the search with `other`.
  try {
    for (const BackendCodeReader& read : codeReaders())
      if (const std::optional<QString> code = read(error)) return {ErrorKind::Type::backend, *code, {}};
    for (const SocketErrorTest& test : socketTests())
      if (test(error)) return {ErrorKind::Type::socket, {}, {}};
  } catch (...) {
  }
  return {};
}

}  // namespace dorv::core
