/*
 * Gives wizard pages their default control handling, which claims no event, and sets the hint line
 * together with the matching buttons.
 */
#include "ui/core/WzdPage.h"

bool CWzdPage::OnControl(const platform::ControlEvent&)
{
    return false;
}

void CWzdPage::SetButtons(unsigned buttons)
{
    if (Sheet())
        Sheet()->SetWizardButtons(buttons);
}

void CWzdPage::ShowFinish(bool finish, bool back)
{
    if (m_pView)
        m_pView->SetItemText(kHintLine, finish ? kFinishHint : kNextHint);
    // Next and Finish exclude each other; Back is independent.
    SetButtons((back ? platform::kWizardBack : 0u) |
               (finish ? platform::kWizardFinish : platform::kWizardNext));
}
