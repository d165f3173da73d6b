#pragma once
#include "rasdial/RavikExport.h"

namespace platform
{
class Window;
}

// The program's own editor of phonebook entries, which the dial-up service
// shows wherever the system's entry dialog would open (CRasStandardUI, the
// phonebook dialogs of CUT_RAS). The window layer implements it.
class RAVIK_EXPORT CRasEntryEditor
{
  public:
    virtual ~CRasEntryEditor();
    // Lets the user edit the entry (null: a new one); true when confirmed.
    virtual bool EditEntry(const char* entry, platform::Window* owner) = 0;

    // Makes the editor the one of this process (null: none, and the
    // dialogs end as cancelled); false without the service.
    static bool Install(CRasEntryEditor* editor);
};
