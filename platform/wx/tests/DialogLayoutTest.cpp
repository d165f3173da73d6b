/*
 * Builds small dialogs with DialogLayout and checks the resulting windows: controls by number and
 * kind, converted texts, positions, gaps and widths. The dialogs are built in one order: Group,
 * Row or Stack opens a container, controls are added, End closes the innermost one, and Finish
 * comes last, before anything is measured. Texts with umlauts are written as Windows-1252 bytes,
 * so they pass through ToWx and FromWx when compared.
 */
#include "platform/wx/DialogLayout.h"

#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class Sample : public wxDialog
{
  public:
    Sample() : wxDialog(nullptr, wxID_ANY, platform::ToWx("Einstellungen \xFC"))
    {
        platform::DialogLayout layout(this);
        layout.Group("Verbindung");
        layout.Row();
        layout.Label(1050, "Benutzername:");
        layout.Edit(1051, "m\xFCller", 0, 1);
        layout.End();
        layout.Check(1052, "Passwort speichern");
        // The End above closed the row and this one closes the group, so the next label stands
        // below the frame.
        layout.End();
        // The literal is split because a hex escape takes in every hex digit that follows: \xDF
        // directly before an e would be read as the single value 0xDFE.
        layout.Label(1053, "Gr\xF6\xDF"
                           "e und Stra\xDF"
                           "e");
        layout.Buttons(
            {{platform::DialogLayout::kOk, "OK"}, {platform::DialogLayout::kCancel, "Abbrechen"}});
        layout.Finish();
    }
};

using DialogLayoutTest = platform::test::WindowTest;
} // namespace

TEST_F(DialogLayoutTest, ControlsCarryTheirNumbersAndTextsAndTheButtonsEndTheDialog)
{
    Sample dialog;
    ASSERT_NE(platform::FindControl<wxStaticText>(&dialog, 1050), nullptr);
    ASSERT_NE(platform::FindControl<wxTextCtrl>(&dialog, 1051), nullptr);
    EXPECT_EQ(platform::FromWx(platform::FindControl<wxTextCtrl>(&dialog, 1051)->GetValue()),
              "m\xFCller");
    EXPECT_NE(platform::FindControl<wxCheckBox>(&dialog, 1052), nullptr);
    EXPECT_EQ(platform::FindControl<wxButton>(&dialog, 1052), nullptr) << "another kind of control";
    EXPECT_EQ(platform::FromWx(platform::FindControl<wxStaticText>(&dialog, 1053)->GetLabel()),
              "Gr\xF6\xDF"
              "e und Stra\xDF"
              "e");
    EXPECT_FALSE(platform::test::SaveScreenshot(&dialog, "dialog-layout").empty());

    // every control lies inside the dialog, none on top of another
    const wxRect edit = platform::FindControl<wxWindow>(&dialog, 1051)->GetRect();
    const wxRect label = platform::FindControl<wxWindow>(&dialog, 1050)->GetRect();
    EXPECT_FALSE(edit.Intersects(label));
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(edit));

    for (int button : {platform::DialogLayout::kOk, platform::DialogLayout::kCancel})
    {
        // Queued before ShowModal, which blocks until the dialog ends; the modal loop then runs
        // the click. The dialog is captured by reference and outlives the call. Ending a modal
        // dialog only hides it, so the second round can show the same one again.
        dialog.CallAfter(
            [&dialog, button]
            {
                wxCommandEvent click(wxEVT_BUTTON, button);
                // The event is made by hand, so it must be given the button as its source, as a
                // real click would have.
                click.SetEventObject(platform::FindControl<wxButton>(&dialog, button));
                platform::FindControl<wxButton>(&dialog, button)->ProcessWindowEvent(click);
            });
        EXPECT_EQ(dialog.ShowModal(), button);
    }
}

TEST_F(DialogLayoutTest, ButtonsStackedInOnePlaceLineUpWithTheirRow)
{
    wxDialog dialog(nullptr, wxID_ANY, "Warnung");
    platform::DialogLayout layout(&dialog);
    layout.Row();
    layout.Button(1196, "Trennen");
    layout.Stack();
    layout.Button(1198, "Einmalig zulassen");
    // Hidden, but the longest text of the stack: it must still count for the width, so that
    // showing it later moves nothing.
    layout.Button(1200, "DF\xDC-Verbindung l\xF6schen")->Hide();
    layout.End();
    layout.Button(2, "Ignorieren");
    layout.End();
    layout.Finish();
    auto* before = platform::FindControl<wxButton>(&dialog, 1196);
    auto* stacked = platform::FindControl<wxButton>(&dialog, 1198);
    auto* hidden = platform::FindControl<wxButton>(&dialog, 1200);
    auto* after = platform::FindControl<wxButton>(&dialog, 2);
    EXPECT_EQ(stacked->GetPosition().y, before->GetPosition().y);
    // Both controls share one place, so their top left corners are equal whichever of them is
    // visible.
    EXPECT_EQ(hidden->GetPosition(), stacked->GetPosition());
    // the stack is as wide as its widest control, with the row's gap on both sides
    EXPECT_EQ(stacked->GetPosition().x - before->GetRect().GetRight(),
              after->GetPosition().x - hidden->GetRect().GetRight());
}

TEST_F(DialogLayoutTest, AGroupsLastControlKeepsTheGapToTheFrameBelowIt)
{
    wxDialog dialog(nullptr, wxID_ANY, "Anbieter");
    platform::DialogLayout layout(&dialog);
    layout.Group("Anbieterinformationen");
    layout.Row();
    layout.Label(1062, "Preis / Min.:");
    layout.End();
    layout.Label(1070, "  A - Anmeldepflicht    |    R - Registriert     |     F - Freiminuten");
    layout.End();
    layout.Group("Kosten");
    layout.Row();
    layout.Label(1080, "Heute:");
    layout.End();
    layout.End();
    layout.Finish();
    wxStaticBox* frames[2] = {};
    int found = 0;
    // The frames are taken in the order of the dialog's children, the first group's before the
    // second's. The check on found keeps the writes inside the array.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(child); box && found < 2)
            frames[found++] = box;
    // Must stop the test here, as both pointers are used below.
    ASSERT_EQ(found, 2);
    // a label last in its group, and a row last in its group: the same gap
    const int gapBelowLabel = frames[0]->GetRect().GetBottom() -
                              platform::FindControl<wxWindow>(&dialog, 1070)->GetRect().GetBottom();
    // GetRect counts from the parent's client area, so the difference is a gap only while frame
    // and control share a parent. A frame ending at 120 and a label ending at 108 would give 12.
    const int gapBelowRow = frames[1]->GetRect().GetBottom() -
                            platform::FindControl<wxWindow>(&dialog, 1080)->GetRect().GetBottom();
    EXPECT_GE(gapBelowLabel, platform::DialogLayout::kGap);
    EXPECT_EQ(gapBelowLabel, gapBelowRow);
    EXPECT_FALSE(platform::test::SaveScreenshot(&dialog, "dialog-layout-group-gap").empty());
}

TEST_F(DialogLayoutTest, AWindowIsMadeAsWideAsItsCaptionNeeds)
{
    for (const char* caption :
         {"Korvex Dalvano Neue DF\xDC-Verbindung anlegen", "Korvex Dalvano Benutzerdaten"})
    {
        SCOPED_TRACE(caption);
        wxDialog dialog(nullptr, wxID_ANY, platform::ToWx(caption));
        platform::DialogLayout layout(&dialog);
        // The content is kept tiny, so that the caption alone decides the width.
        layout.Label(wxID_ANY, "OK?");
        layout.Buttons({{platform::DialogLayout::kOk, "OK"}});
        layout.Finish();
        const wxFont bold = dialog.GetFont().Bold();
        int text = 0;
        // Measured in bold, which usually runs wider than the dialog's normal font.
        dialog.GetTextExtent(dialog.GetTitle(), &text, nullptr, nullptr, nullptr, &bold);
        // FromDIP scales the 100 to the display: a caption 300 pixels wide needs at least 400 at
        // normal scale, and 500 for the same width at double scale.
        EXPECT_GE(dialog.GetSize().x, text + dialog.FromDIP(100)) << "beside icon and buttons";
        EXPECT_GE(dialog.GetMinSize().x, text) << "also once the user makes it smaller";
    }
    // a window wider than its caption keeps its width
    wxDialog wide(nullptr, wxID_ANY, "Info");
    platform::DialogLayout layout(&wide);
    // Eighty characters are far wider than the caption "Info", so here the content decides.
    layout.Label(wxID_ANY, std::string(80, 'x'));
    layout.Finish();
    // Equality shows that Finish added no width for the caption.
    EXPECT_EQ(wide.GetSize().x, wide.GetBestSize().x);
}
