/*
 * Reads and changes the dial-up entries of the default phonebook by passing each call on to a
 * service function that was loaded by name. Each method first runs InitCheck on the slot it needs,
 * so the first call may initialise the object, and gives RASR_RAS_NOT_AVAILABLE when the function
 * is not there. The service's own result goes into m_dwLastRasError, where a later call overwrites
 * it, while the caller gets a RASR code through OnError, which a derived class may change. The
 * readers of user name and password hand out the service's number itself instead of RASR_FAILED.
 */
#include "rasdial/UT_RAS.h"

#include "rasdial/RasSlot.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kErrorBufferTooSmall = DVRAS_ERROR_BUFFER_TOO_SMALL;

// Builds a record with no user name or password, only its size and the entry name. A null entry
// becomes an empty name, and snprintf cuts an overlong one to the field and still ends it with a
// zero.
void PrepareDialParams(DvRasDialParams& record, const char* entry)
{
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_DIAL_PARAMS;
    std::snprintf(record.entryName, sizeof record.entryName, "%s", entry ? entry : "");
}
} // namespace

int CUT_RAS::GetEntryProperties(const char* entry, DvRasEntry* record, uint32_t* size)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryProperties)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasGetEntryProperties(entry, record, size);
    // Kept apart from other failures so that the caller can allocate a larger block, whose needed
    // length the service reports through size, and call again.
    if (m_dwLastRasError == kErrorBufferTooSmall)
        return OnError(RASR_BUFFER_TOO_SMALL);
    if (m_dwLastRasError != 0)
        return OnError(RASR_FAILED);
    return RASR_SUCCESS;
}

int CUT_RAS::SetEntryProperties(const char* entry, DvRasEntry* record, uint32_t size)
{
    if (!InitCheck(RAS_SLOT(m_pRasSetEntryProperties)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasSetEntryProperties(entry, record, size);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

int CUT_RAS::GetDialEntryParams(const char* entry, DvRasDialParams* record, int* hasPassword)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryDialParams)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    if (!record)
        return OnError(RASR_NULL_ARGUMENT);
    // Only the name is filled in here; the record's size and remaining fields reach the service as
    // the caller set them.
    std::snprintf(record->entryName, sizeof record->entryName, "%s", entry ? entry : "");
    int saved = 0;
    m_dwLastRasError = m_pRasGetEntryDialParams(record, &saved);
    if (m_dwLastRasError != 0)
        return OnError(RASR_FAILED);
    if (hasPassword)
        *hasPassword = saved;
    return RASR_SUCCESS;
}

int CUT_RAS::SetDialEntryParams(const char* entry, DvRasDialParams* record, int removePassword)
{
    if (!InitCheck(RAS_SLOT(m_pRasSetEntryDialParams)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    if (!record)
        return OnError(RASR_NULL_ARGUMENT);
    std::snprintf(record->entryName, sizeof record->entryName, "%s", entry ? entry : "");
    m_dwLastRasError = m_pRasSetEntryDialParams(record, removePassword);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

int CUT_RAS::ClearEntryPassword(const char* entry)
{
    if (!InitCheck(RAS_SLOT(m_pRasSetEntryDialParams)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    DvRasDialParams record;
    PrepareDialParams(record, entry);
    m_dwLastRasError = m_pRasSetEntryDialParams(&record, 1);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

// Asks for the entry's properties without a buffer. An existing entry answers with success or with
// the too-small error, so both give 0; another error gives 1 and skips OnError. When the function
// is not available the result is 92 unless OnError changes it, so nonzero alone does not mean that
// the entry is missing.
int CUT_RAS::DoesEntryExist(const char* entry)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryProperties)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    uint32_t size = 0;
    m_dwLastRasError = m_pRasGetEntryProperties(entry, nullptr, &size);
    return m_dwLastRasError == 0 || m_dwLastRasError == kErrorBufferTooSmall ? 0 : 1;
}

int CUT_RAS::ValidateEntryName(const char* name)
{
    if (!InitCheck(RAS_SLOT(m_pRasValidateEntryName)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasValidateEntryName(name);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

int CUT_RAS::DeleteEntry(const char* entry)
{
    if (!InitCheck(RAS_SLOT(m_pRasDeleteEntry)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasDeleteEntry(entry);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

int CUT_RAS::RenameEntry(const char* oldName, const char* newName)
{
    if (!InitCheck(RAS_SLOT(m_pRasRenameEntry)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasRenameEntry(oldName, newName);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}

int CUT_RAS::GetEntryPhoneNumber(const char* entry, char* local, long localLen, char* area,
                                 long areaLen)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryProperties)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    uint32_t size = 0;
    m_pRasGetEntryProperties(entry, nullptr, &size);
    DvRasEntry record;
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    size = sizeof record;
    m_dwLastRasError = m_pRasGetEntryProperties(entry, &record, &size);
    if (m_dwLastRasError != 0)
        return OnError(RASR_FAILED);
    // The strict comparison leaves room for the terminating zero: eight digits need a localLen of
    // at least 9. A null or too short buffer stays untouched and the result is still RASR_SUCCESS.
    if (local && static_cast<long>(std::strlen(record.localNumber)) < localLen)
        std::strcpy(local, record.localNumber);
    if (area && static_cast<long>(std::strlen(record.areaCode)) < areaLen)
        std::strcpy(area, record.areaCode);
    return RASR_SUCCESS;
}

int CUT_RAS::GetEntryUserName(const char* entry, char* out, long len)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryDialParams)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    DvRasDialParams record;
    PrepareDialParams(record, entry);
    m_dwLastRasError = m_pRasGetEntryDialParams(&record, nullptr);
    // The service can fill in the password along with the user name. It is cleared ahead of the
    // checks so that no return below can skip it.
    std::memset(record.password, 0, sizeof record.password);
    if (m_dwLastRasError != 0)
        return OnError(static_cast<int>(m_dwLastRasError));
    if (!out)
        return OnError(RASR_NULL_ARGUMENT);
    if (static_cast<long>(std::strlen(record.userName)) > len)
        return OnError(RASR_BUFFER_TOO_SMALL);
    std::strcpy(out, record.userName);
    return RASR_SUCCESS;
}

int CUT_RAS::GetEntryPassword(const char* entry, char* out, long len, bool& saved)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetEntryDialParams)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    DvRasDialParams record;
    PrepareDialParams(record, entry);
    int hasPassword = 0;
    m_dwLastRasError = m_pRasGetEntryDialParams(&record, &hasPassword);
    // Collected in rc instead of returned at once, so that each outcome passes the memset at the
    // end. The caller's saved is written only on the successful path.
    int rc = RASR_SUCCESS;
    if (m_dwLastRasError != 0)
        rc = OnError(static_cast<int>(m_dwLastRasError));
    else if (!out)
        rc = OnError(RASR_NULL_ARGUMENT);
    else if (static_cast<long>(std::strlen(record.password)) > len)
        rc = OnError(RASR_BUFFER_TOO_SMALL);
    else
    {
        std::strcpy(out, record.password);
        saved = hasPassword == 1;
    }
    std::memset(record.password, 0, sizeof record.password);
    return rc;
}

int CUT_RAS::EditPhonebookEntryDlg(platform::Window* owner, const char* entry)
{
    if (!InitCheck(RAS_SLOT(m_pRasEditPhonebookEntry)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    m_dwLastRasError = m_pRasEditPhonebookEntry(owner, entry);
    return m_dwLastRasError != 0 ? OnError(RASR_FAILED) : RASR_SUCCESS;
}
