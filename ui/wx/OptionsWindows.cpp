#include "ui/wx/OptionsWindows.h"

#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "ui/wx/DlgProviderSelectView.h"
#include "ui/wx/DlgRichInfo.h"

#include <string>

namespace
{
constexpr unsigned kTextProgramTitle = 138;

void NotYet(const std::string& window)
{
    platform::AskUser("Das Fenster \"" + window + "\" ist in dieser Version noch nicht verf\xFCgbar.",
                      platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
                      platform::PromptIcon::Information);
}
} // namespace

void COptionsWindows::RunProviderSelect(CDlgProviderSelect& dialog)
{
    CDlgProviderSelectView window(m_owner, dialog);
    window.Run();
}

void COptionsWindows::RunMailCheck(CSettings&)
{
    NotYet("Postfach-Abfrage");
}

void COptionsWindows::RunCostLogs(CSettings&, CTarifModel&)
{
    NotYet("Kostenprotokolle verwalten");
}

void COptionsWindows::RunTakeOverEntries(CActiveProvider&)
{
    NotYet("\xDC"
           "bernahme bestehender DF\xDC-Eintr\xE4ge");
}

void COptionsWindows::RunOwnEntrySettings(CTarifModel&, CSettings&)
{
    NotYet("DF\xDC-Netzwerkeinstellungen");
}

void COptionsWindows::RunDialerProtection(CActiveProvider*, CSettings&)
{
    NotYet("Dialerschutz");
}

void COptionsWindows::ShowRichInfo(const std::string& text, int helpMode)
{
    CDlgRichInfo info(m_owner);
    info.SetText(text);
    info.SetHelpMode(helpMode);
    info.Show();
}

void COptionsWindows::RunCustomBill(CDlgCustomBill&)
{
    NotYet("Benutzerdefinierte Rechnung");
}

bool COptionsWindows::RunFreeMinutes(CDlgFreeMinutes&)
{
    NotYet("Freiminutenverwaltung");
    return false;
}

void COptionsWindows::ShowProviderCheckResult()
{
    NotYet("Anbieter-Test Auswertung");
}
