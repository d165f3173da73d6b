// The updater's program: one update or uninstall run from the command line.
// A silent run ("-q") ends with its result as exit code: 1 success, 0 not.
// Without windows its questions come on the terminal.
#include "platform/loop/HeadlessLoop.h"
#include "updater/core/ConsolePrompter.h"
#include "updater/core/UpdaterApp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    platform::HeadlessLoop loop;
    platform::SetLoop(&loop);
    CConsolePrompter prompter(stdin, stderr);
    platform::SetPrompter(&prompter);
    int code = 0;
    {
        CUpdaterApp app;
        app.LogMessage(LOG_ENTRY, "Starting Updater: InitInstance()");
        app.m_cmdInfo.ParseCommandLine(argc, argv);
        if (app.m_cmdInfo.m_bAgent)
            std::fprintf(stderr, "TolviUpd: the resident agent needs the desktop windows.\n");
        else
        {
            int result = 0;
            if (app.RunUpdate(result) == 1)
                code = loop.Run();
            else if (app.m_cmdInfo.m_bSilent && !app.m_cmdInfo.m_strLog.empty())
                // nobody sees a silent run end early: the log tells why
                app.SaveLogFile(app.m_cmdInfo.m_strLog);
        }
    }
    platform::SetPrompter(nullptr);
    platform::SetLoop(nullptr);
    return code;
}
