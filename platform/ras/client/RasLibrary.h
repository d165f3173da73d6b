#pragma once
#include <string>

namespace platform
{
// Where callers find the dial-up service at run time (see RasApi.h for the
// function table). Three libraries are looked for, as the system has them:
// the service, a fallback for a service that lacks dvras_EnumDevices, and the
// entry dialog. By default all three are the one service library.
//
// Environment (each read at every call):
//   DALVANO_RAS_LIBRARY, DALVANO_RAS_FALLBACK_LIBRARY, DALVANO_RAS_DIALOG_LIBRARY
//       path of the library; a path that does not exist hides it.
//   DALVANO_RAS_HIDE, DALVANO_RAS_FALLBACK_HIDE, DALVANO_RAS_DIALOG_HIDE
//       function names, separated by commas or blanks, that RasFindFunction
//       reports as missing in that library.
// Without a path: libdalvano_ras.so beside the running program, else the
// library of the build tree.
enum class RasLibraryKind
{
    Service,
    Fallback,
    Dialog
};

std::string RasLibraryPath(RasLibraryKind kind);
// dlopen of the library; nullptr when it cannot be loaded.
void* RasOpenLibrary(RasLibraryKind kind);
// dlsym of the function; nullptr when missing or hidden.
void* RasFindFunction(RasLibraryKind kind, void* module, const char* name);
// The service's notice threads run its own code: close it only when no dial
// of this process can still report.
void RasCloseLibrary(void* module);
} // namespace platform
