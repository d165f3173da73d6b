#pragma once
// The main window's dialer protection on the simulated dial-up service: its
// warnings open on headless views, and the dialer tool plays the programs
// outside Dalvano.
#include "MainDialogTestSupport.h"

#include "platform/loop/HeadlessDialogView.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/DialerWarningWindows.h"
#include "ui/core/NetworkChangeDlg.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_core_test
{
// The warnings as the window layer opens them, each on a view of its own;
// they stay here after they closed (their views tell).
class FakeWarnings : public CDialerWarningWindows
{
  public:
    template <class Dialog> struct Open
    {
        std::unique_ptr<Dialog> dialog;
        std::unique_ptr<platform::HeadlessDialogView> view;
    };

    bool ShowNetworkWarning(std::unique_ptr<CNetworkChangeDlg> dialog) override
    {
        return Add(network, std::move(dialog));
    }
    bool ShowAutostartWarning(std::unique_ptr<CAutostartChangeDlg> dialog) override
    {
        return Add(autostart, std::move(dialog));
    }

    std::vector<Open<CNetworkChangeDlg>> network;
    std::vector<Open<CAutostartChangeDlg>> autostart;

  private:
    template <class Dialog>
    static bool Add(std::vector<Open<Dialog>>& list, std::unique_ptr<Dialog> dialog)
    {
        auto view = std::make_unique<platform::HeadlessDialogView>(dialog.get());
        dialog->SetView(view.get());
        dialog->OnInitDialog();
        list.push_back({std::move(dialog), std::move(view)});
        return true;
    }
};

class DialerWatchTest : public MainDialogTest
{
  protected:
    // The main dialog with the warnings, initialised.
    void StartWatching();
    // The same as the first start of a new user: no device chosen and
    // nothing of the protection stored; the wizard finishes at once.
    void StartFirstTime();
    CSettings& Settings() { return m_dlg->GetSettings(); }
    void SetLevel(const char* item, const char* level);
    // What a program outside Dalvano does with the dialer tool.
    void Outside(const std::vector<std::string>& args);
    // The handle of the entry's line while it is connected, else 0.
    static DvRasConn Line(const std::string& entry);
    void WatchConnections() { m_dlg->OnTimer(IDT_CONNECTION_WATCH); }
    // Dials the entry with a number of its own, as a program outside does,
    // and lets the watch look: it warns about the line and hangs it up when
    // the number is suspicious, and leaves it alone otherwise. The line is
    // down afterwards.
    void ExpectJudged(const std::string& entry, const std::string& number, bool suspicious);
    // The network warnings about the entry, in the order they opened.
    std::vector<FakeWarnings::Open<CNetworkChangeDlg>*> WarningsAbout(const std::string& entry);
    // A desktop entry in a startup folder (type 6 or 7); its path.
    static std::string StartupFile(int type, const std::string& name);
    // The rows of an autostart warning's list: "name|path|source".
    static std::vector<std::string> Rows(const FakeWarnings::Open<CAutostartChangeDlg>& warning);

    FakeWarnings m_warnings;
};
} // namespace ui_core_test
