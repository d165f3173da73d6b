/*
 * Holds the one process-wide host pointer, borrowed and null until SetMain.
 */
#include "ui/core/DialerWatchHost.h"

namespace
{
CDialerWatchHost* g_mainHost = nullptr;
} // namespace

CDialerWatchHost* CDialerWatchHost::Main()
{
    return g_mainHost;
}

void CDialerWatchHost::SetMain(CDialerWatchHost* host)
{
    g_mainHost = host;
}
