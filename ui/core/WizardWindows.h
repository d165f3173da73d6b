#pragma once
#include "ui/core/DialerListDialogs.h"
#include "ui/core/DialogHelp.h"

class CActiveProvider;

// The windows the wizards' pages open, each modally over the wizard: the
// dialer protection's add dialogs, the help texts (in the information
// dialog's help mode) and the take-over of existing dial-up entries. The
// window layer implements it.
class CWizardWindows : public CDialerListDialogs, public CHelpTextWindow
{
  public:
    // The take-over dialog with the controller, assigning automatically first.
    virtual void RunRasTakeover(CActiveProvider& controller) = 0;
};
