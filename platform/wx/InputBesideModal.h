#pragma once

class wxTopLevelWindow;

namespace platform
{
// A window shown while another one is modal (a result opened from a modal
// sheet) keeps its own mouse and keyboard: the desktop's modal dialog takes
// the input of all windows of its group, and Escape typed into this window
// would cancel the modal one beneath it. The window gets a group of its own.
void TakeInputBesideModal(wxTopLevelWindow& window);
} // namespace platform
