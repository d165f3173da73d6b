/*
 * Runs the setup wizard's mailbox and speed-test pages as a wizard of two steps. The constructor
 * puts both into update mode, SetSettings gives them the settings they work with, and SaveSettings
 * writes their answers. Captions and help texts come from CWzdSheetOption, with the index
 * translated to its step.
 */
#include "ui/core/WzdSheetUpdate.h"

#include "settings/Settings.h"
#include "ui/core/DialogHelp.h"
#include "ui/core/WzdSheetOption.h"

CWzdSheetUpdate::CWzdSheetUpdate()
{
    // Set this early because the pages read the flag when they open and when they become active.
    m_page3.SetUpdateMode(true);
    m_page5.SetUpdateMode(true);
}

void CWzdSheetUpdate::SetSettings(CSettings* settings)
{
    m_pSettings = settings;
    m_page3.SetSettings(settings);
    m_page5.SetSettings(settings);
}

CWzdPage& CWzdSheetUpdate::PageAt(int index)
{
    // Any index other than 1 gives the mailbox page, which is why SetPageView tests the range
    // first.
    if (index == kPageProviderTest)
        return m_page5;
    return m_page3;
}

platform::SheetPage& CWzdSheetUpdate::Page(int index)
{
    return PageAt(index);
}

platform::DialogHandler& CWzdSheetUpdate::Handler(int index)
{
    return PageAt(index);
}

void CWzdSheetUpdate::SetPageView(int index, platform::DialogView* view)
{
    if (index >= 0 && index < kPageCount)
        PageAt(index).SetView(view);
}

std::string CWzdSheetUpdate::PageTitle(int index)
{
    // Index 0 becomes step 2 and index 1 becomes step 3, while -1 makes the setup wizard answer
    // with its general caption.
    return CWzdSheetOption::PageTitle(index == kPageMailbox ? CWzdSheetOption::kStepMailbox
                                      : index == kPageProviderTest
                                          ? CWzdSheetOption::kStepProviderTest
                                          : -1);
}

int CWzdSheetUpdate::PageTemplate(int index)
{
    return index == kPageMailbox        ? CWzdPageOption3::IDD
           : index == kPageProviderTest ? CWzdPageOption5::IDD
                                        : 0;
}

void CWzdSheetUpdate::OnHelp(int pageIndex)
{
    if (m_pHelpWindow)
        m_pHelpWindow->ShowHelpText(HelpText(pageIndex));
}

std::string CWzdSheetUpdate::HelpText(int pageIndex)
{
    return CWzdSheetOption::HelpText(pageIndex == kPageMailbox
                                         ? CWzdSheetOption::kStepMailbox
                                         : CWzdSheetOption::kStepProviderTest);
}

void CWzdSheetUpdate::SaveSettings()
{
    if (!m_pSettings)
        return;
    m_pSettings->SetProviderCheck(m_page5.GetProviderCheck());
    m_page3.Store(*m_pSettings);
}
