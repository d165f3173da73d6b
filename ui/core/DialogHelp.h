#pragma once
#include <initializer_list>
#include <string>

class CSettings;

namespace platform
{
class DialogView;
}

// Where a dialog's built-in help text goes: the information dialog in help
// mode. The window layer implements it.
class CHelpTextWindow
{
  public:
    virtual ~CHelpTextWindow() = default;
    virtual void ShowHelpText(const std::string& text) = 0;
};

// The help of the dial-up dialogs: the help page of the installation folder
// at the topic when the dialog has its settings, else the dialog's built-in
// texts with the line that points to the online help.
class CDialogHelp
{
  public:
    static void Show(CSettings* settings, int topic, std::initializer_list<unsigned> texts,
                     CHelpTextWindow* window);
    // The texts joined, then string 5140 and the online help's address.
    static std::string BuiltInText(std::initializer_list<unsigned> texts);
    // Each control's tip: the string with the control's number, where the
    // table has one.
    static void SetToolTips(platform::DialogView& view, std::initializer_list<int> ids);
};
