/*
 * Shows the results of a provider check in a resizable floating window with a list. The logic
 * fills the list and places the window through the view calls; the window reports clicks and size
 * changes back. On a resize the window lays itself out first, then the logic is told and can set
 * new column widths from the list's width. The second column is kept wide enough for the notice
 * that there are no results.
 */
#include "ui/wx/DlgProviderCheckResultWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/ProgramPictures.h"

namespace
{
using Logic = CDlgProviderCheckResult;
} // namespace

CDlgProviderCheckResultWnd::CDlgProviderCheckResultWnd(CDlgProviderCheckResult& logic)
    : platform::FloatingDialog(Logic::kCaption), m_pLogic(&logic), m_view(this, this)
{
    // The floating dialog's own style is kept and a resizable frame added to it.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxRESIZE_BORDER);
    SetIcon(ProgramIcon(Logic::kIcon));
    platform::DialogLayout layout(this);
    layout.Label(Logic::kIdHeading, Logic::kHeading);
    m_pList = layout.ListView(Logic::kIdList, platform::ReportList::kSingleSelection, nullptr, 1);
    m_pList->SetMinSize(FromDIP(wxSize(-1, 160)));
    layout.Label(Logic::kIdNotice, Logic::kNotice);
    // Three stretches share the free width, one before, one between and one after the buttons.
    layout.Row();
    layout.Stretch();
    layout.Button(platform::kIdOk, "OK");
    layout.Stretch();
    layout.Button(Logic::kIdHelp, "Hilfe");
    layout.Stretch();
    layout.End();
    layout.Finish();
    m_view.SetDefaultButton(platform::kIdOk);
    logic.OnInitDialog(this);
    // Bound last, so size events sent while the constructor fills and places the window do not
    // call into the logic.
    Bind(wxEVT_SIZE, &CDlgProviderCheckResultWnd::OnSize, this);
}

void CDlgProviderCheckResultWnd::SetColumns(const Texts& headers, const Widths& widths)
{
    // The widths are read with the headers' index, so there must be at least one width for each
    // header.
    for (size_t column = 0; column < headers.size(); ++column)
        m_view.InsertColumn(Logic::kIdList, static_cast<int>(column), headers[column],
                            widths[column], platform::ColumnAlign::Left);
}

void CDlgProviderCheckResultWnd::SetColumnWidths(const Widths& widths)
{
    for (size_t column = 0; column < widths.size(); ++column)
        m_view.SetColumnWidth(Logic::kIdList, static_cast<int>(column), widths[column]);
    // The new widths may have made the second column too narrow for the notice again.
    FitNoResultsRow();
}

void CDlgProviderCheckResultWnd::AddRow(const Texts& texts)
{
    m_view.AddRow(Logic::kIdList, {texts.begin(), texts.end()});
    // The size is tested first, so a row with a single text is never read past its end. The flag
    // stays set for later width changes.
    if (texts.size() > 1 && texts[1] == Logic::kNoResults)
    {
        m_bNoResults = true;
        FitNoResultsRow();
    }
}

void CDlgProviderCheckResultWnd::FitNoResultsRow()
{
    // the notice's column is as wide as the notice, not cut like a name
    constexpr int kMargin = 12;
    // The column only grows: with a notice 150 wide, 162 are needed, so a column of 100 becomes
    // 162 and one of 200 stays.
    const int needed = m_view.GetTextWidth(Logic::kIdList, Logic::kNoResults) + kMargin;
    if (m_bNoResults && m_view.GetColumnWidth(Logic::kIdList, 1) < needed)
        m_view.SetColumnWidth(Logic::kIdList, 1, needed);
}

void CDlgProviderCheckResultWnd::ShowRow(int row)
{
    m_view.EnsureRowVisible(Logic::kIdList, row);
    m_view.SelectRow(Logic::kIdList, row);
}

CSettings::Rect CDlgProviderCheckResultWnd::GetWindowRect()
{
    const wxRect rect = GetScreenRect();
    // Right and bottom lie one past the last pixel, unlike wxRect's GetRight: left 100 and width
    // 400 give 500, not 499. SetWindowRect subtracts them again and gets the same 400.
    return {rect.GetLeft(), rect.GetTop(), rect.GetLeft() + rect.GetWidth(),
            rect.GetTop() + rect.GetHeight()};
}

void CDlgProviderCheckResultWnd::SetWindowRect(const CSettings::Rect& rect)
{
    // never smaller than the controls need
    wxSize size(rect.right - rect.left, rect.bottom - rect.top);
    // Each side is raised by itself: 300 x 200 with a least size of 350 x 180 becomes 350 x 200.
    size.IncTo(GetMinSize());
    SetSize(rect.left, rect.top, size.x, size.y);
}

void CDlgProviderCheckResultWnd::SetWindowSize(int width, int height)
{
    wxSize size(width, height);
    size.IncTo(GetMinSize());
    SetSize(size);
}

int CDlgProviderCheckResultWnd::GetListClientWidth()
{
    // The client width leaves out the list's border and is then converted by the list, so it is
    // not in raw screen pixels.
    return m_pList->ToDialogPixels(m_pList->GetClientSize().x);
}

void CDlgProviderCheckResultWnd::ShowRichHelp(const std::string& text)
{
    CDlgRichInfo::Show(text, 1);
}

bool CDlgProviderCheckResultWnd::OnControl(const platform::ControlEvent& event)
{
    // Without a logic the click is left to the view.
    if (event.action != platform::ControlAction::Click || !m_pLogic)
        return false;
    switch (event.id)
    {
    case platform::kIdOk:
    case platform::kIdCancel:
        // closing in any way is OK; the view closes the window afterwards
        m_pLogic->OnOK();
        return false;
    case Logic::kIdHelp:
        m_pLogic->OnHelp();
        return true;
    default:
        return false;
    }
}

void CDlgProviderCheckResultWnd::OnSize(wxSizeEvent& event)
{
    // Lets wx go on with its own size handling, also when the method returns early below.
    event.Skip();
    if (!m_pLogic)
        return;
    Layout(); // the list's new width first
    const wxSize size = GetSize();
    // The logic gets the size of the whole window with its frame, the same measure SetWindowSize
    // takes.
    m_pLogic->OnSize(size.x, size.y);
}
