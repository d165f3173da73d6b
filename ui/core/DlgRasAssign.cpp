/*
 * Lets the user pick a provider for one phonebook entry and keeps the choice in m_pProvider for
 * the caller. The caller sets the entry's number and the taken ids first, since OnInitDialog uses
 * the number for its proposal and OnOK checks against the ids. Each selection change looks the
 * provider up by its row key and refreshes the detail fields.
 */
#include "ui/core/DlgRasAssign.h"

#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/DialogHelp.h"

#include <algorithm>

using platform::ControlAction;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextAlreadyAssigned = 5549;
constexpr unsigned kHelpText = 5559;
constexpr unsigned kHelpCheckText = 5560;
} // namespace

CDlgRasAssign::CDlgRasAssign(CTarifModel* model, CSettings* settings)
    : m_pModel(model), m_pSettings(settings)
{
}

void CDlgRasAssign::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kProvider);
    m_pView->AddRow(kProvider, {kNoTarif});
    // Row 0 is the line for no tariff, so it stays selected when no number matches.
    int proposal = 0;
    const std::string number = platform::Trim(m_strEntryNumber);
    if (m_pModel)
    {
        for (CTarifProvider* provider : m_pModel->GetProviderList())
        {
            // Pads or cuts the name to exactly 40 characters: a name of 5 gets 35 blanks. As the
            // text may be cut, the id travels as the row key.
            const int row = m_pView->AddRow(
                kProvider, {platform::FormatC("%-40.40s", provider->GetName().c_str())});
            m_pView->SetRowKey(kProvider, row, provider->GetId());
            // the last one with the number wins
            if (platform::Trim(provider->GetPhoneNumber()) == number)
                proposal = row;
        }
    }
    m_pView->SelectRow(kProvider, proposal);
    OnSelectionChange();
}

bool CDlgRasAssign::OnControl(const platform::ControlEvent& event)
{
    if (event.id == kProvider && event.action == ControlAction::SelectionChange)
    {
        OnSelectionChange();
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case platform::kIdOk:
        // A refused OK still counts as handled; the dialog just stays open.
        if (OnOK() && m_pView)
            m_pView->EndDialog(platform::kIdOk);
        return true;
    case kHelp:
        OnHelp();
        return true;
    default:
        return false;
    }
}

void CDlgRasAssign::OnSelectionChange()
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(kProvider);
    // Row 0 was given no key, and a negative row means no selection; both end with a null provider
    // and empty fields.
    const std::string id = row > 0 ? m_pView->GetRowKey(kProvider, row) : std::string();
    m_pProvider = m_pModel && !id.empty() ? m_pModel->FindProvider(id) : nullptr;
    if (!m_pProvider)
    {
        for (const int field : {kNumber, kPrice, kRegistration, kFreeMinutes})
            m_pView->SetItemText(field, "");
        return;
    }
    m_pView->SetItemText(kNumber, m_pProvider->GetPhoneNumber());
    m_pView->SetItemText(kPrice,
                         platform::FormatC("%.2f", static_cast<double>(m_pProvider->GetPrice())));
    m_pView->SetItemText(kRegistration, m_pProvider->IsRegistrationRequired() ? "Ja" : "Nein");
    m_pView->SetItemText(kFreeMinutes, m_pProvider->HasFreeMinutes() ? "Ja" : "Nein");
}

bool CDlgRasAssign::OnOK()
{
    // Reads the selection again, so the check and GetProvider match the list even if no change
    // event came before the click. A null provider passes, and the caller must treat it as no
    // choice.
    OnSelectionChange();
    if (m_pProvider && std::find(m_assignedIds.begin(), m_assignedIds.end(),
                                 m_pProvider->GetId()) != m_assignedIds.end())
    {
        platform::AskUser(platform::ProgramString(kTextAlreadyAssigned),
                          platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning);
        return false;
    }
    return true;
}

void CDlgRasAssign::OnHelp()
{
    CDialogHelp::Show(m_pSettings, kHelpTopic, {kHelpText, kHelpCheckText}, m_pHelpWindow);
}
