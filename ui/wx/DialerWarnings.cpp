#include "ui/wx/DialerWarnings.h"

#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/wx/AutostartChangeDlgView.h"
#include "ui/wx/NetworkChangeDlgView.h"

#include <wx/sizer.h>

namespace ui
{
namespace
{
template <class View, class Logic>
bool Open(std::unique_ptr<Logic> dialog, void (*filled)(View&) = nullptr)
{
    if (!dialog)
        return false;
    auto* window = new View(std::move(dialog));
    window->Logic().OnInitDialog();
    if (filled)
        filled(*window);
    // the texts are in: the window takes the size they need, where it stands,
    // and keeps it as its least size once the window manager's frame is known
    window->Layout();
    window->GetSizer()->SetSizeHints(window);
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
    return Open<CAutostartChangeDlgView>(std::move(dialog), [](CAutostartChangeDlgView& window)
                                         { window.KeepPathsInSight(); });
}
} // namespace ui
