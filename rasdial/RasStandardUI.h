#pragma once
#include "platform/ras/RasApi.h"
#include "rasdial/RavikExport.h"

namespace platform
{
class Window;
}

// Shows the system's dialog for editing a phonebook entry. While it is open
// the product's entry does not name this library as its custom-dial
// library, or the system would hand the editing back to us.
class RAVIK_EXPORT CRasStandardUI
{
  public:
    CRasStandardUI();
    virtual ~CRasStandardUI();
    CRasStandardUI(const CRasStandardUI&) = delete;
    CRasStandardUI& operator=(const CRasStandardUI&) = delete;

    void InitRasUI();
    // parent may be NULL; true whatever the user chose.
    bool ShowPhonebookDlg(platform::Window* parent, char* entry);
    // 1 confirmed, 0 not, 92 without the dialog library.
    int EditPhonebookEntryDlgNT(platform::Window* owner, const char* entry);

  protected:
    unsigned char m_bUseRasDlg = 1;
    void* m_hRasDlg = nullptr;
    DvRasEntryDlgFn m_pfnRasEntryDlg = nullptr;
};

// True while this thread shows an entry dialog through the class: the
// system may then call our own custom entry dialog again, which must not
// open another one.
bool RavikEntryDialogOpen();
