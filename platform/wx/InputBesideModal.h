#pragma once

class wxTopLevelWindow;

namespace platform
{
// Lets the window take clicks and keys whatever modal dialog of the program
// is open, and keeps a key pressed in it from reaching another window: a
// modal dialog holds the input of every window of its group, so the window
// gets a group of its own. While a question of its own logic (a modal
// dialog opened from one of its handlers) is open, it is disabled, as the
// owner of a question is. It is also never taken as the owner a dialog
// without one is centred on and kept below. Call it before it is shown.
void TakeInputBesideModal(wxTopLevelWindow* window);
} // namespace platform
