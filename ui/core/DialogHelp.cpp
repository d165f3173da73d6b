/*
 * Chooses between two sources of help: with settings, a topic in the help folder below the
 * program's path; without them, built-in strings joined into one text for the help window.
 */
#include "ui/core/DialogHelp.h"

#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/DialogView.h"
#include "platform/registry/ServerAddress.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

namespace
{
constexpr unsigned kHelpAddressText = 5140;
} // namespace

std::string CDialogHelp::BuiltInText(std::initializer_list<unsigned> texts)
{
    std::string text;
    for (const unsigned id : texts)
        text += platform::ProgramString(id);
    return text + platform::ProgramString(kHelpAddressText) +
           CSettings::GetServer(platform::servers::kHelpPages).Url();
}

void CDialogHelp::Show(CSettings* settings, int topic, std::initializer_list<unsigned> texts,
                       CHelpTextWindow* window)
{
    if (settings)
    {
        const std::string folder = settings->GetPATH();
        if (!folder.empty())
            platform::OpenHelpTopic(platform::JoinPath(folder, "help"), topic);
        // An empty path opens nothing, and the built-in text is not used as a substitute.
        return;
    }
    if (window)
        window->ShowHelpText(BuiltInText(texts));
}

void CDialogHelp::SetToolTips(platform::DialogView& view, std::initializer_list<int> ids)
{
    for (const int id : ids)
    {
        // The control's id serves as string id too; an empty string leaves the control's tip
        // untouched.
        const std::string tip = platform::ProgramString(static_cast<unsigned>(id));
        if (!tip.empty())
            view.SetToolTip(id, tip);
    }
}
