#include "updater/app/RunWithWindows.h"
#include "updater/core/UpdaterApp.h"

#include <cstdio>

// The program built without the toolkit: only the silent mode runs.
int RunWithWindows(CUpdaterApp& app, int&, char**)
{
    app.LogMessage(LOG_ERROR, "Error: No update window.");
    std::fprintf(stderr, "TolviUpd: ohne Fenster gebaut; es l\xC3\xA4uft nur \"-q\".\n");
    return CUpdaterApp::kExitFailed;
}
