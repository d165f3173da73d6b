/*
 * Holds the four option pages and links them to the settings, the controller and the main dialog.
 * OnInitDialog loads the provider-test values and picks the first page, while the other pages load
 * themselves when they are initialised. ApplyChanges then writes the pages' values back in one go.
 * Page numbers are turned into objects, titles and help topics by separate switches, so a new page
 * must be added to each of them.
 */
#include "ui/core/Psh_Sheet.h"

#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/DialogView.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"
#include "ui/core/OptionsOwner.h"

#include <string>

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextDeviceProblem = 5588;
// the help file's contents
constexpr int kHelpContents = 0;
} // namespace

// The pages receive a sheet still under construction, so their constructors may keep the reference
// but must not call through it.
CPsh_Sheet::CPsh_Sheet()
    : m_pageProviderTest(*this), m_pageErweitert(*this), m_pageKosten(*this), m_pageOptionen(*this)
{
}

// The pages derive from both SheetPage and DialogHandler. The template keeps one switch for the
// two roles and lets the compiler convert to the base asked for. An unknown index yields the
// Standard page, so there is always a reference to return.
template <class Role> Role& CPsh_Sheet::PageAs(int index)
{
    switch (index)
    {
    case kPageErweitert:
        return m_pageErweitert;
    case kPageProviderTest:
        return m_pageProviderTest;
    case kPageKosten:
        return m_pageKosten;
    default:
        return m_pageOptionen;
    }
}

platform::SheetPage& CPsh_Sheet::Page(int index)
{
    return PageAs<platform::SheetPage>(index);
}

platform::DialogHandler& CPsh_Sheet::Handler(int index)
{
    return PageAs<platform::DialogHandler>(index);
}

void CPsh_Sheet::SetPageView(int index, platform::DialogView* view)
{
    switch (index)
    {
    case kPageStandard:
        m_pageOptionen.SetView(view);
        break;
    case kPageErweitert:
        m_pageErweitert.SetView(view);
        break;
    case kPageProviderTest:
        m_pageProviderTest.SetView(view);
        break;
    case kPageKosten:
        m_pageKosten.SetView(view);
        break;
    default:
        break;
    }
}

const char* CPsh_Sheet::PageTitle(int index)
{
    switch (index)
    {
    case kPageErweitert:
        return "     Erweitert      ";
    case kPageProviderTest:
        return "    Anbieter-Test     ";
    case kPageKosten:
        return "       Kosten        ";
    default:
        return "     Standard     ";
    }
}

int CPsh_Sheet::OnInitDialog(platform::DialogView* buttons)
{
    if (buttons)
    {
        buttons->SetItemText(platform::kIdCancel, "Abbrechen");
        buttons->SetItemText(platform::kIdHelp, "&Hilfe");
    }
    // page Standard stores only what a page of this showing holds
    m_pageOptionen.ForgetInitialisation();
    // One number holds both switch and choice: 0 or less is off, and n above 0 is on with choice n
    // - 1. A stored 3 gives m_nWhen 2, which ApplyChanges writes back as 3. When the test is off,
    // the choice is not kept.
    const int check = m_pSettings ? m_pSettings->GetProviderCheck() : 0;
    m_pageProviderTest.m_bActivate = check > 0;
    m_pageProviderTest.m_nWhen = check > 0 ? check - 1 : 0;
    m_pageProviderTest.m_bQuickTestHint = m_pSettings && m_pSettings->GetShowQuickTestInfo();
    // The start page has its own numbering, which is mapped to page indexes here; an unknown value
    // opens Standard.
    switch (m_nStartPage)
    {
    case kStartStandard:
        return kPageStandard;
    case kStartErweitert:
        return kPageErweitert;
    case kStartKosten:
        return kPageKosten;
    case kStartProviderTest:
        return kPageProviderTest;
    default:
        return kPageStandard;
    }
}

int CPsh_Sheet::HelpTopic(int pageIndex)
{
    switch (pageIndex)
    {
    case kPageStandard:
        return 2000;
    case kPageErweitert:
        return 2100;
    case kPageProviderTest:
        return 2200;
    case kPageKosten:
        return 2300;
    default:
        return kHelpContents;
    }
}

void CPsh_Sheet::OnHelp(int pageIndex)
{
    const std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    // Without settings or a program folder there is no path to the help file, and the call does
    // nothing.
    if (!folder.empty())
        platform::OpenHelpTopic(platform::JoinPath(folder, "help"), HelpTopic(pageIndex));
}

// A letter in the dial string overrides the type of the chosen device. The test for m comes last
// and wins if both letters occur: "i0" gives "isdn", "im0" gives "modem", and "0," keeps the given
// type.
std::string CPsh_Sheet::DeviceTypeFor(const std::string& deviceType, const std::string& dialString)
{
    std::string type = deviceType;
    if (dialString.find_first_of("iI") != std::string::npos)
        type = "isdn";
    if (dialString.find_first_of("mM") != std::string::npos)
        type = "modem";
    return type;
}

void CPsh_Sheet::ApplyChanges()
{
    if (!m_pSettings)
        return;
    CPpg_Optionen& standard = m_pageOptionen;
    // A page never opened in this showing holds defaults or values from an earlier one, and
    // storing them would overwrite the user's settings.
    if (standard.IsInitialised())
    {
        m_pSettings->SetDefaultDialString(standard.m_strDialString);
        m_pSettings->SetDefaultDFUDeviceTyp(
            DeviceTypeFor(standard.m_strDeviceType, standard.m_strDialString));
        m_pSettings->SetDefaultDFUDeviceName(standard.m_strDeviceName);
        m_pSettings->SetDefaultConnection(standard.m_strDefaultConnection);
        m_pSettings->SetAutomatic(standard.m_bAutoConnect ? "1" : "0");
        m_pSettings->SetUpdateFrequence(std::to_string(standard.m_nUpdate));
        // Compares list rows, so choosing another device and then the first one again does not
        // reset the entry. The device name and type are already stored when ResetOwnEntry runs,
        // and they stay stored if it reports a problem.
        if (standard.m_nDevice != standard.m_nInitialDevice && m_pController)
        {
            if (m_pOwner)
                m_pOwner->SetWaitCursor(true);
            if (m_pController->ResetOwnEntry() != 0)
                platform::AskUser(platform::ProgramString(kTextDeviceProblem),
                                  platform::ProgramString(kTextProgramTitle),
                                  platform::PromptButtons::Ok, platform::PromptIcon::Stop);
            if (m_pOwner)
                m_pOwner->SetWaitCursor(false);
        }
    }
    const CDlgProvidercheck& test = m_pageProviderTest;
    // Needs no such test, because OnInitDialog loads these members at every showing, whether or
    // not the page is opened.
    m_pSettings->SetProviderCheck(test.m_bActivate ? test.m_nWhen + 1 : 0);
    m_pSettings->SetShowQuickTestInfo(test.m_bQuickTestHint != 0);
    if (standard.IsInitialised())
        m_pSettings->SetAutostartLink(standard.m_bAutostart != 0);
}
