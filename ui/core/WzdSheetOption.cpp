/*
 * Owns the ten pages, hands them to the window by index and writes their answers into the settings
 * at the end. OnInitDialog passes on the settings, the controller and the dialogs, so these must
 * be set before it runs, and it must run before a page fills itself from the settings.
 * SaveSettings reads what the pages hold, lets SaveProtection deal with the dialer protection and
 * writes the device name last.
 */
#include "ui/core/WzdSheetOption.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "settings/Settings.h"
#include "ui/core/Psh_Sheet.h"
#include "ui/core/WizardWindows.h"

#include <initializer_list>

namespace
{
std::string Heading(const std::string& text)
{
    // The same mark opens and closes the heading, and the line break puts the help text below it.
    return "\\b" + text + "\\b\n";
}

std::string Strings(std::initializer_list<unsigned> ids)
{
    std::string text;
    for (unsigned id : ids)
        text += platform::ProgramString(id);
    return text;
}
} // namespace

// Both pages keep a reference to this sheet, so they must not outlive it or be moved to another
// one.
CWzdSheetOption::CWzdSheetOption() : m_page4(*this), m_page10(*this) {}

CSettings* CWzdSheetOption::GetSettings() const
{
    return m_pController ? m_pController->GetSettings() : nullptr;
}

CWzdPage& CWzdSheetOption::PageAt(int index)
{
    // This is the order of the steps, not of the page numbers: index 3 is m_page5 and index 4 is
    // m_page4. The tables in PageTitle and PageTemplate and the Step values follow the same order,
    // so a change to one needs the same change in the others.
    CWzdPage* const pages[kPageCount] = {&m_page1, &m_page2, &m_page3, &m_page5, &m_page4,
                                         &m_page6, &m_page7, &m_page8, &m_page9, &m_page10};
    // A reference has to be returned, so an index outside 0 to 9 gives the first page.
    return *pages[index >= 0 && index < kPageCount ? index : 0];
}

platform::SheetPage& CWzdSheetOption::Page(int index)
{
    return PageAt(index);
}

platform::DialogHandler& CWzdSheetOption::Handler(int index)
{
    return PageAt(index);
}

void CWzdSheetOption::SetPageView(int index, platform::DialogView* view)
{
    // PageAt would answer a bad index with the first page, which would then get a view that
    // belongs elsewhere, so the range is tested here.
    if (index >= 0 && index < kPageCount)
        PageAt(index).SetView(view);
}

std::string CWzdSheetOption::PageTitle(int index)
{
    static const char* const kCaptions[kPageCount] = {
        CWzdPageOption1::kCaption, CWzdPageOption2::kCaption, CWzdPageOption3::kCaption,
        CWzdPageOption5::kCaption, CWzdPageOption4::kCaption, CWzdPageOption6::kCaption,
        CWzdPageOption7::kCaption, CWzdPageOption8::kCaption, CWzdPageOption9::kCaption,
        CWzdPageOption10::kCaption};
    return index >= 0 && index < kPageCount ? kCaptions[index]
                                            : platform::ProgramString(kCaptionText);
}

int CWzdSheetOption::PageTemplate(int index)
{
    static const int kTemplates[kPageCount] = {
        CWzdPageOption1::IDD, CWzdPageOption2::IDD, CWzdPageOption3::IDD, CWzdPageOption5::IDD,
        CWzdPageOption4::IDD, CWzdPageOption6::IDD, CWzdPageOption7::IDD, CWzdPageOption8::IDD,
        CWzdPageOption9::IDD, CWzdPageOption10::IDD};
    return index >= 0 && index < kPageCount ? kTemplates[index] : 0;
}

void CWzdSheetOption::OnInitDialog()
{
    // The settings come from the controller; without one the pages get null and show their
    // defaults.
    CSettings* settings = GetSettings();
    for (int index = 0; index < kPageCount; ++index)
        PageAt(index).SetSettings(settings);
    m_page2.SetActiveProvider(m_pController);
    m_page8.SetActiveProvider(m_pController);
    m_page7.SetDialogs(m_pWindows);
    m_page9.SetDialogs(m_pWindows);
}

void CWzdSheetOption::OnHelp(int pageIndex)
{
    if (m_pWindows)
        m_pWindows->ShowHelpText(HelpText(pageIndex));
}

std::string CWzdSheetOption::HelpText(int pageIndex)
{
    switch (pageIndex)
    {
    case kStepWelcome:
        return Heading("Modem:") + Strings({5614});
    case kStepDevice:
        return Heading("W\xE4hlstring:") + Strings({5543});
    case kStepMailbox:
        return "\\b\\vPostfach-Abfrage bei Mailvork:\\v\\b\n\n" + Strings({5136, 5137, 5602, 5620});
    case kStepProviderTest:
        return Strings({5599, 5600, 5601});
    case kStepTakeover:
        return Strings({5623});
    case kStepProtection:
        return Strings({5651, 5652});
    case kStepPrefixes:
        return Strings({5653});
    case kStepEntries:
        return Strings({5654});
    case kStepNumbers:
        return Strings({5655});
    case kStepAutostart:
        return Strings({5656});
    default:
        return {};
    }
}

void CWzdSheetOption::SaveSettings()
{
    // Without a controller or its settings nothing is written, not even in part.
    CSettings* settings = GetSettings();
    if (!settings)
        return;
    settings->SetDefaultDialString(m_page2.GetDialString());
    settings->SetDefaultDFUDeviceTyp(
        CPsh_Sheet::DeviceTypeFor(m_page2.GetDeviceType(), m_page2.GetDialString()));
    settings->SetUpdateFrequence("0");
    settings->SetProviderCheck(m_page5.GetProviderCheck());
    m_page3.Store(*settings);
    SaveProtection(*settings);
    // Last: from now on the start no longer runs the wizard, so a program
    // ended before this point asks again instead of starting with half the answers.
    settings->SetDefaultDFUDeviceName(m_page2.GetDeviceName());
}

void CWzdSheetOption::SaveProtection(CSettings& settings)
{
    // The standard mode ends before the protection pages, so only the startup shortcut is switched
    // on and the protection items keep their values.
    if (!settings.GetExpertMode())
    {
        settings.SetAutostartLink(true);
        return;
    }
    // a page the user never saw leaves its item as it was
    auto shown = [this](int index)
    {
        // A page that has no sheet counts as not shown. Its list was never filled from the
        // settings, so storing it would overwrite the saved item with something the user did not
        // choose.
        const platform::SheetFlow* flow = PageAt(index).Sheet();
        return flow && flow->IsInitialised(index);
    };
    if (shown(kStepEntries))
        m_page8.Store(settings);
    if (shown(kStepPrefixes))
        m_page7.Store(settings);
    if (shown(kStepNumbers))
        m_page9.Store(settings);
    // The shortcut is set on both paths: from the check box if the page was shown, otherwise on,
    // as in the standard mode. The switch and the watch levels are written only if it was shown.
    if (shown(kStepProtection))
    {
        settings.SetAutostartLink(m_page6.GetAutostart());
        m_page6.Store(settings);
    }
    else
        settings.SetAutostartLink(true);
}
