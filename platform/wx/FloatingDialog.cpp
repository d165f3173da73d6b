#include "platform/wx/FloatingDialog.h"

#include "platform/wx/InputBesideModal.h"
#include "platform/wx/WxText.h"

namespace platform
{
FloatingDialog::FloatingDialog(const std::string& caption)
    : wxDialog(nullptr, wxID_ANY, ToWx(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT)
{
    // a warning over the options sheet or a message box still takes clicks and keys
    TakeInputBesideModal(this);
    Bind(wxEVT_CLOSE_WINDOW, &FloatingDialog::OnClose, this);
}

void FloatingDialog::ShowOnTop()
{
    Show();
    Raise();
}

void FloatingDialog::OnClose(wxCloseEvent&)
{
    Destroy();
}
} // namespace platform
