/*
 * Hands a help page to an external opener and judges from that process whether a browser came up.
 * Open first resolves the page, then starts the opener and lets OpenerFoundAProgram watch it for a
 * short while. Either failure ends in one warning that names the path to look at.
 */
#include "ui/core/HelpTopicOpener.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr uint32_t kOpenerCheckMs = 3000;
constexpr uint32_t kOpenerSliceMs = 100;
} // namespace

bool CHelpTopicOpener::OpenerFoundAProgram(int pid)
{
    if (pid <= 0)
        return false;
    // xdg-open ends soon with an error when no browser starts; one that
    // still runs has started one
    platform::MessageLoop* loop = platform::GetLoop();
    // At most 30 slices of 100 ms are waited. An opener that ends earlier decides by its exit
    // code, where 0 means success.
    for (uint32_t waited = 0; waited < kOpenerCheckMs; waited += kOpenerSliceMs)
    {
        int code = 0;
        if (platform::ChildProcess::WaitFor(pid, kOpenerSliceMs, &code) !=
            platform::ChildProcess::State::Running)
            return code == 0;
        // Pending messages are handled between slices, so the program's windows keep reacting
        // during the wait.
        if (loop)
            loop->PumpPending();
    }
    return true;
}

void CHelpTopicOpener::Open(const std::string& installFolder, int topic, platform::Window* owner)
{
    const std::string help =
        installFolder.empty() ? std::string("help") : platform::JoinPath(installFolder, "help");
    // An empty path means the page is missing, and then no opener is started.
    const std::string page = platform::HelpPagePath(help, topic);
    std::string text;
    if (page.empty())
        text = "Die Hilfe wurde nicht gefunden. Sie geh\xf6rt in den Ordner\n" +
               platform::NativePath(help);
    else if (!OpenerFoundAProgram(platform::StartHelpTopic(help, topic)))
        text = "Die Hilfe konnte nicht angezeigt werden: Es lie\xdf sich kein Browser "
               "starten.\nSie k\xf6nnen die Hilfe auch selbst in einem Browser \xf6"
               "ffnen:\n" +
               platform::NativePath(page);
    // The text is still empty when the page was opened, so success shows no box.
    if (!text.empty())
        platform::AskUser(text, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning, owner);
}
