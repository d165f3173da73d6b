/*
 * Manages providers' own phonebook entries and the redial settings, writing each change at once.
 * OnInitDialog loads the numbers and fills two lists, one of all providers and one of those with a
 * stored assignment. A selection in either list sets the shared m_pProvider, which
 * OnEditProviderEntry works on, while deletion goes by the row selected in the assigned list. The
 * controller creates and deletes entries; the dialog's own store is reloaded afterwards to show
 * the result. The model, settings and controller are borrowed and may be null.
 */
#include "ui/core/DlgRasSettings.h"

#include "connection/ActiveProvider.h"
#include "connection/DialerProtectionCheck.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "rasdial/RasEntry.h"
#include "rasdial/RasStandardUI.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/AllowedRasEntries.h"
#include "ui/core/DialogHelp.h"

using platform::ControlAction;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextDeleteQuestion = 5121;
constexpr unsigned kHelpText = 5138;
constexpr unsigned kHelpSettingsText = 5139;
// Bounds the spin controls, not typed input: 250 redials can still be typed, as TakeNumber checks
// against kMaxAttempts.
constexpr int kSpinHigh = 100;

// Accepts one optional sign followed by digits alone: "+5" passes, while "", "-" and "1.5" fail.
// It does not check the size of the number.
bool IsWholeNumber(const std::string& text)
{
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}
} // namespace

void CDlgRasSettings::SetTarifModel(CTarifModel* model)
{
    m_pModel = model;
    if (model)
        model->ConnectStore(m_store);
}

void CDlgRasSettings::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    // Points at the model's list and copies nothing, so the model must outlive the use of this
    // dialog.
    m_pProviders = m_pModel ? &m_pModel->GetProviderList() : nullptr;
    if (!m_pView)
        return;
    CDialogHelp::SetToolTips(*m_pView,
                             {kStandard, kEditStandard, kProviders, kAssigned, kProviderName,
                              kEditProvider, kDelete, kAttempts, kWait, platform::kIdOk, kHelp});
    m_pView->SetSpinRange(kAttemptsSpin, 0, kSpinHigh);
    m_pView->SetSpinRange(kWaitSpin, 0, kSpinHigh);
    CSettings own;
    // The setting includes the first attempt and the edit shows redials: a stored 4 appears as 3,
    // and OnChangeAttempts adds the 1 back.
    m_nAttempts = own.GetMaxDialAttempts() - 1;
    m_nWait = own.GetWaitingTimeForDialAttempts();
    // as text: the spins' range would cut a larger stored value
    m_pView->SetItemText(kAttempts, std::to_string(m_nAttempts));
    m_pView->SetItemText(kWait, std::to_string(m_nWait));
    FillAssignedList();
    FillProviderList();
    m_strStandard = kProductEntryName;
    m_pView->SetItemText(kStandard, m_strStandard);
    m_pView->EnableItem(kStandard, false);
    m_pView->EnableItem(kProviderName, false);
}

bool CDlgRasSettings::OnControl(const platform::ControlEvent& event)
{
    switch (event.action)
    {
    case ControlAction::SelectionChange:
        if (event.id == kProviders)
            OnSelectProvider();
        else if (event.id == kAssigned)
            OnSelectAssigned();
        else
            return false;
        return true;
    case ControlAction::DoubleClick:
        if (event.id == kProviders)
        {
            // Selecting first makes sure m_pProvider is the double-clicked row's provider before
            // the edit starts.
            OnSelectProvider();
            OnEditProviderEntry();
        }
        else if (event.id == kAssigned)
        {
            OnSelectAssigned();
            OnDeleteProviderEntry();
        }
        else
            return false;
        return true;
    case ControlAction::TextChange:
        if (event.id == kAttempts)
            OnChangeAttempts();
        else if (event.id == kWait)
            OnChangeWait();
        else
            return false;
        return true;
    case ControlAction::Click:
        break;
    default:
        return false;
    }
    switch (event.id)
    {
    case kEditStandard:
        OnEditStandardEntry();
        return true;
    case kEditProvider:
        OnEditProviderEntry();
        return true;
    case kDelete:
        OnDeleteProviderEntry();
        return true;
    case kHelp:
        OnHelp();
        return true;
    default:
        return false;
    }
}

// Joins the store's records with the provider list by id, in the store's order. A record whose
// provider is not in the list gets no row. The row key holds the id, through which selection and
// deletion find the provider again.
void CDlgRasSettings::FillAssignedList()
{
    m_store.Reload();
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kAssigned);
    if (!m_pProviders)
        return;
    for (const CAssignmentEntry& record : m_store.GetEntries())
        for (CTarifProvider* provider : *m_pProviders)
            if (provider->GetId() == record.m_strProviderId)
            {
                const int row = m_pView->AddRow(kAssigned, {provider->GetName()});
                m_pView->SetRowKey(kAssigned, row, provider->GetId());
                break;
            }
}

void CDlgRasSettings::FillProviderList()
{
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kProviders);
    if (!m_pProviders)
        return;
    for (CTarifProvider* provider : *m_pProviders)
    {
        const int row = m_pView->AddRow(kProviders, {provider->GetName()});
        m_pView->SetRowKey(kProviders, row, provider->GetId());
    }
}

void CDlgRasSettings::OnSelectProvider()
{
    const int row = m_pView ? m_pView->GetSelectedRow(kProviders) : -1;
    if (row < 0 || !m_pModel)
        return;
    m_pProvider = m_pModel->FindProvider(m_pView->GetRowKey(kProviders, row));
    m_strProvider = m_pProvider ? m_pProvider->GetName() : std::string();
    m_pView->SetItemText(kProviderName, m_strProvider);
    // One list at a time shows a selection, as both feed m_pProvider. Should clearing raise a
    // change event, OnSelectAssigned returns at its negative row and leaves the provider just set.
    m_pView->SelectRow(kAssigned, -1);
}

void CDlgRasSettings::OnSelectAssigned()
{
    const int row = m_pView ? m_pView->GetSelectedRow(kAssigned) : -1;
    if (row < 0 || !m_pModel)
        return;
    m_pProvider = m_pModel->FindProvider(m_pView->GetRowKey(kAssigned, row));
    m_strProvider = m_pProvider ? m_pProvider->GetName() : std::string();
    m_pView->SetItemText(kProviderName, m_strProvider);
    m_pView->SelectRow(kProviders, -1);
}

void CDlgRasSettings::ShowEntryDialog(const std::string& entry)
{
    CRasStandardUI ui;
    ui.InitRasUI();
    // The dialog call needs a writable character buffer, so it gets a copy instead of the caller's
    // constant string.
    std::string name = entry;
    ui.ShowPhonebookDlg(nullptr, name.data());
}

void CDlgRasSettings::OnEditStandardEntry()
{
    ShowEntryDialog(kProductEntryName);
}

// Makes the entry first if the provider is not registered yet, then opens it in the system's
// dialog. The name comes from the store and not from the creation call, so new and existing
// entries take the same path.
void CDlgRasSettings::OnEditProviderEntry()
{
    if (m_strProvider.empty() || !m_pProvider || !m_pController)
        return;
    // Held locally so that the rest works on the same provider, even if refilling the lists
    // changes the selection.
    CTarifProvider* provider = m_pProvider;
    int result = 0;
    if (!provider->IsRegistered())
    {
        std::string created;
        result = m_pController->CreateProviderEntry(provider, created);
    }
    // Both lists are refilled before the result is checked, so they show the stored state after a
    // failed creation too.
    FillProviderList();
    FillAssignedList();
    if (result != 0)
        return;

    m_store.Reload();
    std::string entry;
    double date = 0.0;
    if (!m_store.Lookup(provider->GetId(), entry, date))
        return;
    ShowEntryDialog(entry);
    // Read after the dialog closes, because the user may have changed the number there. The
    // allowed entry must carry the number the phonebook holds now.
    CEntryNumber number;
    CDialerProtectionCheck::ReadEntryNumber(m_pController->GetSession(), entry, number);
    CAllowedRasEntries::MakeKnown(entry, number.Joined());
    if (m_pSettings)
        CAllowedRasEntries::Add(*m_pSettings, entry, number.Joined());
}

void CDlgRasSettings::OnDeleteProviderEntry()
{
    if (!m_pView)
        return;
    // Deletion needs a row in the assigned list; a provider chosen in the other list does not
    // count and brings up the warning.
    const int row = m_pView->GetSelectedRow(kAssigned);
    const std::string caption = platform::ProgramString(kTextProgramTitle);
    if (row < 0)
    {
        platform::AskUser(kNoneSelected, caption, platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning);
        return;
    }
    if (platform::AskUser(platform::ProgramString(kTextDeleteQuestion), caption,
                          platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return;
    // The row key is read before the refill below, which deletes the rows.
    CTarifProvider* provider =
        m_pModel ? m_pModel->FindProvider(m_pView->GetRowKey(kAssigned, row)) : nullptr;
    if (provider && m_pController)
        m_pController->DeleteProviderEntry(provider);
    FillProviderList();
    FillAssignedList();
}

// Writes value only on success, so a rejected edit leaves the caller's member and the stored
// setting as they were. Callers must have checked m_pView, which is used here without a test.
bool CDlgRasSettings::TakeNumber(int id, int high, int& value)
{
    const std::string text = platform::Trim(m_pView->GetItemText(id));
    // an edit emptied to type anew holds no number yet
    if (text.empty())
        return false;
    bool ok = false;
    const int number = platform::ParseInt(text, &ok);
    // The digit test refuses text such as "12a" whatever ParseInt makes of it. "-3" passes this
    // test and gets the range message below instead.
    if (!ok || !IsWholeNumber(text))
    {
        platform::AskUser("Geben Sie bitte eine ganze Zahl ein.",
                          platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning);
        return false;
    }
    if (number < 0 || number > high)
    {
        platform::AskUser(
            platform::FormatC("Geben Sie bitte eine ganze Zahl zwischen 0 und %d ein.", high),
            platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
            platform::PromptIcon::Warning);
        return false;
    }
    value = number;
    return true;
}

void CDlgRasSettings::OnChangeAttempts()
{
    if (!m_pView || !TakeNumber(kAttempts, kMaxAttempts, m_nAttempts))
        return;
    // Written through a settings object of its own, as OnInitDialog reads it, and not through
    // m_pSettings.
    CSettings own;
    // the setting counts every attempt, the edit the redials
    own.SetMaxDialAttempts(m_nAttempts + 1);
}

void CDlgRasSettings::OnChangeWait()
{
    // no more than the setting takes: a longer pause would read as the default
    if (!m_pView || !TakeNumber(kWait, CSettings::kMaxDialPauseSeconds, m_nWait))
        return;
    CSettings own;
    own.SetWaitingTimeForDialAttempts(m_nWait);
}

void CDlgRasSettings::OnHelp()
{
    CDialogHelp::Show(m_pSettings, kHelpTopic, {kHelpText, kHelpSettingsText}, m_pHelpWindow);
}
