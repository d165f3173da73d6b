#pragma once
#include <string>
#include <vector>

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
} // namespace platform::test
