// The updater's program: one update or uninstall run from the command line,
// or with "-p" the resident agent. A silent run ("-q") needs no display: it
// ends with its result as exit code (1 success, 0 not) and asks its
// questions on the terminal; every other mode shows windows and ends with
// 0, or 2 when its run failed (a display that goes away included). SIGTERM
// stops a run as a failure would. The "-log:" file gets each line as it is
// logged.
#include "platform/loop/HeadlessLoop.h"
#include "updater/app/EndSignal.h"
#include "updater/app/RunWithWindows.h"
#include "updater/core/ConsolePrompter.h"
#include "updater/core/UpdaterApp.h"

#include <cstdio>

namespace
{
int RunSilently(CUpdaterApp& app)
{
    platform::HeadlessLoop loop;
    platform::SetLoop(&loop);
    CConsolePrompter prompter(stdin, stderr);
    platform::SetPrompter(&prompter);
    const CEndSignal end(loop, [&app] { app.RequestEnd(); });
    int code = 0;
    if (app.InitInstance() == 1)
        code = loop.Run();
    else if (!app.m_cmdInfo.m_strLog.empty())
        // nobody sees a silent run end early: the log tells why
        app.SaveLogFile(app.m_cmdInfo.m_strLog);
    app.ExitInstance();
    platform::SetPrompter(nullptr);
    platform::SetLoop(nullptr);
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    CUpdaterApp app;
    app.m_cmdInfo.ParseCommandLine(argc, argv);
    // each line goes to the log file as it is logged
    if (!app.m_cmdInfo.m_strLog.empty())
        app.OpenLogFile(app.m_cmdInfo.m_strLog);
    if (app.m_cmdInfo.m_bSilent && !app.m_cmdInfo.m_bAgent)
        return RunSilently(app);
    // another agent runs for this user: it ends before it opens the display
    if (app.m_cmdInfo.m_bAgent && app.CreateAgentMutex())
        return 0;
    return RunWithWindows(app, argc, argv);
}
