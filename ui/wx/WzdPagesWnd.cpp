/*
 * Builds the controls of one wizard page in a given panel. BuildWzdPage picks a content function
 * by template id, sets up the frame the pages share, a picture beside a column with closing texts,
 * and lets the function fill the top of that column. The content functions create controls under
 * the ids of the page classes in ui/core and connect no events, so those ids are the link between
 * window and logic. Recurring arrangements, such as aligned fields and lists with buttons, sit in
 * small helpers.
 */
#include "ui/wx/WzdPagesWnd.h"

#include "platform/base/StringTable.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "ui/core/WzdPageOption1.h"
#include "ui/core/WzdPageOption10.h"
#include "ui/core/WzdPageOption2.h"
#include "ui/core/WzdPageOption3.h"
#include "ui/core/WzdPageOption4.h"
#include "ui/core/WzdPageOption5.h"
#include "ui/core/WzdPageOption6.h"
#include "ui/core/WzdPageOption7.h"
#include "ui/core/WzdPageOption8.h"
#include "ui/core/WzdPageOption9.h"
#include "ui/wx/DialerPictures.h"
#include "ui/wx/ProgramPictures.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

using platform::DialogLayout;

namespace
{
constexpr int kSidePicture = 160;
constexpr int kListRows = 204;
constexpr int kAutostartRows = 5515;
constexpr int kTextWidth = 440;
// A minimum in device-independent pixels; Fields scales it for the panel.
constexpr int kFieldWidth = 240;
// the texts of the watch levels in the string table
constexpr unsigned kFirstLevelText = 5637;
constexpr unsigned kLastLevelText = 5643;

// Labels before their fields, the fields in one column.
void Fields(DialogLayout& layout,
            std::initializer_list<std::pair<const char*, wxWindow* (*)(DialogLayout&)>> rows)
{
    // Kept until all rows exist, as only then the widest label is known.
    std::vector<wxStaticText*> labels;
    for (const auto& [label, field] : rows)
    {
        layout.Row();
        labels.push_back(layout.Label(wxID_ANY, label));
        // Created between Row and End, after its label, so that it lands in the same row to the
        // label's right.
        wxWindow* control = field(layout);
        // At least kFieldWidth, more if the control needs it: at normal scaling a best width of
        // 120 becomes 240, while 300 stays 300. The -1 leaves the height to the toolkit.
        control->SetMinSize(
            wxSize(std::max(layout.Parent()->FromDIP(kFieldWidth), control->GetBestSize().x), -1));
        layout.End();
    }
    int widest = 0;
    for (wxStaticText* label : labels)
        widest = std::max(widest, label->GetBestSize().x);
    // Every label gets the widest one's width, which makes the fields start in one column: labels
    // of 50 and 90 both become 90.
    for (wxStaticText* label : labels)
        label->SetMinSize(wxSize(widest, -1));
}

void ListButtons(DialogLayout& layout, std::initializer_list<std::pair<int, const char*>> buttons)
{
    layout.Row();
    for (const auto& [id, text] : buttons)
        layout.Button(id, text);
    layout.End();
}

// Its columns in sight however long the rows the page fills in (the
// autostart items' paths widen theirs).
void List(DialogLayout& layout, int id, const wxBitmap& rows)
{
    platform::ReportList* list =
        layout.ListView(id, platform::ReportList::kSingleSelection, RowPictures(rows), 1);
    // The size is scaled from device-independent pixels, so the list keeps its proportions on a
    // high-resolution screen.
    list->SetMinSize(layout.Parent()->FromDIP(wxSize(kTextWidth, 200)));
    list->KeepColumnsInSight();
}

void Welcome(DialogLayout& layout)
{
    using P = CWzdPageOption1;
    layout.Paragraph(wxID_ANY,
                     std::string(P::kWelcome) +
                         "\n\nDieser Assistent richtet den Dalvano in wenigen Schritten f\xFCr "
                         "Ihren Computer ein. W\xE4hlen Sie, wie er installiert werden soll.",
                     kTextWidth);
    layout.Group("Installation");
    // The standard installation and the expert mode sit within the group, which the End below
    // closes.
    layout.Radio(P::kStandard, "Standard (empfohlene Einstellung)", true);
    layout.Radio(P::kExpert, "Expertenmodus");
    layout.End();
}

void Device(DialogLayout& layout)
{
    using P = CWzdPageOption2;
    // A hex escape takes in all hex digits that follow it. The literal is therefore split after
    // \xFC: joined to "ber", the b and e would become part of the number.
    layout.Paragraph(wxID_ANY,
                     "W\xE4hlen Sie das Modem oder die ISDN-Karte, \xFC"
                     "ber die der Dalvano die Verbindung ins Internet herstellt.",
                     kTextWidth);
    // The lambda states its return type because DropDown gives a pointer to a derived control, and
    // a lambda converts to the function pointer in Fields only with exactly wxWindow* as its
    // result.
    Fields(layout, {{"Modem:", [](DialogLayout& l) -> wxWindow* { return l.DropDown(P::kDevice); }},
                    {"W\xE4hlstring:",
                     [](DialogLayout& l) -> wxWindow*
                     {
                         wxTextCtrl* edit = l.Edit(P::kDialString);
                         // Limits what the user can type to the length the page class allows.
                         edit->SetMaxLength(P::kMaxDialString);
                         return edit;
                     }}});
    layout.Paragraph(
        wxID_ANY,
        "Ben\xF6tigt Ihre Telefonanlage eine Ziffer zur Amtsholung, tragen Sie diese "
        "als W\xE4hlstring ein (z.B. \"0\"). Braucht Ihr Modem danach eine "
        "W\xE4hlpause, geben Sie zus\xE4tzlich \",w\" ein. Sonst bleibt das Feld leer.",
        kTextWidth);
}

void Mailbox(DialogLayout& layout)
{
    using P = CWzdPageOption3;
    layout.Check(P::kCheckEachDialIn, "Bei jeder Einwahl abfragen");
    // Starts greyed, and nothing in this function enables it.
    layout
        .Check(P::kOpenMailbox, "Mailvork Postfach \xF6"
                                "ffnen")
        ->Disable();
    Fields(layout,
           {{"Benutzername:", [](DialogLayout& l) -> wxWindow* { return l.Edit(P::kUser); }},
            {"Passwort:", [](DialogLayout& l) -> wxWindow* { return l.Password(P::kPassword); }}});
    layout.Check(P::kSavePassword, "Passwort speichern");
    // The label is made now but hidden, so it already has its place and id when it is to be shown.
    layout.Label(P::kPasswordAgain, P::kPasswordAgainText)->Hide();
}

void ProviderTest(DialogLayout& layout)
{
    using P = CWzdPageOption5;
    layout.Paragraph(wxID_ANY,
                     "Der Anbieter-Test misst nach der Einwahl, wie schnell Ihr Anbieter die "
                     "Tarifdatei l\xE4"
                     "dt, und hilft so, die schnellsten Anbieter zu finden.",
                     kTextWidth);
    // The check box and the list share a row because they read as one sentence: the list supplies
    // what follows "bei". Its choices are not filled in here.
    layout.Row();
    layout.Check(P::kActive, "Anbieter-Test aktivieren bei");
    layout.DropDown(P::kInterval);
    layout.End();
}

void Takeover(DialogLayout& layout)
{
    layout.Paragraph(wxID_ANY,
                     "Haben Sie bereits DF\xDC-Verbindungen f\xFCr Internet-Anbieter angelegt, "
                     "kann der Dalvano sie \xFC"
                     "bernehmen und selbst verwalten.",
                     kTextWidth);
    layout.Row();
    layout.Button(CWzdPageOption4::kTakeover, "\xDC"
                                              "bernahme");
    layout.End();
}

// A level's list, wide enough for the longest level the page fills in.
wxWindow* LevelList(DialogLayout& layout, int id)
{
    // The texts are put in only to measure them. The width must be fixed before Clear, since an
    // empty list would report a smaller best size. The loop includes both ends, 5637 to 5643, so
    // seven texts are measured.
    wxChoice* list = layout.DropDown(id);
    for (unsigned text = kFirstLevelText; text <= kLastLevelText; ++text)
        list->Append(platform::ToWx(platform::ProgramString(text)));
    list->SetMinSize(list->GetBestSize());
    list->Clear();
    return list;
}

void Protection(DialogLayout& layout)
{
    using P = CWzdPageOption6;
    layout.Check(P::kAutostart, "Dalvano bei Starten des Computers ausf\xFChren");
    layout.Check(P::kProtection, "Dialerschutz aktivieren");
    // No return type is needed on these lambdas, as LevelList already returns wxWindow*.
    Fields(layout, {{"Verbindungs\xFC"
                     "berwachung:",
                     [](DialogLayout& l) { return LevelList(l, P::kConnectionWatch); }},
                    {"Netzwerkverbindungen \xFC"
                     "berwachen:",
                     [](DialogLayout& l) { return LevelList(l, P::kRasEntryWatch); }},
                    {"Autostart \xFC"
                     "berwachen:",
                     [](DialogLayout& l) { return LevelList(l, P::kAutostartWatch); }}});
}

void Prefixes(DialogLayout& layout)
{
    using P = CWzdPageOption7;
    List(layout, P::kList, DialerPicture(kListRows));
    ListButtons(layout,
                {{P::kAdd, "Hinzuf\xFCgen"}, {P::kChange, "\xC4ndern"}, {P::kRemove, "Entfernen"}});
}

void Entries(DialogLayout& layout)
{
    layout.Paragraph(wxID_ANY,
                     "Ein Klick auf eine Verbindung erlaubt oder verbietet ihr die Einwahl.",
                     kTextWidth);
    // No buttons follow, unlike on the other list pages, as a click on a row itself changes the
    // permission.
    List(layout, CWzdPageOption8::kList, DialerPicture(kListRows));
}

void Numbers(DialogLayout& layout)
{
    using P = CWzdPageOption9;
    List(layout, P::kList, DialerPicture(kListRows));
    ListButtons(layout,
                {{P::kAdd, "Hinzuf\xFCgen"}, {P::kChange, "\xC4ndern"}, {P::kRemove, "Entfernen"}});
}

void Autostart(DialogLayout& layout)
{
    using P = CWzdPageOption10;
    // The row pictures come from ProgramBitmap here, while the other lists take theirs from
    // DialerPicture.
    List(layout, P::kList, ProgramBitmap(kAutostartRows));
    ListButtons(layout, {{P::kDeleteFile, "Datei l\xF6schen"},
                         {P::kDeleteValue, "Registry-Eintrag l\xF6schen"}});
}
} // namespace

void BuildWzdPage(int templateId, wxWindow* panel)
{
    // Stays null for an id that matches no page; the panel then gets the shared frame without
    // content.
    void (*content)(DialogLayout&) = nullptr;
    switch (templateId)
    {
    case CWzdPageOption1::IDD:
        content = Welcome;
        break;
    case CWzdPageOption2::IDD:
        content = Device;
        break;
    case CWzdPageOption3::IDD:
        content = Mailbox;
        break;
    case CWzdPageOption5::IDD:
        content = ProviderTest;
        break;
    case CWzdPageOption4::IDD:
        content = Takeover;
        break;
    case CWzdPageOption6::IDD:
        content = Protection;
        break;
    case CWzdPageOption7::IDD:
        content = Prefixes;
        break;
    case CWzdPageOption8::IDD:
        content = Entries;
        break;
    case CWzdPageOption9::IDD:
        content = Numbers;
        break;
    case CWzdPageOption10::IDD:
        content = Autostart;
        break;
    default:
        break;
    }
    DialogLayout layout(panel);
    layout.Row(1);
    layout.Picture(wxID_ANY, ProgramBitmap(kSidePicture));
    layout.Column(1);
    // Runs while the column is open, so whatever the page adds stands above the shared texts. A
    // content function must close each row or group it opens, or the End calls below would close
    // the wrong one.
    if (content)
        content(layout);
    // Takes up the spare height, so the closing texts stay at the bottom however short the page
    // is.
    layout.Stretch();
    layout.Paragraph(wxID_ANY, CWzdPage::kLaterText, kTextWidth);
    layout.Label(CWzdPage::kHintLine, CWzdPage::kNextHint);
    // The first End closes the column, the second the row with the picture; both must be closed
    // before Finish.
    layout.End();
    layout.End();
    layout.Finish();
}
