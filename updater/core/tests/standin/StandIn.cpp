// A stand-in for the programs the updater closes and starts again:
//   (no arguments)         the main program: a window "Korvex Dalvano" that
//                          ends on the end-now or the close request; logs to
//                          standin.log in the machine's root
//   window <log>           the same, logging to <log>
//   hang <log>             the window, but its loop never runs: it hangs, so
//                          only a kill ends it
//   linger <log>           the window, but the program takes half a second to
//                          end once asked, as a program that cleans up does
//   ignore <log>           no window; the system's end request is logged and
//                          ignored, so only a kill ends it
//   hold <file> <log>      keeps <file> open, no window; ends on the end request
// Each logs "started <pid>" once running and "end <how>" when it ends.
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/Window.h"
#include "platform/sys/WindowDirectory.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace platform;

namespace
{
std::string g_log;

void Log(const std::string& line)
{
    AppendAndFlush(g_log, line + "\n");
}

class MainWindow : public Window
{
  public:
    explicit MainWindow(HeadlessLoop& loop) : m_loop(loop) {}
    int64_t OnMessage(uint32_t msg, uint64_t, int64_t) override
    {
        if (msg == MYWM_EXIT || msg == kMsgClose)
        {
            Log(msg == MYWM_EXIT ? "end exit" : "end close");
            m_loop.Quit(0);
        }
        return 0;
    }

  private:
    HeadlessLoop& m_loop;
};

volatile sig_atomic_t g_term = 0;

void OnTerm(int)
{
    g_term = 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.empty())
        g_log = JoinPath(RootDir(), "standin.log");
    else if (argc > 2)
        g_log = argv[argc - 1];
    else
        return 2;

    if (mode.empty() || mode == "window" || mode == "hang" || mode == "linger")
    {
        HeadlessLoop loop;
        SetLoop(&loop);
        MainWindow window(loop);
        if (!WindowDirectory::Instance().Register(&window, loop, "Korvex Dalvano").IsValid())
            return 4;
        Log("started " + std::to_string(::getpid()));
        while (mode == "hang")
            ::pause();
        const int code = loop.Run();
        WindowDirectory::Instance().Unregister(&window);
        SetLoop(nullptr);
        if (mode == "linger")
            ::usleep(500 * 1000);
        return code;
    }
    struct sigaction action
    {
    };
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, nullptr);
    int held = -1;
    if (mode == "hold" && argc == 4 && (held = ::open(argv[2], O_RDONLY)) < 0)
        return 4;
    if (mode != "ignore" && mode != "hold")
        return 2;
    Log("started " + std::to_string(::getpid()));
    for (;;)
    {
        ::pause();
        if (g_term)
        {
            g_term = 0;
            Log("term");
            if (mode == "hold")
            {
                Log("end term");
                return 0;
            }
        }
    }
}
