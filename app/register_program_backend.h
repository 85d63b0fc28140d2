// The backend parts of the program: the rules, triggers and storage rules of the data services
// and of every feature that has a backend part, put into the backend registry. Start-up calls it
// (through registerProgram) before it opens the embedded backend; the tests of the access rules
// call it to judge with exactly the program's rules. Calling it again changes nothing.
#pragma once

namespace dorv::app {

void registerProgramBackend();

}  // namespace dorv::app
