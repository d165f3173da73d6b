/*
 * Connects the service's plain C callback with the program's editor object: Install registers Edit
 * with the object as context, and Edit turns the context back into the object. The object is not
 * owned here and has to live until another editor or null is installed.
 */
#include "rasdial/RasEntryEditor.h"

#include "platform/ras/RasApi.h"
#include "platform/ras/client/RasLibrary.h"

namespace
{
// The context must be the very CRasEntryEditor pointer passed to install.
int Edit(void* context, const char* entry, void* owner)
{
    return static_cast<CRasEntryEditor*>(context)->EditEntry(entry,
                                                             static_cast<platform::Window*>(owner))
               ? 1
               : 0;
}
} // namespace

CRasEntryEditor::~CRasEntryEditor() = default;

bool CRasEntryEditor::Install(CRasEntryEditor* editor)
{
    // the library stays loaded: the service keeps the editor for the process
    static void* module = platform::RasOpenLibrary(platform::RasLibraryKind::Dialog);
    auto* install = module ? reinterpret_cast<DvRasSetEntryEditorFn>(platform::RasFindFunction(
                                 platform::RasLibraryKind::Dialog, module, "dvras_SetEntryEditor"))
                           : nullptr;
    if (!install)
        return false;
    install(editor ? &Edit : nullptr, editor);
    return true;
}
