#pragma once
#include "platform/sys/SysExport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
enum class [[nodiscard]] WaitResult{
    Acquired,  // the calling thread owns the mutex now
    Abandoned, // owned now, but the previous owner ended without releasing it
    Timeout,   // someone else still owns it
    Failed};

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// A mutex shared by name between the processes of one user.
//
// It exists while at least one handle to it is open in any process; ownership
// belongs to one thread and is recursive for that thread. A process that ends
// (or closes its last handle) while owning it leaves it abandoned: the next
// waiter gets it with WaitResult::Abandoned.
//
// Handles of the same name inside one process share one object, as the
// ownership belongs to the thread and not to the handle.
class PLATFORM_SYS_API NamedMutex
{
  public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;

    // Creates the mutex, or opens it when it exists already; then
    // *alreadyExisted is true and initialOwner is not applied. A handle open
    // before is closed first.
    bool Create(const std::string& name, bool initialOwner, bool* alreadyExisted = nullptr);
    // Opens an existing mutex; false when no handle to it is open anywhere.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_shared != nullptr; }
    const std::string& Name() const;

    // Waits up to timeoutMs (kWaitForever: no limit) measured on the platform clock.
    WaitResult Wait(uint32_t timeoutMs);
    // False when the calling thread does not own it.
    bool Release();

    // Whether a handle to the mutex is open in any process.
    static bool Exists(const std::string& name);

    struct DALVANO_HIDDEN Shared;

  private:
    DALVANO_HIDDEN bool Attach(const std::string& name, bool create, bool initialOwner,
                               bool* alreadyExisted);

    std::shared_ptr<Shared> m_shared;
};
} // namespace platform
