// The backend server program of the tests: dorv-backend's own run, serving the tests' private notes
// (tests/support/private_notes.h) beside the program's rules. The tests that need no collection of
// their own start the shipped dorv-backend.
#include "server/server_run.h"
#include "tests/support/private_notes.h"

int main(int argc, char** argv) {
  const dorv::test::PrivateNotes notes;
  return dorv::server::runServer(argc, argv);
}
