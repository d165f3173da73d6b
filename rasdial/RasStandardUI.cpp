/*
 * Shows the entry dialog of a library loaded at run time, or that of CUT_RAS when InitRasUI found
 * no library or function. InitRasUI has to run first, since it fetches the function pointer.
 * Around the dialog the product's entry is written twice, without its custom-dial library and with
 * it again, and a counter marks the time in between.
 */
#include "rasdial/RasStandardUI.h"

#include "platform/ras/client/RasLibrary.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A count, so that an inner dialog's end does not clear the mark of the outer one; per thread, so
// that a dialog elsewhere does not block this thread's.
thread_local int t_entryDialogDepth = 0;

bool ReadEntry(CUT_RAS& ras, const char* entry, DvRasEntry& record, uint32_t& size)
{
    size = 0;
    ras.GetEntryProperties(entry, nullptr, &size);
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    size = sizeof record;
    return ras.GetEntryProperties(entry, &record, &size) == 0;
}
} // namespace

bool RavikEntryDialogOpen()
{
    return t_entryDialogDepth > 0;
}

CRasStandardUI::CRasStandardUI() = default;

CRasStandardUI::~CRasStandardUI()
{
    platform::RasCloseLibrary(m_hRasDlg);
}

// May be called again: what was found is kept. Once m_bUseRasDlg is 0 it stays so for this object.
void CRasStandardUI::InitRasUI()
{
    if (!m_hRasDlg)
        m_hRasDlg = platform::RasOpenLibrary(platform::RasLibraryKind::Dialog);
    if (m_hRasDlg && !m_pfnRasEntryDlg)
        m_pfnRasEntryDlg = reinterpret_cast<DvRasEntryDlgFn>(platform::RasFindFunction(
            platform::RasLibraryKind::Dialog, m_hRasDlg, "dvras_EntryDlg"));
    if (!m_hRasDlg || !m_pfnRasEntryDlg)
        m_bUseRasDlg = 0;
}

bool CRasStandardUI::ShowPhonebookDlg(platform::Window* parent, char* entry)
{
    if (m_bUseRasDlg)
        EditPhonebookEntryDlgNT(parent, entry);
    else
    {
        CUT_RAS ras;
        ras.EditPhonebookEntryDlg(parent, entry);
    }
    return true;
}

int CRasStandardUI::EditPhonebookEntryDlgNT(platform::Window* owner, const char* entry)
{
    if (!m_bUseRasDlg || !m_pfnRasEntryDlg)
        return RASR_RAS_NOT_AVAILABLE;
    CUT_RAS ras;
    bool takenOut = false;
    std::string customDial;
    if (TakesCustomDialLibrary(entry))
    {
        DvRasEntry record;
        uint32_t size = 0;
        if (ReadEntry(ras, entry, record, size))
        {
            takenOut = true;
            // Copied before the field is emptied, as the restore below needs it.
            customDial = record.customDialDll;
            record.customDialDll[0] = '\0';
            ras.SetEntryProperties(entry, &record, size);
        }
    }

    DvRasEntryDlgInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = DVRAS_SIZE_ENTRY_DLG;
    info.flags = DVRAS_ENTRYDLG_NO_RENAME;
    ++t_entryDialogDepth;
    const int confirmed = m_pfnRasEntryDlg(entry, &info, owner);
    --t_entryDialogDepth;

    if (takenOut)
    {
        DvRasEntry record;
        uint32_t size = 0;
        // Read afresh: writing back the record from before the dialog would undo what the user has
        // just changed.
        if (ReadEntry(ras, entry, record, size))
        {
            std::snprintf(record.customDialDll, sizeof record.customDialDll, "%s",
                          customDial.c_str());
            ras.SetEntryProperties(entry, &record, size);
        }
    }
    return confirmed ? 1 : 0;
}
