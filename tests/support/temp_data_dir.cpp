/*
 * Saves the variable's earlier value, or its absence, before overwriting it, and puts that state
 * back on destruction.
 */
#include "tests/support/temp_data_dir.h"

namespace dorv::test {

TempDataDir::TempDataDir()
    : previous_(qgetenv("DORV_DATA_DIR")), hadPrevious_(qEnvironmentVariableIsSet("DORV_DATA_DIR")) {
  qputenv("DORV_DATA_DIR", dir_.path().toUtf8());
}

TempDataDir::~TempDataDir() {
  if (hadPrevious_)
    qputenv("DORV_DATA_DIR", previous_);
  else
    qunsetenv("DORV_DATA_DIR");
}

}  // namespace dorv::test
