// The program's windows speak German whatever language the environment
// names: each case runs in a program of its own, started under LANG=C.UTF-8
// and under LANG=de_DE.UTF-8, with the locale set up as both programs do.
#include "connection/ActiveProvider.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/wx/GermanLocale.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgUserData.h"
#include "ui/wx/DlgNewRasEntryWnd.h"
#include "ui/wx/DlgUserDataWnd.h"
#include "ui/wx/FolderPicker.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/stockitem.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ui_wx_test;

namespace
{
constexpr const char* kLanguages[] = {"C.UTF-8", "de_DE.UTF-8"};

// Runs the test once per language in a program of its own; true in that
// program, which then does the test's work.
bool InEachLanguage()
{
    // The child started below runs this same test body, so the check comes first; without it each
    // child would start children of its own.
    if (platform::test::InChildRun())
        return true;
    // LC_ALL outranks LANG, and LANGUAGE steers which translations gettext picks, so both are
    // passed as null beside LANG. EXPECT rather than ASSERT lets the second language run even when
    // the first one failed.
    for (const char* language : kLanguages)
        EXPECT_EQ(platform::test::RunTestInChild(
                      {{"LANG", language}, {"LC_ALL", nullptr}, {"LANGUAGE", nullptr}}),
                  0)
            << "LANG=" << language;
    // The parent's test body returns on false; its result rests on the exit codes of the two
    // children.
    return false;
}

// Goes into the screenshot names, such as new-ras-entry-C.UTF-8, so the two children don't write
// to one name.
std::string Language()
{
    // getenv gives null for an unset variable, from which no std::string may be built.
    const char* lang = std::getenv("LANG");
    return lang ? lang : "";
}

// The text the date field shows.
std::string DateText(wxWindow* root, int id)
{
    // The cast yields null both when no window has the id and when it is another kind of control.
    auto* picker = dynamic_cast<wxDatePickerCtrl*>(wxWindow::FindWindowById(id, root));
    if (!picker)
        return "(no date field)";
    // The generic date picker holds its text in a combo control among its children. That text is
    // read instead of the picker's date value, because only the text shows the order of day, month
    // and year.
    for (wxWindow* child : picker->GetChildren())
        if (auto* combo = dynamic_cast<wxComboCtrl*>(child))
            return platform::FromWx(combo->GetValue());
    return "(no text)";
}

// The text a button of a GTK dialog shows for an answer (its own text, or
// that of the desktop's stock item it names), looked up in the process as
// the tests build without GTK's headers.
std::string GtkButtonText(wxWindow* dialog, int response)
{
    // gtk_stock_lookup writes into this struct, so the order and types of its fields must match
    // GTK's own.
    struct StockItem // GtkStockItem
    {
        const char* id;
        const char* label;
        unsigned modifier;
        unsigned keyval;
        const char* domain;
    };
    using ForResponse = void* (*)(void*, int);
    using GetLabel = const char* (*)(void*);
    using Lookup = int (*)(const char*, StockItem*);
    // RTLD_DEFAULT searches the libraries already loaded in the process, where wxWidgets has
    // brought in GTK. A missing function gives null and ends in the text "(no GTK)", which fails
    // the comparison instead of crashing.
    auto forResponse =
        reinterpret_cast<ForResponse>(::dlsym(RTLD_DEFAULT, "gtk_dialog_get_widget_for_response"));
    auto getLabel = reinterpret_cast<GetLabel>(::dlsym(RTLD_DEFAULT, "gtk_button_get_label"));
    auto lookup = reinterpret_cast<Lookup>(::dlsym(RTLD_DEFAULT, "gtk_stock_lookup"));
    if (!forResponse || !getLabel || !lookup || !dialog->GetHandle())
        return "(no GTK)";
    void* button = forResponse(dialog->GetHandle(), response);
    const char* label = button ? getLabel(button) : nullptr;
    if (!label)
        return "(no button)";
    StockItem stock{};
    // The && binds before the ?:, so the label itself is used when it is no stock id. A button
    // labelled "gtk-cancel" is looked up as "_Abbrechen" and returned as "Abbrechen".
    std::string text = lookup(label, &stock) && stock.label ? stock.label : label;
    // without the mnemonic's mark
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    return text;
}
constexpr int kGtkCancel = -6; // GTK_RESPONSE_CANCEL
constexpr int kGtkAccept = -3; // GTK_RESPONSE_ACCEPT

class GermanWindowsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_german = std::make_unique<platform::GermanLocale>();
    }
    void TearDown() override
    {
        // The base's teardown runs first, so anything it closes still has the German locale.
        WindowTest::TearDown();
        m_german.reset();
    }

    // A pointer, so that the locale is set up after the base's SetUp and not when the fixture is
    // constructed.
    std::unique_ptr<platform::GermanLocale> m_german;
};
} // namespace

TEST_F(GermanWindowsTest, TheActivationDateReadsDayMonthYear)
{
    if (!InEachLanguage())
        return;
    ASSERT_TRUE(m_german->IsGerman()) << "scripts/setup installs de_DE.UTF-8";
    // A day above 12 can't be taken for a month, so a field in another order, such as 12/16/26,
    // can't pass for the expected text.
    const double day = platform::MakeDate(2026, 12, 16);
    const std::string folder = MakeProgramFolder({"Dalvano.strings"});
    std::string tarif = tarif_test::TarifXml({{"id-4", "Anmeldenetz", "019301004", "0.9", "60", "0",
                                               "<anmeldepflichtig>J</anmeldepflichtig>"}});
    // Scrambles the text in place; the file has to be written before the model loads it.
    ScrambleTarif(tarif);
    ASSERT_TRUE(platform::AtomicReplace(folder + "/tarif.dat", tarif));
    ASSERT_TRUE(platform::AtomicReplace(folder + "/Feiertags.dat", "<f/>"));
    CSettings settings;
    CActiveProvider controller(&settings, settings.GetDefaultProvider(), nullptr, nullptr, nullptr);
    CTarifModel model;
    // Controller and model need each other: Load takes the controller's session, and the provider
    // can be looked up only once the tariffs are loaded.
    model.Load(&settings, &controller.GetSession());
    controller.SetTarifModel(&model);
    controller.SetProvider(model.FindProvider("id-4"));
    ASSERT_TRUE(controller.GetAssignmentStore().Add("id-4", "Anmeldenetz", day));

    {
        // The window is declared after its logic and so destroyed before it; the block ends both
        // before the second dialog is built.
        CDlgNewRasEntry logic;
        logic.SetProvider(model.FindProvider("id-4"));
        logic.SetActiveProvider(&controller);
        logic.SetRasConnection(&controller.GetSession());
        CDlgNewRasEntryWnd window(nullptr, logic);
        // Run blocks until the dialog closes, so the checks are queued beforehand and run inside
        // its loop. They use EXPECT because a failed ASSERT would leave the lambda before the
        // click, and Run would go on waiting.
        window.CallAfter(
            [&]
            {
                window.View().SetDateTime(CDlgNewRasEntry::kActivation, day);
                EXPECT_EQ(DateText(&window, CDlgNewRasEntry::kActivation), "16.12.2026");
                EXPECT_FALSE(
                    platform::test::SaveScreenshot(&window, "new-ras-entry-" + Language()).empty());
                Click(&window, 2);
            });
        window.Run();
    }
    CDlgUserData logic(&controller, false, true);
    logic.SetProviderName("Anmeldenetz");
    CDlgUserDataWnd window(nullptr, logic);
    window.CallAfter(
        [&]
        {
            // Unlike in the first window, the test doesn't set this field; the day expected is the
            // one added to the assignment store above.
            EXPECT_EQ(DateText(&window, CDlgUserData::kActivation), "16.12.2026");
            EXPECT_FALSE(
                platform::test::SaveScreenshot(&window, "user-data-" + Language()).empty());
            Click(&window, 2);
        });
    window.Run();
}

TEST_F(GermanWindowsTest, TheToolkitsOwnDialogsAndButtonsAreGerman)
{
    if (!InEachLanguage())
        return;
    ASSERT_TRUE(m_german->IsGerman()) << "scripts/setup installs de_DE.UTF-8";
    // the toolkit's own texts
    EXPECT_EQ(platform::FromWx(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)), "Abbrechen");
    // wxSTOCK_NOFLAGS asks for the label without a mnemonic mark, so it can be compared as plain
    // text.
    EXPECT_EQ(platform::FromWx(wxGetStockLabel(wxID_SAVE, wxSTOCK_NOFLAGS)), "Speichern");

    // the folder picker of the cost protocols
    class Hook : public wxModalDialogHook
    {
      public:
        // wxWidgets keeps a pointer to a registered hook, so the destructor must take it out
        // again.
        Hook() { Register(); }
        ~Hook() override { Unregister(); }
        // wxWidgets calls this before a dialog is shown modally. An answer other than wxID_NONE
        // becomes ShowModal's result without the dialog appearing, so nobody has to click and
        // Browse returns false.
        int Enter(wxDialog* dialog) override
        {
            // Other dialogs are cancelled too but leave both texts empty, which would fail the
            // comparisons below.
            if (dynamic_cast<wxDirDialog*>(dialog))
            {
                cancel = GtkButtonText(dialog, kGtkCancel);
                accept = GtkButtonText(dialog, kGtkAccept);
            }
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
        std::string cancel, accept;
    } hook;
    CFolderPicker picker;
    // The title is Windows-1252, where E4 is the a-umlaut; the texts compared below are UTF-8.
    picker.m_strTitle = "Bitte Zielverzeichnis w\xE4hlen";
    EXPECT_FALSE(picker.Browse(nullptr));
    EXPECT_EQ(hook.cancel, "Abbrechen");
    // The literal is split because a hex escape takes in every hex digit after it, and the letter
    // f is one.
    EXPECT_EQ(hook.accept, "\xC3\x96"
                           "ffnen");
}
