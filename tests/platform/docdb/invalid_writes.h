// The malformed writes that the client and the store must both refuse with "invalid-argument"
// before anything is queued or stored, each with the document it is aimed at. One table, run
// against validateWrite (write_test), the server store (server_store_test) and the client
// (offline_writes_test).
#pragma once

#include <vector>

#include "platform/docdb/write.h"

namespace dorv::platform::docdb::test {

struct InvalidWriteCase {
  const char* name;
  Write write;
};

// The document every case is aimed at.
inline const char kInvalidWriteTarget[] = "items/target";
Map invalidWriteTargetFields();

const std::vector<InvalidWriteCase>& invalidWriteCases();

}  // namespace dorv::platform::docdb::test
