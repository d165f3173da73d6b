#include "platform/wx/InputBesideModal.h"

#include <wx/toplevel.h>

#include <dlfcn.h>

namespace platform
{
void TakeInputBesideModal(wxTopLevelWindow& window)
{
    // GTK's, looked up in the process, as the programs build without its headers
    using NewGroup = void* (*)();
    using AddWindow = void (*)(void*, void*);
    using Unref = void (*)(void*);
    auto newGroup = reinterpret_cast<NewGroup>(::dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    auto addWindow =
        reinterpret_cast<AddWindow>(::dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    auto unref = reinterpret_cast<Unref>(::dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!newGroup || !addWindow || !unref || !window.GetHandle())
        return;
    void* group = newGroup();
    if (!group)
        return;
    addWindow(group, window.GetHandle());
    unref(group); // the window keeps it
}
} // namespace platform
