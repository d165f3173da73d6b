#pragma once
#include "ui/core/DialerListDialogs.h"

#include <string>

class CActiveProvider;

// The windows the wizards' pages open, each modally over the wizard: the
// dialer protection's add dialogs, the help texts and the take-over of
// existing dial-up entries. The window layer implements it.
class CWizardWindows : public CDialerListDialogs
{
  public:
    // A help text in the markup of the information dialog, in its help mode.
    virtual void ShowHelpText(const std::string& text) = 0;
    // The take-over dialog with the controller, assigning automatically first.
    virtual void RunRasTakeover(CActiveProvider& controller) = 0;
};
