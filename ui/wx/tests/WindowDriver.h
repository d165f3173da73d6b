#pragma once
// Playing the user in the program's windows: clicks, typing and picks by
// control number, the next modal dialog of a kind answered once it shows,
// and a stand-in for xdg-open that notes what the program opened.
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/DialogLayout.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace ui_wx_test
{
template <class T> T* Get(wxWindow* root, int id)
{
    T* control = platform::FindControl<T>(root, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// A button pressed, or a check box switched, as the user does it.
void Click(wxWindow* root, int id);
// An edit's whole text replaced (Windows-1252).
void Type(wxWindow* root, int id, const std::string& text);
// A row of a drop-down list picked.
void Pick(wxWindow* root, int id, int row);
std::string TextOf(wxWindow* root, int id);

// Runs the action on each modal dialog of type T once it shows, while the
// object lives; other dialogs show as they are.
template <class T> class WhenShown : public wxModalDialogHook
{
  public:
    explicit WhenShown(std::function<void(T&)> action) : m_action(std::move(action)) { Register(); }
    ~WhenShown() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (T* shown = dynamic_cast<T*>(dialog))
        {
            ++count;
            shown->CallAfter([this, shown] { m_action(*shown); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    int count = 0;

  private:
    std::function<void(T&)> m_action;
};

// An installation folder in the test's root with the shipped files named
// (a folder's files too: "help"), the machine's PATH pointing at it and the
// string table read from it. Answers the folder.
std::string MakeProgramFolder(std::initializer_list<const char*> files);

// xdg-open replaced, for the object's life, by a script that notes its
// arguments in a file of the test's root.
class OpenedFiles
{
  public:
    OpenedFiles();
    // The arguments of the last start, each followed by "|"; empty when
    // nothing was opened within a few seconds.
    std::string Wait() const;
    // Forgets what was opened so far.
    void Clear() const;

  private:
    std::string m_log;
    std::unique_ptr<platform::test::ScopedEnv> m_path;
};
} // namespace ui_wx_test
