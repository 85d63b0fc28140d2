// dorv-backend: the backend of a whole gym, shared by every copy of the program that is pointed
// at it. The same store, rules, triggers and services as the embedded backend, over the network.
//
//   dorv-backend --data /srv/dorv --listen 127.0.0.1:8787
//   dorv-backend --data /srv/dorv --listen 0.0.0.0:8787 --tls-cert gym.pem --tls-key gym.key
//   PGPASSFILE=/etc/dorv/pgpass dorv-backend --data /srv/dorv --store postgresql://dorv@db/dorv
//       --files /mnt/shared/dorv-files
//
// On SIGTERM (or SIGINT) it stops accepting, closes the connections, lets the store finish the
// commits already handed to it and exits with 0.
#include "server/server_run.h"

int main(int argc, char** argv) { return dorv::server::runServer(argc, argv); }
