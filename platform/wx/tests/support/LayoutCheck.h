#pragma once
#include <string>
#include <vector>

class wxListCtrl;
class wxWindow;

namespace platform::test
{
// What is wrong with a laid-out window's controls (its own children, group
// frames aside, hidden ones too, as they keep their places): one lying
// partly outside the window, two on top of each other, a text or button
// smaller than its text needs. Empty when nothing is. Controls that share
// a place by turns (a stack) are named in shareAPlace.
std::vector<std::string> LayoutFaults(wxWindow* window,
                                      const std::vector<std::vector<int>>& shareAPlace = {});

// Whether every column of the list lies inside it, the last one's right
// edge within the rows' area; waits up to ms for the toolkit to give the
// list its size and the list to fit its columns to it.
bool ColumnsInSight(wxListCtrl* list, unsigned ms = 5000);
} // namespace platform::test
