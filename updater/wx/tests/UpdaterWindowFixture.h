#pragma once
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/tests/server/UpdateServer.h"
#include "updater/wx/UpdaterWxWindows.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace updater_wx_test
{
using namespace platform::test;

// The dialogs modal now, also those the toolkit leaves out of its windows'
// list (the file question is the desktop's own).
class ModalDialogs : public wxModalDialogHook
{
  public:
    ModalDialogs() { Register(); }
    ~ModalDialogs() override { Unregister(); }
    const std::vector<wxDialog*>& Open() const { return m_open; }

  protected:
    int Enter(wxDialog* dialog) override
    {
        m_open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { std::erase(m_open, dialog); }

  private:
    std::vector<wxDialog*> m_open;
};

// The updater's windows against the loopback update server, in this
// process: the run's dialogs come up modally, and what the user does in them
// comes from scripts that run on the loop once a dialog is on the screen.
class UpdaterWindowTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!peers::NginxPeer::Installed())
            GTEST_SKIP() << "nginx is not installed";
        std::string error;
        ASSERT_TRUE(m_server.Start(Root(), error)) << error;
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                "Software\\KORVX\\Dalvano2.0", "PATH",
                                                Installation()),
                  platform::RegResult::Success);
        platform::SetPrompter(&m_prompter);
        m_app.m_pWindows = &m_windows;
        m_app.m_cmdInfo.m_strUrl = m_server.Url();
    }
    void TearDown() override
    {
        m_watches.clear();
        m_app.ExitInstance();
        platform::SetPrompter(nullptr);
        WindowTest::TearDown();
    }

    static std::string Root() { return std::getenv("DALVANO_ROOT"); }
    static std::string Installation() { return Root() + "/inst"; }
    static std::string Installed(const std::string& name)
    {
        return platform::JoinPath(Installation(), name);
    }

    // Runs the script once a dialog whose caption begins with `caption` is
    // shown (on the loop, inside the dialog's own); a dialog the script left
    // open fails the test and is closed.
    void WhenShown(const std::string& caption, std::function<void(wxDialog&)> script)
    {
        auto timer = std::make_unique<wxTimer>();
        wxTimer* raw = timer.get();
        raw->Bind(wxEVT_TIMER,
                  [this, raw, caption, script](wxTimerEvent&)
                  {
                      wxDialog* dialog = ShownDialog(caption);
                      if (!dialog)
                          return;
                      raw->Stop();
                      ShowAndSettle(dialog, 300);
                      script(*dialog);
                      if (dialog == ShownDialog(caption) && dialog->IsModal())
                      {
                          ADD_FAILURE() << "the script left \"" << caption << "\" open";
                          dialog->EndModal(2);
                      }
                  });
        raw->Start(50);
        m_watches.push_back(std::move(timer));
    }

    wxDialog* ShownDialog(const std::string& caption) const
    {
        const auto matches = [&caption](wxDialog* dialog)
        {
            if (!dialog || !dialog->IsShown())
                return false;
            // the desktop's file question keeps its caption as its message
            auto* file = dynamic_cast<wxFileDialog*>(dialog);
            const wxString title = file ? file->GetMessage() : dialog->GetTitle();
            return platform::FromWx(title).rfind(caption, 0) == 0;
        };
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); matches(dialog))
                return dialog;
        for (wxDialog* dialog : m_modal.Open())
            if (matches(dialog))
                return dialog;
        return nullptr;
    }

    static bool RunUntil(const std::function<bool()>& done, unsigned ms = 20000)
    {
        return platform::test::RunUntil(done, ms);
    }

    template <class T> static T* Get(wxWindow& dialog, int id)
    {
        T* control = platform::FindControl<T>(&dialog, id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    static std::string Text(wxWindow& dialog, int id)
    {
        wxWindow* control = wxWindow::FindWindowById(id, &dialog);
        return control ? platform::FromWx(control->GetLabel()) : std::string();
    }

    // A real click into the middle of the control.
    static void Click(wxWindow& dialog, int id)
    {
        wxWindow* control = wxWindow::FindWindowById(id, &dialog);
        ASSERT_NE(control, nullptr) << "control " << id;
        const wxRect place = control->GetScreenRect();
        ClickAt(place.x + place.width / 2, place.y + place.height / 2);
    }

    updater_test::UpdateServer m_server;
    platform::WxPrompter m_prompter;
    CUpdaterWxWindows m_windows{&m_prompter};
    CUpdaterApp m_app;
    std::vector<std::unique_ptr<wxTimer>> m_watches;
    ModalDialogs m_modal;
};
} // namespace updater_wx_test
