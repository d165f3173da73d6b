/*
 * Filters the providers by six flags and by two texts of provider ids, one for providers hidden by
 * hand and one for those shown against the filter. A click on a flag or a move changes the
 * members, stores them in the settings and then refills both lists from the tariff model, which is
 * why storing comes before FillLists. OnInitDialog keeps a second copy of flags and texts for
 * OnCancel to write back. OK has nothing left to store and just refuses an empty shown list.
 */
#include "ui/core/DlgProviderSelect.h"

#include "platform/base/Files.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"

using platform::ControlAction;

namespace
{
constexpr const char* kErrorCaption = "Fehler";
constexpr char kSeparator = '<';

// The flag boxes with the filter's members.
struct FlagBox
{
    int id;
    // A pointer to member lets one loop read or write the flags by table instead of naming each.
    bool CTarifFilter::*flag;
};
// Ties box to flag in one place; CheckBoxes, OnFlagClicked and OnControl walk this table, so a new
// flag box needs just a row here.
constexpr FlagBox kFlagBoxes[] = {
    {CDlgProviderSelect::kTakt1, &CTarifFilter::m_bTakt1},
    {CDlgProviderSelect::kTakt60, &CTarifFilter::m_bTakt60},
    {CDlgProviderSelect::kWithRegistration, &CTarifFilter::m_bWithRegistration},
    {CDlgProviderSelect::kWithoutRegistration, &CTarifFilter::m_bWithoutRegistration},
    {CDlgProviderSelect::kNoDialInFee, &CTarifFilter::m_bNoDialInFee},
    {CDlgProviderSelect::kNoBaseFee, &CTarifFilter::m_bNoBaseFee},
};

// The start of the first piece between separators that is the id; npos when none is.
size_t FindWholeId(const std::string& text, const std::string& id)
{
    // An empty id would otherwise match the empty piece of an empty text.
    if (id.empty())
        return std::string::npos;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(kSeparator, start);
        if (end == std::string::npos)
            end = text.size();
        // Comparing whole pieces keeps "12" from matching inside "123": in "123<12" the first
        // piece fails and the result is 4, the start of the second.
        if (text.compare(start, end - start, id) == 0)
            return start;
        // After the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return std::string::npos;
}
} // namespace

CDlgProviderSelect::CDlgProviderSelect(CSettings& settings, CTarifModel& model)
    : m_settings(settings), m_model(model)
{
}

bool CDlgProviderSelect::ContainsId(const std::string& text, const std::string& id)
{
    return FindWholeId(text, id) != std::string::npos;
}

bool CDlgProviderSelect::RemoveId(std::string& text, const std::string& id)
{
    const size_t p = FindWholeId(text, id);
    if (p == std::string::npos)
        return false;
    const size_t n = text.size();
    const size_t length = id.size();
    // One separator goes with the id, so none is left doubled or dangling. From "a<b<c", removing
    // "a" drops the one after it and gives "b<c"; removing "c" drops the one before it and gives
    // "a<b"; removing "b" joins "a" and "<c".
    if (p == 0)
        text = n == length ? std::string() : text.substr(length + 1);
    else if (n == p + length)
        text = text.substr(0, p - 1);
    else
        text = text.substr(0, p - 1) + text.substr(p + length);
    return true;
}

void CDlgProviderSelect::AppendId(std::string& text, const std::string& id)
{
    if (text.empty())
        text = id;
    else
        text += kSeparator + id;
}

void CDlgProviderSelect::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    // The saved copies must be taken here, before the first click can overwrite the settings.
    m_strFilterProvider = m_strFilterProviderSaved = m_settings.GetFilterProvider();
    m_strNotInFilter = m_strNotInFilterSaved = m_settings.GetNotInFilterProvider();
    m_filter.Load(m_settings);
    m_filterSaved = m_filter;
    FillLists();
    CheckBoxes();
}

void CDlgProviderSelect::CheckBoxes()
{
    if (!m_pView)
        return;
    for (const FlagBox& box : kFlagBoxes)
        m_pView->SetCheck(box.id, m_filter.*box.flag);
}

void CDlgProviderSelect::FillLists()
{
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kShownList);
    m_pView->DeleteAllRows(kHiddenList);
    const auto add = [this](int list, const CTarifDatabase::ProviderList& providers)
    {
        for (CTarifProvider* provider : providers)
        {
            const int row = m_pView->AddRow(list, {provider->GetName()});
            // The id as row key lets Move find the provider without relying on its displayed name.
            m_pView->SetRowKey(list, row, provider->GetId());
        }
    };
    add(kShownList, m_model.BuildFilterLists());
    add(kHiddenList, m_model.GetDatabase().GetExcludedList());
}

bool CDlgProviderSelect::OnControl(const platform::ControlEvent& event)
{
    if (event.action == ControlAction::DoubleClick)
    {
        if (event.id == kShownList)
            OnHide();
        else if (event.id == kHiddenList)
            OnShow();
        else
            return false;
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    // The flag boxes share one handler, so they are looked up in the table before the switch deals
    // with the buttons.
    for (const FlagBox& box : kFlagBoxes)
        if (event.id == box.id)
        {
            OnFlagClicked();
            return true;
        }
    switch (event.id)
    {
    case kHide:
        OnHide();
        return true;
    case kShow:
        OnShow();
        return true;
    case kReset:
        OnReset();
        return true;
    case kHelp:
        OnHelp();
        return true;
    case platform::kIdOk:
        if (OnOK() && m_pView)
            m_pView->EndDialog(platform::kIdOk);
        return true;
    case platform::kIdCancel:
        OnCancel();
        if (m_pView)
            m_pView->EndDialog(platform::kIdCancel);
        return true;
    default:
        return false;
    }
}

void CDlgProviderSelect::OnFlagClicked()
{
    if (!m_pView)
        return;
    // Reads back all the boxes, not just the clicked one, so filter and controls cannot drift
    // apart.
    for (const FlagBox& box : kFlagBoxes)
        m_filter.*box.flag = m_pView->IsChecked(box.id);
    m_filter.Save(m_settings);
    FillLists();
}

void CDlgProviderSelect::StoreTexts()
{
    m_settings.SetNotInFilterProvider(m_strNotInFilter);
    m_settings.SetFilterProvider(m_strFilterProvider);
}

void CDlgProviderSelect::Move(int list, std::string& remove, std::string& append)
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(list);
    if (row < 0)
        return;
    // The id has to be fetched before FillLists empties the rows.
    const std::string id = m_pView->GetRowKey(list, row);
    // An id in the opposite text marks an earlier move, and taking it out undoes that move. Hiding
    // "7" while m_strNotInFilter is "3<7" leaves "3" and adds nothing; if it is not there, "7" is
    // appended to m_strFilterProvider. A single move thus never puts the id into both texts.
    if (!RemoveId(remove, id))
        AppendId(append, id);
    StoreTexts();
    FillLists();
}

void CDlgProviderSelect::OnHide()
{
    Move(kShownList, m_strNotInFilter, m_strFilterProvider);
}

void CDlgProviderSelect::OnShow()
{
    Move(kHiddenList, m_strFilterProvider, m_strNotInFilter);
}

void CDlgProviderSelect::OnReset()
{
    m_strNotInFilter.clear();
    m_strFilterProvider.clear();
    StoreTexts();
    // A default-constructed filter supplies the reset flags. The saved copies stay as they were,
    // so cancelling still undoes a reset.
    m_filter = CTarifFilter();
    m_filter.Save(m_settings);
    CheckBoxes();
    FillLists();
}

bool CDlgProviderSelect::OnOK()
{
    // Counts the rows on display, so it catches an empty result whether flags or moves caused it.
    if (m_pView && m_pView->GetRowCount(kShownList) == 0)
    {
        platform::AskUser(kAllHidden, kErrorCaption, platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning);
        return false;
    }
    return true;
}

void CDlgProviderSelect::OnCancel()
{
    // Restores the settings alone; members and lists keep the discarded state, since OnControl
    // closes the dialog right after.
    m_settings.SetNotInFilterProvider(m_strNotInFilterSaved);
    m_filterSaved.Save(m_settings);
    m_settings.SetFilterProvider(m_strFilterProviderSaved);
}

void CDlgProviderSelect::OnHelp()
{
    const std::string folder = m_settings.GetPATH();
    if (!folder.empty())
        platform::OpenHelpTopic(platform::JoinPath(folder, "help"), kHelpTopic);
}
