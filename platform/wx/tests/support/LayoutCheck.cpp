/*
 * Finds controls that stick out of their window, overlap or cut their text, and list columns that
 * do not fit. One pass over the window's direct children gives a line of text per fault;
 * LayoutFaults repeats that pass through RunUntil while faults remain, so only what outlasts the
 * wait is reported. ColumnsInSight waits for a list's column widths in the same way.
 */
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>

namespace platform::test
{
namespace
{
// Gives for example 5 (wxButton "OK"), or 5 (wxPanel) for a control without a label.
std::string NameOf(const wxWindow* window)
{
    const wxString label = window->GetLabel();
    return std::to_string(window->GetId()) + " (" +
           wxString(window->GetClassInfo()->GetClassName()).utf8_string() +
           (label.empty() ? "" : " \"" + label.utf8_string() + "\"") + ")";
}

// Both ids must stand in the same group: with {1, 2} and {2, 3}, 1 may lie on 2 and 2 on 3, but 1
// on 3 is still a fault.
bool ShareAPlace(const std::vector<std::vector<int>>& groups, int a, int b)
{
    return std::any_of(groups.begin(), groups.end(),
                       [a, b](const std::vector<int>& group)
                       {
                           return std::find(group.begin(), group.end(), a) != group.end() &&
                                  std::find(group.begin(), group.end(), b) != group.end();
                       });
}

bool ShowsText(const wxWindow* window)
{
    return dynamic_cast<const wxStaticTextBase*>(window) || dynamic_cast<const wxButton*>(window) ||
           dynamic_cast<const wxCheckBox*>(window) || dynamic_cast<const wxRadioButton*>(window);
}

std::vector<std::string> FaultsNow(wxWindow* window,
                                   const std::vector<std::vector<int>>& shareAPlace)
{
    std::vector<std::string> faults;
    std::vector<wxWindow*> controls;
    for (wxWindow* child : window->GetChildren())
        if (!dynamic_cast<wxStaticBox*>(child) && !child->IsTopLevel())
            controls.push_back(child);
    // Child positions count from the client area's corner, so the area starts at 0, 0; a control
    // that just reaches its edge is inside.
    const wxRect area(window->GetClientSize());
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const wxRect rect = controls[i]->GetRect();
        if (!area.Contains(rect))
            faults.push_back(NameOf(controls[i]) + " lies outside the window");
        if (ShowsText(controls[i]))
        {
            const wxSize best = controls[i]->GetBestSize();
            if (rect.width < best.x || rect.height < best.y)
                faults.push_back(NameOf(controls[i]) + " cuts its text");
        }
        // Starting behind i compares each pair once, so an overlap gives one fault, not two.
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (rect.Intersects(controls[j]->GetRect()) &&
                !ShareAPlace(shareAPlace, controls[i]->GetId(), controls[j]->GetId()))
                faults.push_back(NameOf(controls[i]) + " lies on " + NameOf(controls[j]));
    }
    return faults;
}
} // namespace

std::vector<std::string> LayoutFaults(wxWindow* window,
                                      const std::vector<std::vector<int>>& shareAPlace)
{
    // A loaded display gives a window its sizes late; what it still shows
    // after a few seconds of the toolkit's events is a fault.
    std::vector<std::string> faults = FaultsNow(window, shareAPlace);
    if (!faults.empty())
        RunUntil(
            [&]
            {
                // Each pass replaces the list, so when the time runs out the faults of the last
                // pass are returned.
                faults = FaultsNow(window, shareAPlace);
                return faults.empty();
            },
            3000);
    return faults;
}

bool ColumnsInSight(wxListCtrl* list, unsigned ms)
{
    auto inSight = [list]
    {
        // Widths of 100, 80 and 60 need a client width of at least 240; a list without columns
        // passes.
        int right = 0;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            right += list->GetColumnWidth(column);
        return right <= list->GetClientSize().x;
    };
    return inSight() || RunUntil(inSight, ms);
}
} // namespace platform::test
