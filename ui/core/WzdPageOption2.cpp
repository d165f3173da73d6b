/*
 * Fills the device list from the controller, preselects a dial-up device and keeps the chosen name
 * and type as the page's answers. Opening the page and changing the selection both end in
 * OnSelChangeDevice, which fetches name and type anew from the controller. The dial string is
 * taken from the view only when the page is left.
 */
#include "ui/core/WzdPageOption2.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"

namespace
{
constexpr unsigned kTextNoDevice = 5510;
constexpr unsigned kTextProgramTitle = 138;
} // namespace

void CWzdPageOption2::OnInitPage()
{
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kDevice);
    m_pView->SetItemText(kDialString, m_strDialString);
    if (!m_pController)
        return;
    const std::vector<std::string> devices = m_pController->GetDeviceList();
    int chosen = -1;
    for (size_t i = 0; i < devices.size(); ++i)
    {
        const int row = m_pView->AddRow(kDevice, {devices[i]});
        // The row carries the device's index, which OnSelChangeDevice passes back to GetDevice, so
        // the lookup does not depend on the row's position.
        m_pView->SetRowData(kDevice, row, static_cast<int64_t>(i));
        std::string name, type;
        m_pController->GetDevice(name, type, static_cast<int>(i));
        if (chosen < 0 && (type == "isdn" || type == "modem"))
            chosen = row;
    }
    // The first ISDN or modem device wins; without one row 0 is taken, and an empty list leaves
    // -1.
    if (chosen < 0 && m_pView->GetRowCount(kDevice) > 0)
        chosen = 0;
    m_pView->SelectRow(kDevice, chosen);
    OnSelChangeDevice();
}

void CWzdPageOption2::OnSetActive()
{
    ShowFinish(false, true);
}

void CWzdPageOption2::OnSelChangeDevice()
{
    // Cleared first, so that without a selection or a controller the previous device's values do
    // not remain.
    m_strDeviceName.clear();
    m_strDeviceType.clear();
    const int row = m_pView ? m_pView->GetSelectedRow(kDevice) : -1;
    if (row >= 0 && m_pController)
        m_pController->GetDevice(m_strDeviceName, m_strDeviceType,
                                 static_cast<int>(m_pView->GetRowData(kDevice, row)));
}

bool CWzdPageOption2::OnKillActive()
{
    // The text is cut after ten characters: "0123456789W" is kept as "0123456789".
    if (m_pView)
        m_strDialString = m_pView->GetItemText(kDialString).substr(0, kMaxDialString);
    return true;
}

int CWzdPageOption2::OnWizardNext()
{
    if (m_pView && m_pView->GetSelectedRow(kDevice) >= 0)
        return kNeighbour;
    platform::AskUser(platform::ProgramString(kTextNoDevice),
                      platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
                      platform::PromptIcon::Warning);
    return kStay;
}

bool CWzdPageOption2::OnControl(const platform::ControlEvent& event)
{
    if (event.id != kDevice || event.action != platform::ControlAction::SelectionChange)
        return false;
    OnSelChangeDevice();
    return true;
}
