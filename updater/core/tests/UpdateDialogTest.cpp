/*
 * Tests CUpdateDlg without a real window: a HeadlessDialogView holds the state of the controls,
 * and a HeadlessLoop delivers posted messages. Open builds the dialog over a list of made-up
 * modules and starts it, after which the tests click, press keys or hand in the worker's messages
 * and read the controls back. App fields such as the list version and the notice are set before
 * Open, because the controls get their first contents there. The last test starts the real worker
 * against an address without a server and pumps the loop until it has ended.
 */
#include "platform/loop/HeadlessDialogView.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterMessages.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/tests/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dlg = CUpdateDlg;

namespace
{
CUpdateModule Module(const std::string& id, int32_t size)
{
    CUpdateModule module;
    module.m_strId = id;
    module.m_strPath = "/opt/dalvano";
    module.m_nFileSize = size;
    return module;
}

class UpdateDialog : public testing::Test
{
  protected:
    // The dialog over the work list, started as its window starts it.
    void Open(bool install, std::vector<int32_t> sizes = {1536, 1024})
    {
        // A test may call Open several times, and modules of the call before would falsify the
        // size line.
        m_work.RemoveAll();
        for (size_t i = 0; i < sizes.size(); ++i)
            m_work.Add(Module("m" + std::to_string(i) + ".dll", sizes[i]));
        // The constructor takes the uninstall flag, the opposite of what SetInstallMode takes
        // below.
        m_dialog = std::make_unique<Dlg>(m_app, m_loop, !install);
        m_view = std::make_unique<platform::HeadlessDialogView>(m_dialog.get());
        m_dialog->SetView(m_view.get());
        m_dialog->SetInstallMode(install);
        // One list serves as both the module list and the work list, so the dialog treats every
        // module as work to do.
        m_dialog->SetModuleList(&m_work);
        m_dialog->SetWorkList(&m_work);
        // Comes last, since it fills the controls from the view, mode and lists set above.
        m_dialog->OnInitDialog();
    }

    // The order of the members matters: they are destroyed from the bottom up, so the view goes
    // before the dialog it points to, and the dialog before the list, app and loop it uses.
    platform::test::TempRoot m_root;
    platform::HeadlessLoop m_loop;
    CUpdaterApp m_app;
    CModuleList m_work;
    std::unique_ptr<Dlg> m_dialog;
    std::unique_ptr<platform::HeadlessDialogView> m_view;
};
} // namespace

// The sizes are added up and the total is cut down to whole kilobytes: 1536 + 1024 = 2560 bytes
// shows 2 kB, and 1048576 + 1023 shows 1024 kB. The choice of text goes by bytes: 1023 bytes still
// show a size of 0 kB, while a total of 0 means there are only files to delete.
TEST_F(UpdateDialog, TheSizeLineShowsTheWorkListsSizeInWholeKilobytes)
{
    struct Case
    {
        std::vector<int32_t> sizes;
        const char* line;
    };
    // The literals are split after \xDF because the following e would otherwise count as a hex
    // digit of the escape.
    const Case cases[] = {
        {{1536, 1024},
         "Downloadgr\xF6\xDF"
         "e : 2 kB"},
        {{2560},
         "Downloadgr\xF6\xDF"
         "e : 2 kB"},
        {{1023},
         "Downloadgr\xF6\xDF"
         "e : 0 kB"},
        {{1048576, 1023},
         "Downloadgr\xF6\xDF"
         "e : 1024 kB"},
        {{0, 0}, "L\xF6schen nicht mehr ben\xF6tigter Dateien."},
    };
    for (const Case& c : cases)
    {
        Open(true, c.sizes);
        EXPECT_EQ(m_view->GetItemText(Dlg::kIdStatus), c.line);
    }
    EXPECT_EQ(KiloByteText(2047), "1 kB");
}

TEST_F(UpdateDialog, InstallAndUninstallModeShowTheirOwnTextsAndControls)
{
    m_app.m_strListVersion = "3.0.7";
    Open(true);
    EXPECT_EQ(m_view->GetCaption(), "Dalvano Updater (Korvex Dalvano AutoUpdate 3.0.7)");
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdPrompt),
              "Ihr Dalvano ist nicht aktuell, soll ein Update durchgef\xFChrt werden?\nDazu mu\xDF "
              "Ihr Dalvano kurzfristig beendet werden.");
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdUpdate), "Update");
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdCancel), "Abbrechen");
    EXPECT_EQ(m_view->GetDefaultButton(), Dlg::kIdUpdate);
    EXPECT_EQ(m_view->GetFocus(), Dlg::kIdUpdate);
    EXPECT_TRUE(m_view->IsItemShown(Dlg::kIdInstallPicture));
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdUninstallPicture));
    for (int hidden : {Dlg::kIdProgress, Dlg::kIdDetails, Dlg::kIdNoticeLink, Dlg::kIdNoticeEdit})
        EXPECT_FALSE(m_view->IsItemShown(hidden)) << hidden;

    // Builds a new dialog, so nothing the install mode has shown can carry over.
    Open(false);
    EXPECT_EQ(m_view->GetCaption(), "Dalvano Uninstaller");
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdPrompt), "");
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdUpdate));
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdInstallPicture));
    EXPECT_TRUE(m_view->IsItemShown(Dlg::kIdUninstallPicture));
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdStatus), "") << "no size line for a removal";
}

TEST_F(UpdateDialog, TheNoticeShowsUntilAnInstallSucceededAfterItAppeared)
{
    struct Case
    {
        const char* what;
        int id;
        uint32_t shown; // "HintNrLink"; 0 none stored
        bool isNew;
    };
    // Id -1 stands for no notice and 0 for one that is shown every time, even with 9 stored. Other
    // ids are new when they are above the stored one: 6 is new after 5, but 5 is not.
    const Case cases[] = {
        {"no notice", -1, 0, false}, {"every time", 0, 9, true},   {"seen", 5, 5, false},
        {"a newer one", 6, 5, true}, {"never stored", 1, 0, true},
    };
    for (const Case& c : cases)
    {
        if (c.shown)
            ASSERT_TRUE(CUpdaterRegistry::WriteDword(platform::RegRoot::CurrentUser,
                                                     "Software\\KORVX\\Dalvano\\TolviUpd",
                                                     "HintNrLink", c.shown));
        else
            (void)CUpdaterRegistry::DeleteValue(platform::RegRoot::CurrentUser,
                                                "Software\\KORVX\\Dalvano\\TolviUpd", "HintNrLink");
        EXPECT_EQ(Dlg::IsNoticeNew(c.id), c.isNew) << c.what;
    }
    // what a successful install stores; smaller ids are not stored
    m_app.StoreNoticeId(7);
    EXPECT_FALSE(Dlg::IsNoticeNew(7));
    // Must leave the 7 in place. If 0 were stored over it, notice 7 would count as new again.
    m_app.StoreNoticeId(0);
    EXPECT_FALSE(Dlg::IsNoticeNew(7));
}

TEST_F(UpdateDialog, TheNoticeIsALinkForAWebAddressElseItsText)
{
    struct Case
    {
        const char* url;
        const char* label;
        bool link;
        const char* text; // of the link or the edit
    };
    // An empty label is replaced by a standard text. In the plain text case the list's two
    // characters backslash and n become a real line break.
    const Case cases[] = {
        {"https://127.0.0.1/hinweis.html", "Neu: Tarife", true, "Neu: Tarife"},
        {"http://127.0.0.1/hinweis.html", "", true, "Installationshinweis"},
        {"hinweis", "Erste Zeile\\nzweite Zeile", false, "Erste Zeile\nzweite Zeile"},
        {"file:///etc/passwd", "", true, "Installationshinweis"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        m_app.m_strNoticeUrl = c.url;
        m_app.m_strNoticeLabel = c.label;
        // Id 0 makes the notice appear whatever the registry holds.
        m_app.m_nNoticeId = 0;
        Open(true);
        EXPECT_EQ(m_view->IsItemShown(Dlg::kIdNoticeLink), c.link);
        EXPECT_EQ(m_view->IsItemShown(Dlg::kIdNoticeEdit), !c.link);
        EXPECT_EQ(m_view->GetItemText(c.link ? Dlg::kIdNoticeLink : Dlg::kIdNoticeEdit), c.text);
        if (c.link)
        {
            EXPECT_EQ(m_view->GetLinkAddress(Dlg::kIdNoticeLink), c.url);
        }
    }
    // Address and label are still set from the last case; the id alone hides the notice.
    m_app.m_nNoticeId = -1;
    Open(true);
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdNoticeLink));
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdNoticeEdit));
}

// Calls OnMessage directly in place of a worker thread, so each effect can be checked at once,
// without pumping the loop. The details button appears only after a failed removal, not after a
// failed install.
TEST_F(UpdateDialog, TheWorkersMessagesDriveProgressStatusAndTheResult)
{
    struct Case
    {
        bool install;
        bool success;
        const char* prompt;
        bool details;
    };
    const Case cases[] = {
        {true, true, "Die Installation wurde erfolgreich beendet.", false},
        {true, false, "Es sind Fehler w\xE4hrend der Installation aufgetreten.", false},
        {false, true, "Der Dalvano wurde fehlerfrei deinstalliert.", false},
        {false, false, "Beim Deinstallieren von Dalvano sind Fehler aufgetreten.", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prompt);
        Open(c.install);
        // The bar starts hidden, and the click that would show it is left out here. Shown by hand,
        // it lets the check further down prove that the end message hides it.
        m_view->ShowItem(Dlg::kIdProgress, true);
        m_dialog->OnMessage(UWM_PROGRESSSTEP, 0, 0);
        m_dialog->OnMessage(UWM_PROGRESSSTEP, 0, 0);
        EXPECT_EQ(m_view->GetProgressPos(Dlg::kIdProgress), 2);
        const std::string status = "Kopieren von m0.dll";
        // The message carries the address of the string, which therefore has to live until the
        // handler returns.
        m_dialog->OnMessage(UWM_STATUSTEXT, 0, reinterpret_cast<int64_t>(&status));
        EXPECT_EQ(m_view->GetItemText(Dlg::kIdStatus), status);
        m_dialog->OnMessage(UWM_ENDOFTHREAD, c.success ? 1 : 0, 0);
        EXPECT_EQ(m_dialog->IsSuccess(), c.success);
        EXPECT_EQ(m_view->GetItemText(Dlg::kIdPrompt), c.prompt);
        EXPECT_EQ(m_view->GetItemText(Dlg::kIdCancel), "Beenden");
        EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdProgress));
        EXPECT_EQ(m_view->GetItemText(Dlg::kIdStatus), "");
        EXPECT_EQ(m_view->GetDefaultButton(), Dlg::kIdCancel);
        EXPECT_EQ(m_view->IsItemShown(Dlg::kIdDetails), c.details);
        EXPECT_FALSE(m_view->IsEnded()) << "it stays open until the user closes it";
        EXPECT_TRUE(updater_test::Logged(m_app, std::string("UWM_ENDOFTHREAD received. Thread "
                                                            "returned ") +
                                                    (c.success ? "1." : "0.")));
    }
    // Still the dialog of the last case. Only this click ends it, with the button's id as the end
    // code.
    m_view->Click(Dlg::kIdCancel);
    EXPECT_TRUE(m_view->IsEnded());
    EXPECT_EQ(m_view->GetEndCode(), Dlg::kIdCancel);
}

TEST_F(UpdateDialog, ArrowUpShowsTheDetailsButtonAndArrowDownHidesItWhileTheDialogIsOpen)
{
    Open(true);
    // The key tests need the dialog registered as the app's main window. The effect of a key is
    // checked after PumpPending, once the loop has delivered it.
    m_app.m_pMainWnd = m_dialog.get();
    m_dialog->OnArrowKey(true);
    m_loop.PumpPending();
    EXPECT_TRUE(m_view->IsItemShown(Dlg::kIdDetails));
    m_dialog->OnArrowKey(false);
    m_loop.PumpPending();
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdDetails));
    // Closing the dialog takes the key hook off, so the later arrow key finds nobody to act on it.
    m_dialog->OnCancel();
    EXPECT_FALSE(m_dialog->IsKeyHookOn());
    m_dialog->OnArrowKey(true);
    m_loop.PumpPending();
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdDetails)) << "the hook went with the dialog";
    // The fixture destroys the dialog before the app, which would otherwise be left with a pointer
    // to a dead object.
    m_app.m_pMainWnd = nullptr;
}

TEST_F(UpdateDialog, UpdateStartsTheInstallWithAProgressRangeOfSevenStepsAModule)
{
    // no server: the worker fails at its first download and says so
    m_app.m_strBaseUrl = "https://127.0.0.1:1/update/";
    Open(true, {100, 200, 300});
    m_view->Click(Dlg::kIdUpdate);
    EXPECT_FALSE(m_view->IsItemShown(Dlg::kIdUpdate));
    EXPECT_TRUE(m_view->IsItemShown(Dlg::kIdProgress));
    // Three modules at seven steps each make 21.
    EXPECT_EQ(m_view->GetProgressRange(Dlg::kIdProgress), 21);
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdPrompt), "Update wird durchgef\xFChrt.");
    // The worker runs beside the test and its end message arrives through the loop, so the loop
    // must be kept turning. The cancel button's text changes to Beenden at the end; the bound of
    // 3000 rounds keeps a hanging worker from blocking the test forever.
    for (int i = 0; i < 3000 && m_view->GetItemText(Dlg::kIdCancel) != "Beenden"; ++i)
        m_loop.Wait(10);
    EXPECT_EQ(m_view->GetItemText(Dlg::kIdPrompt),
              "Es sind Fehler w\xE4hrend der Installation aufgetreten.");
    EXPECT_FALSE(m_dialog->IsSuccess());
}
