// The program Dalvano: the command line, the single instance, then the main
// window on the toolkit's loop until it ends.
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/GermanLocale.h"
#include "platform/wx/WxMessageLoop.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxSessionEnd.h"
#include "platform/wx/WxToolkit.h"
#include "settings/Settings.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/DialerWarnings.h"
#include "ui/wx/DlgEditRasEntryWnd.h"

#include <string>
#include <vector>

namespace
{
// The string table ships in the installation folder.
void LoadStrings()
{
    CSettings settings;
    const std::string folder = settings.GetPATH();
    if (!folder.empty())
        platform::SetProgramStringFile(
            platform::JoinPath(platform::NativePath(folder), "Dalvano.strings"));
}
} // namespace

int main(int argc, char** argv)
{
    LoadStrings();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(platform::Utf8ToCp1252(argv[i]));

    CDalvanoApp app;
    const bool optionsGood = app.ParseOptions(args) == 1;
    CDalvano2xDlg dialog(app);
    // A second start hands its command over before it opens any window.
    if (optionsGood && dialog.CheckSingleInstance() == 0)
        return 0;

    platform::WxToolkit toolkit(argc, argv);
    if (!toolkit.Started())
        return 1;
    const platform::GermanLocale german;
    platform::WxMessageLoop loop;
    platform::SetLoop(&loop);
    platform::WxPrompter prompter;
    platform::SetPrompter(&prompter);
    int code = 0;
    if (!optionsGood)
    {
        platform::AskUser("Fehlerhafter Aufruf von Dalvano:\n" + app.GetError(), "Dalvano",
                          platform::PromptButtons::Ok, platform::PromptIcon::None);
        code = 1;
    }
    else
    {
        dialog.SetAfterDll(CDalvanoApp::IsAfterDllArgument(app.GetFirstPlainArgument()));
        auto* view = new ui::CDalvano2xDlgView(dialog, &prompter);
        dialog.SetView(view);
        ui::CDialerWarnings warnings;
        dialog.SetWarningWindows(&warnings);
        // the dial-up service shows the program's own entry editor
        CRasEntryEditorWindows entryEditor;
        CRasEntryEditor::Install(&entryEditor);
        {
            // a logout (SIGTERM) or the desktop's end of the session: the
            // lists of the watches are stored and the program ends without a
            // question; from the window's end on, nothing is left to store
            platform::WxSessionEnd sessionEnd(loop, dialog);
            if (view->InitAndShow())
                loop.Run();
        }
        dialog.DestroyWindow();
        CRasEntryEditor::Install(nullptr);
        // Now, not at the toolkit's clean-up: the window tells the prompter
        // it is gone, and the prompter ends before that.
        delete view;
        loop.PumpPending();
    }
    platform::SetPrompter(nullptr);
    platform::SetLoop(nullptr);
    return code;
}
