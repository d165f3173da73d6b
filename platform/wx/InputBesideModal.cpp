#include "platform/wx/InputBesideModal.h"

#include <wx/toplevel.h>

#include <dlfcn.h>

namespace platform
{
namespace
{
// The toolkit's own calls for window groups, found in the toolkit already
// loaded; the toolkit's wrapper has none.
using GroupNew = void* (*)();
using GroupAdd = void (*)(void* group, void* window);
using Unref = void (*)(void* object);

template <class F> F Lookup(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}
} // namespace

void TakeInputBesideModal(wxTopLevelWindow* window)
{
    if (!window)
        return;
    window->SetExtraStyle(window->GetExtraStyle() | wxWS_EX_TRANSIENT);
    static const GroupNew groupNew = Lookup<GroupNew>("gtk_window_group_new");
    static const GroupAdd groupAdd = Lookup<GroupAdd>("gtk_window_group_add_window");
    static const Unref unref = Lookup<Unref>("g_object_unref");
    void* widget = window->GetHandle();
    if (!groupNew || !groupAdd || !unref || !widget)
        return;
    void* group = groupNew();
    groupAdd(group, widget);
    unref(group); // the window keeps it
}
} // namespace platform
