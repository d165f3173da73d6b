#pragma once
#include "platform/loop/Prompter.h"

#include <string>

// The controls of the mailbox dialogs as their logic sees them, by the ids
// the dialogs give; the window layer implements it over the real controls.
class CMailDialogView
{
  public:
    virtual ~CMailDialogView() = default;
    virtual std::string GetItemText(int id) const = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual void EnableItem(int id, bool enabled) = 0;
    // Closes the dialog; Ok or Cancel is what DoModal returns.
    virtual void EndDialog(platform::PromptAnswer result) = 0;
    // Shows a help text (bold and link markup) in the rich-text information
    // dialog in help mode.
    virtual void ShowHelpText(const std::string& text) = 0;
};
