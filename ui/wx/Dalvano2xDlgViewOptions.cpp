// The main window's part of the options sheet.
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/Psh_Sheet.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/OptionsSheetView.h"
#include "ui/wx/OptionsWindows.h"

namespace ui
{
int CDalvano2xDlgView::RunOptionsSheet(CPsh_Sheet& sheet)
{
    COptionsWindows windows(this, m_dialog.GetKnownAutostart());
    sheet.SetDialogs(&windows);
    int code = platform::kIdCancel;
    {
        // The inner block destroys the view while the sheet still has its dialogs; only then is
        // the sheet's pointer cleared, before windows itself goes.
        COptionsSheetView view(this, sheet);
        code = view.RunSheet();
    }
    sheet.SetDialogs(nullptr);
    return code;
}

} // namespace ui
