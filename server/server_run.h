// The backend server program's whole run: its command line, the program's registered backend parts
// (anything added to the registry before the call is served beside them), the store, the network
// and web servers, until SIGTERM or SIGINT. The exit code of the program.
#pragma once

namespace dorv::server {

int runServer(int argc, char** argv);

}  // namespace dorv::server
