/*
 * Holds the process's one DataBackend, whose pointers start out null.
 */
#include "core/data/data_backend.h"

#include "platform/device/app_lifecycle.h"

namespace dorv::core {

DataBackend& DataBackend::process() {
  static DataBackend backend;
  return backend;
}

}  // namespace dorv::core
