/*
 * Lays out the agent's settings dialog; the check box and the buttons carry ids by which the logic
 * behind m_view knows them, so the ids must stay the same on both sides.
 */
#include "updater/wx/UpdaterSettingsDlgView.h"

#include "platform/wx/DialogLayout.h"
#include "updater/core/UpdaterSettingsDlg.h"
#include "updater/wx/UpdaterPictures.h"

CUpdaterSettingsDlgView::CUpdaterSettingsDlgView(CUpdaterSettingsDlg& dialog)
    : wxDialog(nullptr, wxID_ANY, "Einstellungen"), m_view(this, &dialog)
{
    platform::DialogLayout layout(this);
    layout.Space(FromDIP(4));
    layout.Check(CUpdaterSettingsDlg::kIdAutoStart, "AutoUpdater automatisch starten");
    layout.Space(FromDIP(8));
    layout.Buttons({{platform::kIdOk, "OK"}, {platform::kIdCancel, "Abbrechen"}});
    layout.Finish();
    SetIcon(UpdaterIcon(128));
}
