#include "ui/wx/DialerWarnings.h"

#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/wx/AutostartChangeDlgView.h"
#include "ui/wx/NetworkChangeDlgView.h"

namespace ui
{
namespace
{
template <class View, class Logic> bool Open(std::unique_ptr<Logic> dialog)
{
    if (!dialog)
        return false;
    auto* window = new View(std::move(dialog));
    window->Logic().OnInitDialog();
    // the texts are in: the window takes the size they need, where it stands
    window->Layout();
    window->Fit();
    window->ShowOnTop();
    return true;
}
} // namespace

bool CDialerWarnings::ShowNetworkWarning(std::unique_ptr<CNetworkChangeDlg> dialog)
{
    return Open<CNetworkChangeDlgView>(std::move(dialog));
}

bool CDialerWarnings::ShowAutostartWarning(std::unique_ptr<CAutostartChangeDlg> dialog)
{
    return Open<CAutostartChangeDlgView>(std::move(dialog));
}
} // namespace ui
