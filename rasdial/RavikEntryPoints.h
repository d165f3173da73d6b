/*
 * Declares the functions with C linkage, so that they can be found by their plain names; CRasEntry
 * writes "AutoDialFunc" into the entries it makes.
 */
#pragma once
#include "platform/ras/RasApi.h"
#include "rasdial/RavikExport.h"

#include <wchar.h>

// The entry points the dial-up service calls in the library that the
// product's entry names (AutoDial and custom-dial).
extern "C" {
RAVIK_EXPORT int AutoDialFuncA(const char* phonebook, const char* entry,
                               DvRasAutoDialParams* params, uint32_t* result);
// Narrows both names and then does the same as AutoDialFuncA.
RAVIK_EXPORT int AutoDialFuncW(const wchar_t* phonebook, const wchar_t* entry,
                               DvRasAutoDialParams* params, uint32_t* result);
// Returns 1 in every case; the outcome is in result, which may be null.
RAVIK_EXPORT int AutoDialFunc(const char* phonebook, const char* entry, DvRasAutoDialParams* params,
                              uint32_t* result);
// 1 when a line stands afterwards, otherwise 0.
RAVIK_EXPORT int RasCustomDialDlg(void* instance, uint32_t flags, const char* phonebook,
                                  const char* entry, const char* phoneNumber,
                                  DvRasDialDlgInfo* info, void* reserved);
// 0 when called from within our own dialog, otherwise 1 whatever the user chose.
RAVIK_EXPORT int RasCustomEntryDlg(const char* phonebook, const char* entry,
                                   DvRasEntryDlgInfo* info, uint32_t flags);
RAVIK_EXPORT uint32_t RasCustomHangUp(DvRasConn conn);
}
