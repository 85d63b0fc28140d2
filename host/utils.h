// Text helpers of the host: the command-line arguments handed to the application as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace dorv::host {

// UTF-16 to UTF-8. No input, empty input and input that is not valid UTF-16 (an unpaired
// surrogate) all give an empty string.
std::string WideToUtf8(const char16_t* utf16);

// The arguments after the program's own name (the first element), each converted with
// WideToUtf8; an argument that converts to nothing keeps its place as an empty string.
std::vector<std::string> ArgumentsAfterProgramName(const std::vector<std::u16string>& argv);

// The process's command-line arguments after the program name, as UTF-8. On Windows they are
// split again from the process's command line; elsewhere they come from main's argv.
std::vector<std::string> CollectEntrypointArguments(int argc = 0, char** argv = nullptr);

#if defined(_WIN32)
// Gives the process a new console and points standard output and error at it.
void OpenDebugConsole();
#endif

}  // namespace dorv::host
