/*
 * Plays the user on the program's windows by changing a control and then sending the event that a
 * real action would have caused. A control that is not found is reported as a test failure and the
 * action is skipped, so the test goes on without a crash. The other half prepares surroundings: a
 * program folder filled from the shipped data, and a script placed first in PATH that records what
 * would have been opened.
 */
#include "ui/wx/tests/WindowDriver.h"

#include "config/tests/RegistryTestValues.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ui_wx_test
{
namespace
{
// The event is handled before this returns, and as a command event it climbs to the parent windows
// if the control does not take it.
void Emit(wxWindow* control, wxEventType type, int value = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
}
} // namespace

void Click(wxWindow* root, int id)
{
    wxWindow* control = Get<wxWindow>(root, id);
    if (!control)
        return;
    EXPECT_TRUE(control->IsEnabled()) << "control " << id << " is disabled";
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
    {
        // SetValue changes the box without sending an event, so the handlers learn of the switch
        // only through the event sent after it.
        box->SetValue(!box->GetValue());
        Emit(box, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0);
    }
    else
        Emit(control, wxEVT_BUTTON);
}

void Type(wxWindow* root, int id, const std::string& text)
{
    // No event is sent here by hand, because SetValue on a text control already reports the change
    // itself.
    if (auto* edit = Get<wxTextCtrl>(root, id))
        edit->SetValue(platform::ToWx(text));
}

void Pick(wxWindow* root, int id, int row)
{
    if (auto* list = Get<wxChoice>(root, id))
    {
        list->SetSelection(row);
        Emit(list, wxEVT_CHOICE, row);
    }
}

std::string TextOf(wxWindow* root, int id)
{
    wxWindow* control = Get<wxWindow>(root, id);
    // An edit's content is its value, not its label; other controls answer with their label.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control))
        return platform::FromWx(edit->GetValue());
    return control ? platform::FromWx(control->GetLabel()) : std::string();
}

std::string MakeProgramFolder(std::initializer_list<const char*> files)
{
    const std::string folder = platform::JoinPath(platform::RootDir(), "install");
    platform::MakeDirectories(folder);
    for (const char* name : files)
    {
        const std::string from = platform::JoinPath(DALVANO_DATA_DIR, name);
        // A name that does not exist is no folder either, so it reaches the copy and fails there
        // with its name.
        if (!platform::IsDirectory(from))
        {
            EXPECT_TRUE(platform::CopyFile(from, platform::JoinPath(folder, name))) << name;
            continue;
        }
        const std::string to = platform::JoinPath(folder, name);
        platform::MakeDirectories(to);
        std::vector<platform::FolderEntry> entries;
        EXPECT_TRUE(platform::ListFolder(from, entries)) << name;
        for (const platform::FolderEntry& entry : entries)
        {
            // Only one level is copied; folders inside the named folder are left out.
            if (!entry.isFolder)
            {
                EXPECT_TRUE(platform::CopyFile(platform::JoinPath(from, entry.name),
                                               platform::JoinPath(to, entry.name)));
            }
        }
    }
    platform::SetProgramStringFile(platform::JoinPath(folder, "Dalvano.strings"));
    config_test::WriteMachineValue("PATH", folder);
    return folder;
}

OpenedFiles::OpenedFiles()
{
    const std::string root = std::getenv("DALVANO_ROOT");
    const std::string bin = root + "/bin";
    m_log = root + "/opened";
    EXPECT_TRUE(platform::MakeDirectories(bin));
    // The script writes to a side file and then renames it, so Wait can't read a half-written
    // list. printf repeats its format for each argument: "a" and "b" give "a|b|".
    EXPECT_TRUE(platform::AtomicReplace(bin + "/xdg-open",
                                        "#!/bin/sh\nprintf '%s|' \"$@\" > '" + m_log +
                                            ".part' && mv '" + m_log + ".part' '" + m_log + "'\n",
                                        0755));
    m_path = std::make_unique<platform::test::ScopedEnv>("PATH", bin + ":" + std::getenv("PATH"));
}

std::string OpenedFiles::Wait() const
{
    std::string opened;
    // Tries up to 400 times, 5 ms apart, so about two seconds pass before it gives up with an
    // empty text.
    for (int i = 0; i < 400 && !platform::ReadWholeFile(m_log, opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return opened;
}

void OpenedFiles::Clear() const
{
    // Without this, the next Wait would return at once with the arguments of an earlier start.
    platform::RemoveFile(m_log);
}
} // namespace ui_wx_test
