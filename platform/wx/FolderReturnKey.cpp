#include "platform/wx/FolderReturnKey.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>

#include <dlfcn.h>

namespace platform
{
namespace
{
// GTK and GLib, looked up in the process, as the programs build without
// their headers.
template <class F> F Find(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

constexpr unsigned kKeyReturn = 0xff0d;  // GDK_KEY_Return
constexpr unsigned kKeyKpEnter = 0xff8d; // GDK_KEY_KP_Enter
constexpr int kResponseAccept = -3;      // GTK_RESPONSE_ACCEPT

// The text of the entry that holds the keyboard in the dialog, if one does.
wxString FocusedEntryText(void* window)
{
    auto getFocus = Find<void* (*)(void*)>("gtk_window_get_focus");
    auto entryType = Find<unsigned long (*)()>("gtk_entry_get_type");
    auto isA = Find<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    auto getText = Find<const char* (*)(void*)>("gtk_entry_get_text");
    if (!getFocus || !entryType || !isA || !getText)
        return {};
    void* focus = getFocus(window);
    if (!focus || !isA(focus, entryType()))
        return {};
    const char* text = getText(focus);
    return text ? wxString::FromUTF8(text) : wxString();
}

} // namespace

FolderReturnKey::FolderReturnKey(wxDirDialog& dialog) : m_widget(dialog.GetHandle())
{
    using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    auto connect = Find<Connect>("g_signal_connect_data");
    if (m_widget && connect)
        // before the dialog's own handling of the key
        m_handler = connect(m_widget, "key-press-event", reinterpret_cast<void*>(&OnKeyPress), this,
                            nullptr, 0);
}

FolderReturnKey::~FolderReturnKey()
{
    auto disconnect = Find<void (*)(void*, unsigned long)>("g_signal_handler_disconnect");
    if (m_handler && disconnect)
        disconnect(m_widget, m_handler);
}

int FolderReturnKey::OnKeyPress(void* /*widget*/, void* event, void* self)
{
    auto keyval = Find<int (*)(const void*, unsigned*)>("gdk_event_get_keyval");
    unsigned key = 0;
    if (!keyval || !keyval(event, &key) || (key != kKeyReturn && key != kKeyKpEnter))
        return 0;
    return static_cast<FolderReturnKey*>(self)->TakeTyped() ? 1 : 0;
}

bool FolderReturnKey::TakeTyped()
{
    const wxString text = FocusedEntryText(m_widget);
    if (text.empty())
        return false;
    wxFileName folder = wxFileName::DirName(text);
    // a name without a path is the dialog's search
    if (!folder.IsAbsolute())
        return false;
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    if (!folder.DirExists())
        return false;
    auto respond = Find<void (*)(void*, int)>("gtk_dialog_response");
    if (!respond)
        return false;
    wxString path = folder.GetPath();
    m_typed = path.empty() ? wxString("/") : path;
    respond(m_widget, kResponseAccept);
    return true;
}
} // namespace platform
