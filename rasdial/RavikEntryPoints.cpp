/*
 * Turns the service's C calls into work for objects that live for one call: CAutoDialStarter
 * dials, CRasStandardUI edits, CUT_RAS hangs up. AutoDialFuncA returns the starter's own answer,
 * whereas AutoDialFunc and RasCustomDialDlg ignore it and look afterwards whether a line stands.
 */
#include "rasdial/RavikEntryPoints.h"

#include "rasdial/AutoDialStarter.h"
#include "rasdial/RasEntry.h"
#include "rasdial/RasStandardUI.h"
#include "rasdial/UT_RAS.h"

#include <string>

namespace
{
// Whether any line stands, without touching it.
bool AnyConnection()
{
    CUT_RAS ras;
    // Keeps the destructor of this short-lived object from hanging up.
    ras.SetHangUpOnDestroy(false);
    if (ras.InitRAS() != 0)
        return false;
    ras.EnumConnections();
    const uint32_t count = ras.GetConnectionCount();
    // 0xFFFFFFFF is the answer of an object that is not initialised, not a count.
    return count != 0 && count != 0xFFFFFFFFu;
}

// Characters below 0x100 keep their value as one byte, others become "?": 0xFC stays 0xFC, 0x20AC
// turns into "?".
std::string Narrow(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text)
        out += *text < 0x100 ? static_cast<char>(*text) : '?';
    return out;
}
} // namespace

extern "C" {
int AutoDialFuncA(const char* phonebook, const char* entry, DvRasAutoDialParams* params,
                  uint32_t* result)
{
    CAutoDialStarter starter;
    return starter.StartAndWait(phonebook, entry, params, result);
}

int AutoDialFuncW(const wchar_t* phonebook, const wchar_t* entry, DvRasAutoDialParams* params,
                  uint32_t* result)
{
    const std::string book = Narrow(phonebook);
    const std::string name = Narrow(entry);
    // Narrow makes an empty text of null, so null is passed on separately to keep the two apart.
    return AutoDialFuncA(phonebook ? book.c_str() : nullptr, entry ? name.c_str() : nullptr, params,
                         result);
}

int AutoDialFunc(const char* phonebook, const char* entry, DvRasAutoDialParams* params,
                 uint32_t* result)
{
    uint32_t started = 0;
    CAutoDialStarter starter;
    starter.StartAndWait(phonebook, entry, params, &started);
    // Counts lines of other entries too, so a connection that already stood also gives 0 in
    // *result.
    const bool connected = AnyConnection();
    if (result)
        *result = connected ? 0 : kAutoDialUserDisconnected;
    return 1;
}

int RasCustomDialDlg(void*, uint32_t, const char* phonebook, const char* entry, const char*,
                     DvRasDialDlgInfo*, void*)
{
    uint32_t started = 0;
    CAutoDialStarter starter;
    starter.StartAndWait(phonebook, entry, nullptr, &started);
    return AnyConnection() ? 1 : 0;
}

int RasCustomEntryDlg(const char*, const char*, DvRasEntryDlgInfo*, uint32_t)
{
    // Called back from our own dialog: the library could not be taken out
    // of the entry, and another dialog would call us again without end.
    if (RavikEntryDialogOpen())
        return 0;
    CRasStandardUI ui;
    ui.InitRasUI();
    // A writable array, because ShowPhonebookDlg takes a char pointer.
    char entry[] = "Dalvano2000";
    ui.ShowPhonebookDlg(nullptr, entry);
    return 1;
}

uint32_t RasCustomHangUp(DvRasConn conn)
{
    CUT_RAS ras;
    // Waits until the line is down, which can take 10 seconds of polling. A failure is a code of
    // HangUp, not the service's own error.
    const int rc = ras.HangUp(conn);
    return rc == 0 ? 0 : static_cast<uint32_t>(rc);
}
}
