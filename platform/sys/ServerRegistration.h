#pragma once
#include "platform/sys/SysExport.h"

#include <string>
#include <vector>

namespace platform
{
// The system's registration of a library's servers: "regsvr32 [/u] [/s]
// FILE" loads the library and calls its entry point DllRegisterServer (with
// "/u" DllUnregisterServer), which records in the registry what the library
// serves, or takes it out again. Here our own program `dalvano-regsvr` does
// that; its exit status is 0 when the entry point answered success, 3 when
// the library cannot be loaded, 4 when it has no such entry point, 5 when
// the entry point failed and 1 for wrong arguments. Without "/s" it says so
// on standard error.
constexpr const char* kRegisterEntry = "DllRegisterServer";
constexpr const char* kUnregisterEntry = "DllUnregisterServer";

// Where the program is: beside the running program, else where the build made it.
PLATFORM_SYS_API std::string ServerRegistrationProgram();
// Whether the command's program is the system's registration program (the
// name "regsvr32", with or without ".exe", in any case); it is then made to
// start ours. Any other command stays as it is.
PLATFORM_SYS_API bool MapServerRegistration(std::vector<std::string>& command);
// The command that undoes a registration command: the same with "/u" for a
// registration, without it for an unregistration; empty for any other command.
PLATFORM_SYS_API std::vector<std::string>
ReverseServerRegistration(const std::vector<std::string>& command);
} // namespace platform
