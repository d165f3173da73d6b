#pragma once
#include "platform/loop/LoopExport.h"

#include <cstdint>

namespace platform
{
class Window;

// Message numbers that the platform itself delivers; the program's own
// messages start at kMsgUser.
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQueryEndSession = 0x0011;
constexpr uint32_t kMsgTimeChange = 0x001E;
// Another process asks the window to show itself restored and in front.
constexpr uint32_t kMsgBringToFront = 0x0380;
constexpr uint32_t kMsgUser = 0x0400;

// Readiness bits of a watched socket (lParam of its message; wParam is the fd).
constexpr uint32_t kSocketReadable = 1;
constexpr uint32_t kSocketWritable = 2;
constexpr uint32_t kSocketClosed = 4; // hang-up or error: reading tells which

// The user-interface thread's message loop as the core sees it. One thread
// owns the loop and runs every handler; Post and Send may come from any thread.
//
// Timers fire in the order they fall due; a periodic timer is re-armed from
// the moment it fires (no catching up). While a handler waits with Wait(),
// other messages and timers are dispatched nested, its own timer included
// unless it killed it first.
class PLATFORM_LOOP_API MessageLoop
{
  public:
    // Out of line, so the type information lives in this library alone.
    virtual ~MessageLoop();

    // Queues a message; false when the loop no longer runs.
    virtual bool Post(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) = 0;
    // Handles the message and returns the handler's result. From the loop's
    // thread the handler runs at once; from another thread the call blocks
    // until the loop's thread handles it (also inside a nested Wait), and
    // gives 0 when the window or the loop goes away first.
    virtual int64_t Send(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) = 0;

    // Arms or re-arms a numbered timer of the window; the first tick comes
    // intervalMs from now.
    virtual bool SetTimer(Window* window, uint32_t id, uint32_t intervalMs) = 0;
    // False when no such timer was armed.
    virtual bool KillTimer(Window* window, uint32_t id) = 0;

    // Reports readiness of fd as `msg` to the window (wParam = fd, lParam =
    // the kSocket* bits) for the events asked (kSocketReadable and/or
    // kSocketWritable; hang-up is always reported). Calling it again for
    // the same fd replaces the watch. The fd is not watched while its
    // message is being handled.
    virtual bool WatchSocket(int fd, Window* window, uint32_t msg, uint32_t events) = 0;
    virtual void UnwatchSocket(int fd) = 0;

    // Handles only the sends from other threads that wait now: a loop thread
    // that itself waits for a reply from elsewhere calls it, so that two
    // sides sending to each other cannot wait forever.
    virtual void DispatchSent() = 0;
    // Dispatches what is pending now (sent and posted messages, ready
    // sockets, due timers) without waiting.
    virtual void PumpPending() = 0;
    // Dispatches the first pending thing (a send, a posted message, a
    // ready socket, a due timer); false when nothing was pending.
    virtual bool DispatchOne() = 0;
    // Whether the loop is quitting or the next posted message is kMsgClose:
    // a wait that takes one message at a time stops there and leaves it queued.
    virtual bool NextIsCloseOrQuit() const = 0;
    // Waits ms milliseconds on the clock while dispatching everything that
    // comes; the waits of the handlers use it.
    virtual void Wait(uint32_t ms) = 0;
    // Runs until Quit; returns the code given to Quit.
    virtual int Run() = 0;
    virtual void Quit(int code) = 0;
    virtual bool IsQuitting() const = 0;

    // Whether the calling thread is the loop's thread.
    virtual bool IsLoopThread() const = 0;

    // Forgets everything queued or armed for the window (see ~Window).
    virtual void Forget(Window* window) = 0;

  protected:
    // Implementations enter and leave the list that ~Window walks.
    static void Enlist(MessageLoop* loop);
    static void Delist(MessageLoop* loop);

  private:
    friend class Window;
    DALVANO_HIDDEN static void ForgetEverywhere(Window* window);
};

// The process's loop, for code that is not handed one (the platform's own
// services); nullptr until the program or a test installs one.
PLATFORM_LOOP_API MessageLoop* GetLoop();
PLATFORM_LOOP_API void SetLoop(MessageLoop* loop);
} // namespace platform
