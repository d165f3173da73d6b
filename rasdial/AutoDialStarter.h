#pragma once
#include "platform/ras/RasApi.h"
#include "rasdial/RavikExport.h"

#include <cstdint>

// The named mutex the main program holds while a connection it made stands.
constexpr const char* kConnectionMutexName = "ZERAZAVIDAZUDEDE";
// The main program, installed in the installation folder as its
// platform::InstalledFileName.
constexpr const char* kMainProgramName = "Dalvano.exe";
// Results handed back to the system.
constexpr uint32_t kAutoDialCancelled = 1223;
constexpr uint32_t kAutoDialUserDisconnected = 631;

// Starts the main program from the installation folder and waits until it
// holds the connection mutex.
class RAVIK_EXPORT CAutoDialStarter
{
  public:
    CAutoDialStarter() = default;
    virtual ~CAutoDialStarter() = default;

    // Returns 1; *result is 0 when the main program holds the mutex, else 1223.
    int StartAndWait(const char* phonebook, const char* entry, DvRasAutoDialParams* params,
                     uint32_t* result);

  private:
    int m_nSecond = 0; // the second number of the start argument
};
