#pragma once
#include "platform/sys/SysExport.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{
class MessageLoop;
class Window;

// A top-level window of some process of this user.
struct WindowRef
{
    int pid = 0;
    uint32_t id = 0;
    bool IsValid() const { return pid > 0 && id != 0; }
    bool operator==(const WindowRef&) const = default;
};

struct WindowInfo
{
    WindowRef ref;
    std::string caption;
};

// The top-level windows of all processes of this user, found by caption and
// reached by messages. Each process that registers a window listens on a
// socket in the user's private run folder; only peers of the same user are
// served or believed. A message from another process reaches the window on
// its loop's thread, as a posted or a sent message.
//
// A window must be unregistered before it or its loop is destroyed.
class PLATFORM_SYS_API WindowDirectory
{
  public:
    static WindowDirectory& Instance();

    // An invalid ref when the window cannot be published (no run folder, no socket).
    WindowRef Register(Window* window, MessageLoop& loop, const std::string& caption);
    void SetCaption(Window* window, const std::string& caption);
    void Unregister(Window* window);

    // Windows of every process of this user, this one included.
    std::vector<WindowInfo> Enumerate();
    // The first window whose caption equals `caption` exactly.
    bool Find(const std::string& caption, WindowRef& out);
    std::vector<WindowInfo> WindowsOfProcess(int pid);
    // The window to which a second instance turns: here the window itself.
    WindowRef LastActivePopup(const WindowRef& ref) const { return ref; }

    // False when the window does not exist (any more) or cannot be reached.
    bool Post(const WindowRef& target, uint32_t msg, uint64_t wParam, int64_t lParam);
    // Waits up to timeoutMs for the handler's result. On the loop's thread
    // sends that come in meanwhile are handled.
    bool Send(const WindowRef& target, uint32_t msg, uint64_t wParam, int64_t lParam,
              uint32_t timeoutMs, int64_t* result = nullptr);
    // Posts to every window of this user; the number of windows reached.
    int Broadcast(uint32_t msg, uint64_t wParam, int64_t lParam);

    struct DALVANO_HIDDEN Entry;
    struct DALVANO_HIDDEN Impl;

  private:
    DALVANO_HIDDEN WindowDirectory();
    DALVANO_HIDDEN std::shared_ptr<Entry> Local(uint32_t id);
    DALVANO_HIDDEN bool StartServer();

    Impl* m_impl;
};

// Whether a peer with this uid may talk to our windows: only our own user.
PLATFORM_SYS_API bool IsSameUser(uid_t peer);
// The same check on the other end of a connected local socket (SO_PEERCRED).
PLATFORM_SYS_API bool PeerIsSameUser(int socketFd, pid_t* peerPid = nullptr);
} // namespace platform
