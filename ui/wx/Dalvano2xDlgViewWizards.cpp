// The main window's part of the setup and update wizards.
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/WzdSheetOptionWnd.h"
#include "ui/wx/WzdSheetUpdateWnd.h"

namespace ui
{
int CDalvano2xDlgView::RunSetupWizard(CWzdSheetOption& sheet)
{
    CWzdSheetOptionWnd window(nullptr, sheet);
    return window.RunWizard();
}

int CDalvano2xDlgView::RunUpdateWizard(CWzdSheetUpdate& sheet)
{
    CWzdSheetUpdateWnd window(nullptr, sheet);
    return window.RunWizard();
}
} // namespace ui
