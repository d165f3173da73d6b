/*
 * Checks the rich-text dialogs on their real text control: markers in the source text turn into
 * bold and underlined ranges, web addresses become links, and a clicked link closes the dialog.
 * Each dialog is made by Create() from an object that was given its text first, and the test owns
 * the result. For the browser, a small script stands in on PATH and records what it was called
 * with.
 */
#include "ui/wx/DlgRichInfo.h"

#include "platform/base/Files.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "ui/wx/RichEdit20Ctrl.h"

#include <wx/button.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using DlgRichInfoTest = platform::test::WindowTest;

// Positions count in the displayed text, after the markers are gone. A position without a readable
// style counts as not bold.
bool IsBold(CRichEdit20Ctrl* text, long at)
{
    wxRichTextAttr attr;
    return text->GetStyle(at, attr) && attr.GetFontWeight() == wxFONTWEIGHT_BOLD;
}

bool IsUnderlined(CRichEdit20Ctrl* text, long at)
{
    wxRichTextAttr attr;
    return text->GetStyle(at, attr) && attr.GetFontUnderlined();
}
} // namespace

TEST_F(DlgRichInfoTest, ShowsTheMarkedRangesBoldAndUnderlinedWithTheirCaption)
{
    CDlgRichInfo info;
    // The literal is broken after \xDF because the following e is a hex digit and would be read as
    // part of the escape. The same marker switches a format on and off: \b for bold, \v for
    // underlined.
    info.SetText("Tipp: \\bGr\xFC\xDF"
                 "e\\b und \\v\\bmehr\\b\\v unter www.korvx.example/tipps.");
    std::unique_ptr<CRichTextDialog> dialog(info.Create());
    EXPECT_EQ(platform::FromWx(dialog->GetTitle()), "Korvex Dalvano Tipp des Tages");
    auto* text = platform::FindControl<CRichEdit20Ctrl>(dialog.get(), 1061);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(platform::FindControl<wxButton>(dialog.get(), platform::DialogLayout::kOk), nullptr);
    EXPECT_EQ(platform::FromWx(text->GetValue()), "Tipp: Gr\xFC\xDF"
                                                  "e und mehr unter www.korvx.example/tipps.");
    EXPECT_FALSE(IsBold(text, 2));
    // "Tipp: " fills positions 0 to 5, so 7 lies in the first bold word, 16 is the start of
    // "mehr", and 30 falls inside the address, which begins at 27.
    EXPECT_TRUE(IsBold(text, 7));
    EXPECT_FALSE(IsUnderlined(text, 7));
    EXPECT_TRUE(IsBold(text, 16));
    EXPECT_TRUE(IsUnderlined(text, 16));
    EXPECT_TRUE(IsUnderlined(text, 30)) << "the web address is a link";
    EXPECT_TRUE(text->IsEditable() == false);
    EXPECT_FALSE(platform::test::SaveScreenshot(dialog.get(), "rich-info").empty());

    CDlgRichInfo help;
    help.SetHelpMode(1);
    help.SetText("Hilfe");
    std::unique_ptr<CRichTextDialog> helpDialog(help.Create());
    EXPECT_EQ(platform::FromWx(helpDialog->GetTitle()), "Hilfesystem Dalvano");
}

TEST_F(DlgRichInfoTest, AClickedWebAddressOpensInTheBrowserAndClosesTheDialog)
{
    // a stand-in xdg-open first on PATH that notes its arguments
    const std::string root = std::getenv("DALVANO_ROOT");
    const std::string bin = root + "/bin";
    const std::string log = root + "/opened";
    ASSERT_TRUE(platform::MakeDirectories(bin));
    // The script writes to a .part file and renames it, so the log appears only when complete.
    // Each argument is followed by a bar, which would reveal an extra or split one.
    ASSERT_TRUE(platform::AtomicReplace(bin + "/xdg-open",
                                        "#!/bin/sh\nprintf '%s|' \"$@\" > '" + log +
                                            ".part' && mv '" + log + ".part' '" + log + "'\n",
                                        0755));
    platform::test::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));

    CDlgProviderDetails details;
    details.SetCaption("Providerdetails Tolvi");
    details.SetText("Tolvi Call\nInfo: http://www.tolvi.example/tarif\nHotline 0800");
    std::unique_ptr<CRichTextDialog> dialog(details.Create());
    EXPECT_EQ(platform::FromWx(dialog->GetTitle()), "Providerdetails Tolvi");
    auto* text = platform::FindControl<CRichEdit20Ctrl>(dialog.get(), 1061);
    ASSERT_NE(text, nullptr);
    // The first line with its break takes 11 characters and "Info: " another 6, so the address
    // begins at 17 and 20 lies within it.
    EXPECT_TRUE(IsUnderlined(text, 20));
    EXPECT_FALSE(IsUnderlined(text, 2));
    for (const char* link : {"javascript:alert(1)", "http://www.tolvi.example/tarif"})
    {
        // Queued before ShowModal, which blocks, so the click is delivered once the modal loop
        // runs and there is a modal dialog to end.
        dialog->CallAfter(
            [&, link]
            {
                wxMouseEvent mouse(wxEVT_LEFT_DOWN);
                wxTextUrlEvent click(text->GetId(), mouse, 20, 50);
                click.SetString(wxString::FromUTF8(link));
                click.SetEventObject(text);
                text->ProcessWindowEvent(click);
            });
        EXPECT_EQ(dialog->ShowModal(), platform::DialogLayout::kOk);
    }
    std::string opened;
    // The script runs as a process of its own and may finish after the dialog, so the log is
    // polled for up to 400 times 5 ms, about 2 seconds. If it never comes, the text stays empty
    // and the comparison fails.
    for (int i = 0; i < 400 && !platform::ReadWholeFile(log, opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(opened, "http://www.tolvi.example/tarif|") << "only the web address was opened";
}
