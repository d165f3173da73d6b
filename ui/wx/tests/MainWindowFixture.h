/*
 * Prepares an install folder, registry values and the simulated line, and brings up the program's
 * main window on them. SetUp does not create the window: a test first changes the values it needs
 * and then calls Open, which builds the dialog logic and its view. After that the test presses
 * buttons through Click and looks at the logic, the view and the prompter directly.
 */
#pragma once
#include "config/Registry.h"
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/tests/FirstStartLists.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"

#include <wx/button.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ui_wx_test
{
using platform::test::RunUntil;

// Any root other than LocalMachine is written below the user key. The ASSERT leaves only this
// helper, so a caller goes on after a failed write.
inline void WriteValue(platform::RegRoot root, const char* name, const std::string& text)
{
    const char* path = root == platform::RegRoot::LocalMachine ? CRegistry::kMachineKeyPath
                                                               : CRegistry::kUserKeyPath;
    ASSERT_EQ(platform::Registry::WriteText(root, path, name, text), platform::RegResult::Success);
}

// The main window on the shipped tariff data and the simulated line.
class MainWindowTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_folder = platform::JoinPath(platform::RootDir(), "install");
        platform::MakeDirectories(m_folder);
        for (const char* name : {"Dalvano.strings", "tarif.dat", "Feiertags.dat"})
            ASSERT_TRUE(platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                                           platform::JoinPath(m_folder, name)));
        platform::SetProgramStringFile(platform::JoinPath(m_folder, "Dalvano.strings"));
        WriteValue(platform::RegRoot::LocalMachine, "PATH", m_folder);
        WriteValue(platform::RegRoot::CurrentUser, "DefaultDFUDeviceName", "Standardmodem");
        settings_test::StoreFirstStartLists();
        WriteValue(platform::RegRoot::CurrentUser, "MaxDialAttempts", "1");
        // The port is already listening here, because the member was constructed before SetUp
        // runs.
        config_test::PointServersAtThisMachine(m_reachable.Port());
        ASSERT_EQ(0u, platform::RasControl::SetTiming(1, 0));
    }
    void TearDown() override
    {
        // There is no dialog if the test never called Open. The view is deleted before the dialog
        // logic because it was built on a reference to it.
        if (m_dlg)
            m_dlg->DestroyWindow();
        delete m_view;
        m_dlg.reset();
        WindowTest::TearDown();
    }

    // Call it after the test's own registry values are written. A failed ASSERT leaves only Open,
    // so the test itself continues, possibly without a view.
    void Open()
    {
        m_dlg = std::make_unique<CDalvano2xDlg>(m_app);
        ASSERT_EQ(1, m_dlg->CheckSingleInstance());
        // Starts without the splash, which would hold up each test for about two seconds.
        m_dlg->SetAfterDll(true);
        m_view = new ui::CDalvano2xDlgView(*m_dlg, nullptr);
        m_dlg->SetView(m_view);
        ASSERT_TRUE(m_view->InitAndShow());
    }

    // Hands the event straight to the button's handler, so the call returns when the command has
    // run. Such an event would also reach a greyed button, hence the check for IsEnabled first.
    void Click(int id)
    {
        auto* button = platform::FindControl<wxButton>(m_view, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->IsEnabled()) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    std::string m_folder;
    // the reachability probe finds a listening port on this machine
    platform::test::LoopbackPort m_reachable{true};
    // Tests queue their answers with Script before the click and read afterwards from Questions
    // what was asked.
    platform::ScriptedPrompter m_prompter;
    CDalvanoApp m_app;
    std::unique_ptr<CDalvano2xDlg> m_dlg;
    ui::CDalvano2xDlgView* m_view = nullptr;
};
} // namespace ui_wx_test
