#include "updater/app/RunWithWindows.h"

#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/DisplayLoss.h"
#include "platform/wx/GermanLocale.h"
#include "platform/wx/ToolkitAssertions.h"
#include "platform/wx/WxMessageLoop.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxToolkit.h"
#include "updater/app/EndSignal.h"
#include "updater/core/UpdaterApp.h"
#include "updater/wx/UpdaterWxWindows.h"

#include <cstdio>

int RunWithWindows(CUpdaterApp& app, int& argc, char** argv)
{
    platform::WxToolkit toolkit(argc, argv);
    if (!toolkit.Started())
    {
        app.LogMessage(LOG_ERROR, "Error: No display for the windows.");
        std::fprintf(stderr, "TolviUpd: Die Fenster des Updaters brauchen eine grafische "
                             "Sitzung (DISPLAY); ohne sie l\xC3\xA4uft nur \"-q\".\n");
        return CUpdaterApp::kExitFailed;
    }
    const platform::GermanLocale german;
    // the toolkit's assertions go to the run log, with the updater's own lines
    platform::LogToolkitAssertions([&app](const std::string& line)
                                   { app.LogMessage(LOG_ERROR, "%s", line.c_str()); });
    int code = 0;
    {
        platform::WxMessageLoop loop;
        platform::SetLoop(&loop);
        platform::WxPrompter prompter;
        platform::SetPrompter(&prompter);
        CUpdaterWxWindows windows(&prompter);
        app.m_pWindows = &windows;
        const CEndSignal end(loop, [&app] { app.RequestEnd(); });
        // a display that goes (its server ended) is a failed run like any
        // other: the log says so, nothing is left half done
        platform::SetDisplayLostHandler(
            [&app, &loop]
            {
                loop.Abandon();
                app.OnDisplayLost();
                return CUpdaterApp::kExitFailed;
            },
            CUpdaterApp::kExitFailed);
        if (app.InitInstance() == 1)
            code = loop.Run();
        else
        {
            code = app.ExitStatus();
            // a run that failed before its window came: the log tells why
            if (app.m_bRunFailed && !app.m_cmdInfo.m_strLog.empty())
                app.SaveLogFile(app.m_cmdInfo.m_strLog);
        }
        // the agent's icon and the windows go while the toolkit is still there
        app.ExitInstance();
        app.m_pWindows = nullptr;
        loop.PumpPending();
        platform::SetDisplayLostHandler({}, 1);
        platform::SetPrompter(nullptr);
        platform::SetLoop(nullptr);
    }
    platform::LogToolkitAssertions();
    return code;
}
