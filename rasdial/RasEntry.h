#pragma once
#include "rasdial/RavikExport.h"
#include "rasdial/UT_RAS.h"

// This library by its Windows name; the entries name its installed file
// (platform::InstalledFileName) in the folder the caller gives.
constexpr const char* kRavikLibraryName = "Ravik.dll";
// The product's own phonebook entry.
constexpr const char* kProductEntryName = "Dalvano2000";

// Only the product's entry, spelt exactly so, names this library as its
// custom-dial library, and only on the systems (major version 5) that hand
// a dial to one.
bool TakesCustomDialLibrary(const char* entry);

// Creates and rewrites phonebook entries that name this library as their
// AutoDial (and, for the product's entry, custom-dial) library, stores their
// logins and sets the default internet connection. Works through the CUT_RAS
// the caller passes.
class RAVIK_EXPORT CRasEntry
{
  public:
    CRasEntry() = default;
    // Out of line, so the type information lives in this library alone.
    virtual ~CRasEntry();

    int AddEntry(char* entry, CUT_RAS* ras, char* phone, char* deviceType, char* deviceName,
                 char* dllFolder, char* user, char* password, bool savePassword);
    // -1 when the entry does not exist.
    int EditEntry(char* entry, CUT_RAS* ras, char* phone, char* deviceType, char* deviceName,
                  char* dllFolder, char* user, char* password, bool keepDevice, bool savePassword,
                  bool noCustomDial);
    bool DoesEntryExist(CUT_RAS* ras, char* entry);
    int UpdateDialEntryProperties(char* entry, CUT_RAS* ras, char* user, char* password,
                                  bool savePassword);
    // user and password hold at least 51 bytes each.
    int GetSimpleDialEntryProperties(char* entry, CUT_RAS* ras, char* user, char* password,
                                     bool& saved);
    // 0 when written, 1 when the value could not be written.
    int SetDefaultConnection(char* entry);
    // out holds at least 100 bytes.
    int GetDefaultConnection(char* out);
};
