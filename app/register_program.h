// Everything start-up puts into the program before the router and the embedded backend are made:
// the backend parts and every feature's screens, loaders and lookups. The entry point calls it
// once; tests that run the program's own wiring call it too. Calling it again changes nothing.
#pragma once

namespace dorv::app {

void registerProgram();

}  // namespace dorv::app
