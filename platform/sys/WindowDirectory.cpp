/*
 * Lets processes of one user list each other's windows and post or send messages to them through
 * Unix sockets in the private run folder. Registering a window starts a listener named after the
 * pid; AcceptLoop gives each connection a thread, in which Serve handles one request and closes.
 * Callers name a window by pid and id, and targets in their own process mostly skip the socket.
 * The mutex in Impl guards the entries and the listener's state, while shared ownership of an
 * Entry lets a message in progress outlast the registration.
 */
#include "platform/sys/WindowDirectory.h"

#include "platform/base/Files.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"
#include "platform/sys/RunDir.h"

#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace platform
{
namespace
{
constexpr uint32_t kMagic = 0x57564C44; // "DLVW"
constexpr uint32_t kOpList = 1;
constexpr uint32_t kOpPost = 2;
constexpr uint32_t kOpSend = 3;
// Both limits bind both ends: Serve cuts its list to them, and WindowsOfProcess stops at anything
// larger. A process built with higher values would have its lists refused by the others.
constexpr uint32_t kMaxCaption = 4096;
constexpr uint32_t kMaxWindows = 1024;
constexpr uint32_t kListTimeoutMs = 2000;
constexpr uint32_t kPostTimeoutMs = 2000;

// Travels as raw bytes, so both processes must agree on size, field order and byte order. The same
// goes for Reply.
struct Request
{
    uint32_t magic = kMagic;
    uint32_t op = 0;
    uint32_t id = 0;
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

using Clock = std::chrono::steady_clock;

// Reads exactly n bytes before the deadline. A loop thread that waits keeps
// answering the sends that come to it meanwhile.
bool ReadFull(int fd, void* data, size_t n, Clock::time_point deadline)
{
    MessageLoop* loop = GetLoop();
    const bool pump = loop && loop->IsLoopThread();
    auto* p = static_cast<char*>(data);
    while (n > 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // The cap keeps the value within poll's int even for a timeout near 0xFFFFFFFF; the loop
        // simply polls again.
        int slice = static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
        // Short slices let a loop thread reach DispatchSent often. Without that, two loop threads
        // sending to each other would both sit here until their time ran out.
        if (pump)
            slice = std::min(slice, 10);
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, slice);
        if (ready < 0 && errno != EINTR)
            return false;
        // Runs after the errno test above, as handlers may change errno. The time they take counts
        // against the deadline, which is looked at again only on the next pass.
        if (pump)
            loop->DispatchSent();
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the peer closed the connection before all bytes came.
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteFull(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const char*>(data);
    while (n > 0)
    {
        // MSG_NOSIGNAL turns a vanished peer into an error; otherwise SIGPIPE would end this
        // process by default. send may also take only part of the data, hence the loop.
        const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

std::string SocketPath(const std::string& dir, int pid)
{
    return JoinPath(dir, std::to_string(pid) + ".sock");
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The terminating zero needs room as well. A path that is too long is refused and not cut,
    // since a cut one would name a different socket.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connection to the window server of another process of this user.
int Connect(int pid)
{
    const std::string dir = PrivateRunDir("windows");
    sockaddr_un addr;
    if (dir.empty() || !FillAddress(SocketPath(dir, pid), addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    pid_t peer = 0;
    // The socket's file name alone proves little: the kernel's record of the listener must show
    // this user and the very pid that was asked for.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        !PeerIsSameUser(fd, &peer) || peer != pid)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Reply
{
    int32_t status = 0;
    int64_t result = 0;
};

// One connection carries one request. The time limit starts once the request is written and covers
// the wait for the reply. A reply that arrives with a status other than 1 is a failure too.
bool Exchange(int pid, const Request& request, Reply& reply, uint32_t timeoutMs)
{
    const int fd = Connect(pid);
    if (fd < 0)
        return false;
    const bool ok =
        WriteFull(fd, &request, sizeof request) &&
        ReadFull(fd, &reply, sizeof reply, Clock::now() + std::chrono::milliseconds(timeoutMs));
    ::close(fd);
    return ok && reply.status == 1;
}
} // namespace

bool IsSameUser(uid_t peer)
{
    return peer == ::geteuid();
}

bool PeerIsSameUser(int socketFd, pid_t* peerPid)
{
    // The kernel fills in these credentials, so they do not depend on anything the peer sends.
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    if (peerPid)
        *peerPid = cred.pid;
    return IsSameUser(cred.uid);
}

// Stands between the outside and a registered window: queued messages name
// the entry, which outlives the registration as long as a message needs it.
namespace
{
// A send from another process, handled on the window's thread, which also
// writes the answer: the caller has it even when the handler ends the process.
constexpr uint32_t kRemoteCall = 0xFFFF0001;

// Lies on the stack of Serve and is reached by address through wParam, so it is valid only while
// Serve waits in Send. The descriptor is borrowed; Serve closes it.
struct RemoteCall
{
    Request request;
    int fd = -1;
    bool answered = false;
};
} // namespace

struct WindowDirectory::Entry : Window, std::enable_shared_from_this<WindowDirectory::Entry>
{
    // Not owned, and null once the window is unregistered. Atomic because OnMessage reads it
    // without the mutex under which Unregister clears it.
    std::atomic<Window*> target{nullptr};
    // Not owned either; it has to live as long as messages can be sent through this entry.
    MessageLoop* loop = nullptr;
    // Read and changed under the mutex of Impl.
    std::string caption;

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        // the window may unregister itself in its handler
        const std::shared_ptr<Entry> self = shared_from_this();
        // Read once, so that the test and the call use the same pointer.
        Window* window = target.load();
        if (msg != kRemoteCall)
            return window ? window->OnMessage(msg, wParam, lParam) : 0;
        auto* call = reinterpret_cast<RemoteCall*>(wParam);
        Reply reply;
        // Settled before the handler runs, so a window that unregisters itself while handling the
        // message still reports success.
        reply.status = window ? 1 : 0;
        if (window)
            reply.result =
                window->OnMessage(call->request.msg, call->request.wParam, call->request.lParam);
        // Stays true even when the write fails: the answer was attempted here, and Serve must not
        // put a second one on the same connection.
        call->answered = true;
        WriteFull(call->fd, &reply, sizeof reply);
        return 0;
    }
};

struct WindowDirectory::Impl
{
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<Entry>> entries;
    // Counts up and is not set back, so a stale reference does not hit a newer window unless the
    // counter wraps around.
    uint32_t nextId = 1;
    int listenFd = -1;
    pid_t serverPid = 0;
    std::string serverDir; // the run folder listened in

    void Serve(int fd);
    void AcceptLoop(int listenFd);
};

namespace
{
// The fork handlers take no argument and reach the directory through this pointer.
WindowDirectory::Impl* g_impl = nullptr;

void ForkPrepare()
{
    // Held across the fork so that the child gets consistent entries and a mutex it can unlock.
    // Were another thread holding it at that moment, the child's copy would stay locked for good.
    g_impl->mutex.lock();
}
void ForkParent()
{
    g_impl->mutex.unlock();
}
// The child has no server thread and none of the parent's windows.
void ForkChild()
{
    // Cleared before the entries are dropped, as something else may still hold one; a message
    // through it then finds no window.
    for (auto& [id, entry] : g_impl->entries)
        entry->target = nullptr;
    g_impl->entries.clear();
    // Closes only the child's copy of the descriptor; the parent goes on listening. With the
    // fields reset, the child's next Register starts a listener of its own.
    if (g_impl->listenFd >= 0)
        ::close(g_impl->listenFd);
    g_impl->listenFd = -1;
    g_impl->serverPid = 0;
    g_impl->mutex.unlock();
}
} // namespace

WindowDirectory& WindowDirectory::Instance()
{
    // never destroyed: the server threads may still run while the process ends
    static WindowDirectory* instance = new WindowDirectory;
    return *instance;
}

WindowDirectory::WindowDirectory() : m_impl(new Impl)
{
    // Must be set before the handlers are installed, since a fork right after that would already
    // use it.
    g_impl = m_impl;
    ::pthread_atfork(ForkPrepare, ForkParent, ForkChild);
}

void WindowDirectory::Impl::Serve(int fd)
{
    timeval tv{2, 0}; // a peer that stalls in its request
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Request request;
    // MSG_WAITALL gathers the whole request; a timeout or an early close gives a smaller count and
    // ends here. kRemoteCall is refused because its wParam is taken as an address in this process.
    if (!PeerIsSameUser(fd) ||
        ::recv(fd, &request, sizeof request, MSG_WAITALL) != sizeof request ||
        request.magic != kMagic || request.msg == kRemoteCall)
    {
        ::close(fd);
        return;
    }
    if (request.op == kOpList)
    {
        std::string out;
        {
            // The answer is put together under the lock but written after it, so a slow reader
            // does not hold up threads that need the mutex.
            std::lock_guard lock(mutex);
            uint32_t count = 0;
            std::string body;
            for (const auto& [id, entry] : entries)
            {
                if (count == kMaxWindows)
                    break;
                // A caption of 5000 bytes goes out as its first 4096, with 4096 as its length.
                const uint32_t length =
                    static_cast<uint32_t>(std::min<size_t>(entry->caption.size(), kMaxCaption));
                body.append(reinterpret_cast<const char*>(&id), sizeof id);
                body.append(reinterpret_cast<const char*>(&length), sizeof length);
                body.append(entry->caption, 0, length);
                ++count;
            }
            // Made last because the count is known only now. For a list, result holds the number
            // of records that follow, each an id, a length and that many caption bytes.
            Reply head{1, count};
            out.assign(reinterpret_cast<const char*>(&head), sizeof head);
            out += body;
        }
        WriteFull(fd, out.data(), out.size());
    }
    else if (request.op == kOpPost || request.op == kOpSend)
    {
        std::shared_ptr<Entry> entry;
        Reply reply;
        {
            std::lock_guard lock(mutex);
            auto found = entries.find(request.id);
            if (found != entries.end())
            {
                entry = found->second;
                reply.status = 1;
                // Queued under the lock, so the window cannot be unregistered between lookup and
                // Post. Status 1 says that the message was queued, not that it was handled.
                if (request.op == kOpPost)
                    reply.status =
                        entry->loop->Post(entry.get(), request.msg, request.wParam, request.lParam)
                            ? 1
                            : 0;
            }
        }
        // Sent without the lock: the handler may call SetCaption or Unregister, which take the
        // same mutex, and would block for ever. The shared pointer keeps the entry alive
        // meanwhile.
        if (entry && request.op == kOpSend)
        {
            RemoteCall call;
            call.request = request;
            call.fd = fd;
            entry->loop->Send(entry.get(), kRemoteCall, reinterpret_cast<uint64_t>(&call), 0);
            if (call.answered)
            {
                ::close(fd);
                return;
            }
            reply.status = 0; // the window or its loop went away first
        }
        WriteFull(fd, &reply, sizeof reply);
    }
    ::close(fd);
}

void WindowDirectory::Impl::AcceptLoop(int fd)
{
    for (;;)
    {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
        {
            // These errors pass, so the listener goes on. When descriptors run out, accept4 would
            // fail again at once, and the pause keeps the loop from spinning. Any other error ends
            // the thread.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
            {
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            return;
        }
        // A send occupies Serve until the window has handled it, so each connection gets its own
        // thread and the others need not wait.
        std::thread([this, client] { Serve(client); }).detach();
    }
}

bool WindowDirectory::StartServer()
{
    // m_impl->mutex held
    // Others look for the socket below the root of now. A process whose
    // root changes (a test program running many tests) listens anew there;
    // the earlier listener stays, as closing it under its accepting thread
    // could hand that thread an unrelated descriptor.
    const std::string dir = PrivateRunDir("windows");
    // An existing listener is kept only when this very process opened it in the folder that is
    // valid now.
    if (m_impl->listenFd >= 0 && m_impl->serverPid == ::getpid() && m_impl->serverDir == dir)
        return true;
    sockaddr_un addr;
    if (dir.empty() || !FillAddress(SocketPath(dir, ::getpid()), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::unlink(addr.sun_path); // left by an earlier process with our pid
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0)
    {
        ::close(fd);
        return false;
    }
    // Recorded only after bind and listen succeeded, so a failed attempt leaves the earlier state
    // untouched.
    m_impl->listenFd = fd;
    m_impl->serverPid = ::getpid();
    m_impl->serverDir = dir;
    Impl* impl = m_impl;
    std::thread([impl, fd] { impl->AcceptLoop(fd); }).detach();
    return true;
}

WindowRef WindowDirectory::Register(Window* window, MessageLoop& loop, const std::string& caption)
{
    if (!window)
        return {};
    std::lock_guard lock(m_impl->mutex);
    // A window that other processes could not reach is not registered at all; the caller gets an
    // empty reference.
    if (!StartServer())
        return {};
    auto entry = std::make_shared<Entry>();
    entry->target = window;
    entry->loop = &loop;
    entry->caption = caption;
    const uint32_t id = m_impl->nextId++;
    m_impl->entries[id] = entry;
    return {static_cast<int>(::getpid()), id};
}

void WindowDirectory::SetCaption(Window* window, const std::string& caption)
{
    std::lock_guard lock(m_impl->mutex);
    // A window registered more than once has several entries, and each gets the new caption.
    // Unregister removes them all in the same way.
    for (auto& [id, entry] : m_impl->entries)
        if (entry->target.load() == window)
            entry->caption = caption;
}

void WindowDirectory::Unregister(Window* window)
{
    std::vector<std::shared_ptr<Entry>> gone;
    {
        std::lock_guard lock(m_impl->mutex);
        for (auto it = m_impl->entries.begin(); it != m_impl->entries.end();)
        {
            if (it->second->target.load() == window)
            {
                // A message already on its way may still hold the entry; with the target null it
                // gets 0 or a failed status and never touches the window.
                it->second->target = nullptr;
                gone.push_back(it->second);
                it = m_impl->entries.erase(it);
            }
            else
                ++it;
        }
    }
    // released outside the lock: their destruction walks the loops
}

// Hands out a shared pointer, so the entry stays usable after the lock is released, even if it is
// unregistered meanwhile.
std::shared_ptr<WindowDirectory::Entry> WindowDirectory::Local(uint32_t id)
{
    std::lock_guard lock(m_impl->mutex);
    auto found = m_impl->entries.find(id);
    return found == m_impl->entries.end() ? nullptr : found->second;
}

std::vector<WindowInfo> WindowDirectory::WindowsOfProcess(int pid)
{
    std::vector<WindowInfo> out;
    // Our own windows are read directly, which needs no listener and no wait.
    if (pid == ::getpid())
    {
        std::lock_guard lock(m_impl->mutex);
        for (const auto& [id, entry] : m_impl->entries)
            out.push_back({{pid, id}, entry->caption});
        return out;
    }
    const int fd = Connect(pid);
    if (fd < 0)
        return out;
    Request request;
    request.op = kOpList;
    Reply head;
    // One deadline for the whole list, not one for each window.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kListTimeoutMs);
    if (WriteFull(fd, &request, sizeof request) && ReadFull(fd, &head, sizeof head, deadline) &&
        head.status == 1 && head.result >= 0 && head.result <= kMaxWindows)
    {
        for (int64_t i = 0; i < head.result; ++i)
        {
            uint32_t idAndLength[2];
            // Stopping here keeps the windows read so far, so a slow or broken peer gives a
            // shorter list and no error.
            if (!ReadFull(fd, idAndLength, sizeof idAndLength, deadline) ||
                idAndLength[1] > kMaxCaption)
                break;
            std::string caption(idAndLength[1], '\0');
            if (!caption.empty() && !ReadFull(fd, caption.data(), caption.size(), deadline))
                break;
            out.push_back({{pid, idAndLength[0]}, std::move(caption)});
        }
    }
    ::close(fd);
    return out;
}

std::vector<WindowInfo> WindowDirectory::Enumerate()
{
    std::vector<WindowInfo> out = WindowsOfProcess(::getpid());
    const std::string dir = PrivateRunDir("windows");
    DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!d)
        return out;
    std::vector<int> pids;
    while (dirent* e = ::readdir(d))
    {
        const std::string name = e->d_name;
        // The shortest name that fits is "1.sock", six characters.
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".sock") != 0)
            continue;
        const std::string digits = name.substr(0, name.size() - 5);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const int pid = std::stoi(digits);
        if (pid > 0 && pid != ::getpid())
            pids.push_back(pid);
    }
    ::closedir(d);
    // Asked only after the folder is closed, as each process may take up to the list timeout to
    // answer and stale sockets are removed from the folder on the way.
    for (int pid : pids)
    {
        // Only ESRCH proves that the process is gone; after any other error its socket stays.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
        {
            ::unlink(SocketPath(dir, pid).c_str()); // its process died without cleaning up
            continue;
        }
        for (auto& info : WindowsOfProcess(pid))
            out.push_back(std::move(info));
    }
    return out;
}

bool WindowDirectory::Find(const std::string& caption, WindowRef& out)
{
    // The caption must match exactly. Our own windows come first in the list and so win over those
    // of others; out is left alone when nothing matches.
    for (const WindowInfo& info : Enumerate())
    {
        if (info.caption == caption)
        {
            out = info.ref;
            return true;
        }
    }
    return false;
}

bool WindowDirectory::Post(const WindowRef& target, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    // Entry would take the wParam of a kRemoteCall as the address of a RemoteCall, so callers may
    // not use that number.
    if (!target.IsValid() || msg == kRemoteCall)
        return false;
    if (target.pid == ::getpid())
    {
        // The lock spans lookup and Post, as in Serve, so the entry cannot go away in between.
        std::lock_guard lock(m_impl->mutex);
        auto found = m_impl->entries.find(target.id);
        return found != m_impl->entries.end() &&
               found->second->loop->Post(found->second.get(), msg, wParam, lParam);
    }
    Request request;
    request.op = kOpPost;
    request.id = target.id;
    request.msg = msg;
    request.wParam = wParam;
    request.lParam = lParam;
    Reply reply;
    return Exchange(target.pid, request, reply, kPostTimeoutMs);
}

bool WindowDirectory::Send(const WindowRef& target, uint32_t msg, uint64_t wParam, int64_t lParam,
                           uint32_t timeoutMs, int64_t* result)
{
    if (!target.IsValid() || msg == kRemoteCall)
        return false;
    if (target.pid == ::getpid())
    {
        std::shared_ptr<Entry> entry = Local(target.id);
        if (!entry)
            return false;
        // On the window's own thread the handler runs right here, and timeoutMs plays no part.
        if (entry->loop->IsLoopThread())
        {
            const int64_t value = entry->loop->Send(entry.get(), msg, wParam, lParam);
            if (result)
                *result = value;
            return true;
        }
        // From another thread through our own server, so that the wait
        // keeps its limit when the window's thread is busy.
    }
    Request request;
    request.op = kOpSend;
    request.id = target.id;
    request.msg = msg;
    request.wParam = wParam;
    request.lParam = lParam;
    Reply reply;
    // False after a timeout does not prove that the message was lost: the server thread in the
    // other process may still deliver it. The caller's result stays unchanged then.
    if (!Exchange(target.pid, request, reply, timeoutMs))
        return false;
    if (result)
        *result = reply.result;
    return true;
}

int WindowDirectory::Broadcast(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    int reached = 0;
    // Counts the windows whose queue took the message. One that closes between the listing and its
    // Post is not counted.
    for (const WindowInfo& info : Enumerate())
        if (Post(info.ref, msg, wParam, lParam))
            ++reached;
    return reached;
}
} // namespace platform
