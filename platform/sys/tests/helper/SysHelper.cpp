// A second program for the cross-process tests:
//   window <caption> <log>   registers a window and logs what reaches it
//   args <out> <args...>     writes its working folder and arguments, exits 3
//   sleep [<log>]            logs "ready" once running, then waits until it is killed
//   hold <open> <map> <log>  keeps <open> open and <map> mapped (its descriptor
//                            closed), logs "ready", then waits until it is killed
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/Window.h"
#include "platform/sys/WindowDirectory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace platform;

namespace
{
class LoggingWindow : public Window
{
  public:
    LoggingWindow(HeadlessLoop& loop, std::string log) : m_loop(loop), m_log(std::move(log)) {}

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        switch (msg)
        {
        case kMsgUser + 1: // sent: answer with the sum
            return static_cast<int64_t>(wParam) + lParam;
        case kMsgUser + 2:
            Log("post " + std::to_string(wParam) + " " + std::to_string(lParam));
            return 0;
        case kMsgUser + 4: // ask back: send to the window "Rueckfrage" while our caller waits
        {
            WindowRef back;
            int64_t answer = 0;
            if (!WindowDirectory::Instance().Find("Rueckfrage", back) ||
                !WindowDirectory::Instance().Send(back, kMsgUser + 5, wParam, 0, 5000, &answer))
                return -1;
            return answer + 1;
        }
        case kMsgUser + 6: // a window that does not answer for a while
            std::this_thread::sleep_for(std::chrono::milliseconds(lParam));
            return 1;
        case kMsgTimeChange:
            Log("timechange");
            return 0;
        case kMsgClose:
            Log("close");
            m_loop.Quit(0);
            return 0;
        default:
            return 0;
        }
    }
    void Log(const std::string& line) { AppendAndFlush(m_log, line + "\n"); }

  private:
    HeadlessLoop& m_loop;
    std::string m_log;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "window" && argc == 4)
    {
        HeadlessLoop loop;
        SetLoop(&loop);
        LoggingWindow window(loop, argv[3]);
        const WindowRef ref = WindowDirectory::Instance().Register(&window, loop, argv[2]);
        if (!ref.IsValid())
            return 4;
        window.Log("ready");
        const int code = loop.Run();
        WindowDirectory::Instance().Unregister(&window);
        return code;
    }
    if (mode == "args" && argc >= 3)
    {
        char cwd[4096];
        std::string out = ::getcwd(cwd, sizeof cwd) ? cwd : "?";
        for (int i = 3; i < argc; ++i)
            out += std::string(1, '\0') + argv[i];
        return AtomicReplace(argv[2], out) ? 3 : 4;
    }
    if (mode == "hold" && argc == 5)
    {
        const int open = ::open(argv[2], O_RDONLY);
        const int mapped = ::open(argv[3], O_RDONLY);
        if (open < 0 || mapped < 0 ||
            ::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, mapped, 0) == MAP_FAILED)
            return 4;
        ::close(mapped);
        AppendAndFlush(argv[4], "ready\n");
        for (;;)
            ::pause();
    }
    if (mode == "sleep")
    {
        if (argc == 3)
            AppendAndFlush(argv[2], "ready\n");
        for (;;)
            ::pause();
    }
    return 2;
}
