#pragma once
#include <wx/dialog.h>

// "Info über Dalvano": the product picture, the slogan and the version.
class CAboutDlg : public wxDialog
{
  public:
    static constexpr int kVersionLabel = 1093;

    explicit CAboutDlg(wxWindow* parent);
};
