#include "platform/wx/InputBesideModal.h"

#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <vector>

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

// Out of every modal dialog's hold, a window would take its clicks even
// while a question of its own logic is open, and could close under it: for
// that question it is disabled.
class OwnQuestions : public wxModalDialogHook
{
  public:
    static OwnQuestions& Instance()
    {
        static OwnQuestions hook;
        return hook;
    }
    void Add(wxTopLevelWindow* window)
    {
        m_windows.push_back(window);
        window->Bind(wxEVT_DESTROY,
                     [this, window](wxWindowDestroyEvent& event)
                     {
                         event.Skip();
                         if (event.GetEventObject() == window)
                             Forget(window);
                     });
    }

  protected:
    int Enter(wxDialog* dialog) override
    {
        for (wxTopLevelWindow* window : m_windows)
            if (window != dialog && window->IsEnabled() && WxDialogView::IsHandling(window))
            {
                window->Disable();
                m_disabled[dialog].push_back(window);
            }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        auto found = m_disabled.find(dialog);
        if (found == m_disabled.end())
            return;
        for (wxTopLevelWindow* window : found->second)
            window->Enable();
        m_disabled.erase(found);
    }

  private:
    OwnQuestions() { Register(); }
    void Forget(wxTopLevelWindow* window)
    {
        std::erase(m_windows, window);
        for (auto& [dialog, windows] : m_disabled)
            std::erase(windows, window);
    }

    std::vector<wxTopLevelWindow*> m_windows;
    std::map<wxDialog*, std::vector<wxTopLevelWindow*>> m_disabled;
};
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
    OwnQuestions::Instance().Add(window);
}
} // namespace platform
