#pragma once
#include <wx/dialog.h>

// "Info über Dalvano": the product picture, the slogan, the version, the
// maker's mark and the two credit lines of the string table.
class CAboutDlg : public wxDialog
{
  public:
    static constexpr int kVersionLabel = 1093;

    explicit CAboutDlg(wxWindow* parent);
};
