#pragma once
#include "platform/registry/RegistryExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// The configuration store: a tree of keys with named values under a per-user
// root, a machine root and the class root, kept in one SQLite file
// (RootDir()/registry.db) that several processes use at once.
//
// Key paths are backslash-separated ("Software\\KORVX\\Dalvano"); empty
// components are skipped, so a leading backslash does no harm. Key names and
// value names compare without regard to ASCII case and keep the spelling they
// were created with. Value names are arbitrary byte strings; value data are
// stored byte for byte as given. Every write is durable when the call returns.
//
// Writers take their turns in the order they come, whichever process they
// are in. A writer waits for as long as the turns of the writers before it
// move on; only when none begins for kWriterWaitMs (another program holds
// the store and does not let go) does the write fail with Busy. A write the
// store cannot make (Busy, StoreError, also for a lock file beside the store
// that is no plain file of the user, or AccessDenied for a store file that
// is read-only; not a caller's own fault, such as an over-long text) is
// answered to its caller and shown to the user (platform::ShowUserMessage),
// once until a write stores something again: a write that changes nothing
// (a key that is there already) gets through a full disk as well. Until
// then a writer waits only kStuckWaitMs after a Busy one: one stuck program
// does not hold up every later write as long.
enum class RegRoot
{
    CurrentUser,
    LocalMachine,
    ClassesRoot,
};

// The longest text value the store takes; a longer text is refused on write,
// so every text written reads back whole.
constexpr size_t kMaxTextBytes = 65536;

// How long a writer waits while no turn at the store moves on; the
// environment's DALVANO_REGISTRY_WAIT_MS sets another limit (for tests).
constexpr uint32_t kWriterWaitMs = 30000;
constexpr uint32_t kStuckWaitMs = 100;

enum class RegType : uint32_t
{
    None = 0,
    Text = 1,
    Binary = 3,
    Number = 4, // 32 bits, little-endian
};

enum class [[nodiscard]] RegResult{
    Success = 0,
    NotFound,        // key or value missing, or the key was deleted meanwhile
    AccessDenied,    // write on a key opened for reading, a read-only store, a root key
    MoreData,        // the caller's buffer is too small; the size tells what is needed
    NoMoreItems,     // enumeration index past the end
    HasSubKeys,      // a key with sub keys cannot be deleted on its own
    WrongType,       // a number read from a value of another type or size
    InvalidArgument, // empty or over-long key name, a text over kMaxTextBytes
    StoreError,      // the store file could not be opened or used
    Busy,            // another program held the store for longer than a writer waits
};

enum class RegAccess
{
    Read,
    Write,
};

// A handle to one key. It holds no resource: a key deleted by anybody after
// it was opened answers NotFound from then on. Copies name the same key.
class PLATFORM_REGISTRY_API RegistryKey
{
  public:
    RegistryKey() = default;

    // Opens an existing key (NotFound when any part of the path is missing).
    static RegResult Open(RegRoot root, std::string_view path, RegAccess access, RegistryKey& key);
    // Opens the key for writing, creating the missing parts of the path.
    static RegResult Create(RegRoot root, std::string_view path, RegistryKey& key,
                            bool* created = nullptr);

    RegResult OpenSubKey(std::string_view path, RegAccess access, RegistryKey& key) const;
    RegResult CreateSubKey(std::string_view path, RegistryKey& key, bool* created = nullptr) const;

    bool IsOpen() const { return m_id != 0; }
    void Close();
    RegRoot Root() const { return m_root; }
    // The path as given when the key was opened, without empty components.
    const std::string& Path() const { return m_path; }
    bool IsWritable() const { return m_access == RegAccess::Write; }

    // Creates or replaces the value (a replaced value keeps its place in the order).
    RegResult SetValue(std::string_view name, RegType type, const void* data, size_t size);
    // Creates the value unless one is there that holds at least keepFrom
    // bytes (0: any value stays), in one transaction: of several processes
    // that create it at once, one writes and the others keep its value.
    // *created tells whether this call wrote it.
    RegResult CreateValue(std::string_view name, RegType type, const void* data, size_t size,
                          size_t keepFrom = 0, bool* created = nullptr);
    RegResult SetText(std::string_view name, std::string_view text);
    RegResult SetNumber(std::string_view name, uint32_t value);
    RegResult SetBinary(std::string_view name, std::string_view data);

    // Reads a value into the caller's buffer. `size` holds the buffer size on
    // entry and the value's size on return; with a null buffer only the size
    // (and type) is answered; a buffer too small gives MoreData and is untouched.
    RegResult QueryValue(std::string_view name, RegType* type, void* buffer, size_t* size) const;
    // The whole value, refused with MoreData when it exceeds maxBytes.
    RegResult QueryData(std::string_view name, std::string& data, RegType* type = nullptr,
                        size_t maxBytes = 1u << 20) const;
    // The value as text: its bytes up to the first zero byte, if any.
    RegResult QueryText(std::string_view name, std::string& text,
                        size_t maxBytes = kMaxTextBytes) const;
    RegResult QueryNumber(std::string_view name, uint32_t& value) const;

    RegResult DeleteValue(std::string_view name);
    // Deletes a direct sub key that has no sub keys of its own.
    RegResult DeleteSubKey(std::string_view name);
    // Deletes the key at the relative path with everything below it; an empty
    // path deletes every sub key and value of this key and keeps the key.
    RegResult DeleteTree(std::string_view path);

    // Enumeration by index: sub keys in name order (ASCII case folded), values
    // in the order they were created. Each call looks at the store afresh, so
    // a caller may delete the item at index 0 and ask for index 0 again.
    RegResult EnumSubKey(size_t index, std::string& name) const;
    RegResult EnumValue(size_t index, std::string& name, RegType* type = nullptr,
                        std::string* data = nullptr) const;
    // Snapshots in the same orders.
    RegResult SubKeyNames(std::vector<std::string>& names) const;
    RegResult ValueNames(std::vector<std::string>& names) const;

  private:
    friend class RegistryStore;
    int64_t m_id = 0;
    RegRoot m_root = RegRoot::CurrentUser;
    RegAccess m_access = RegAccess::Read;
    std::string m_path;
};

// One-call forms over a key path.
class PLATFORM_REGISTRY_API Registry
{
  public:
    // Write forms create the key when it is missing.
    static RegResult WriteText(RegRoot root, std::string_view path, std::string_view name,
                               std::string_view text);
    static RegResult WriteNumber(RegRoot root, std::string_view path, std::string_view name,
                                 uint32_t value);
    static RegResult WriteBinary(RegRoot root, std::string_view path, std::string_view name,
                                 std::string_view data);
    static RegResult ReadText(RegRoot root, std::string_view path, std::string_view name,
                              std::string& text, size_t maxBytes = kMaxTextBytes);
    static RegResult ReadBinary(RegRoot root, std::string_view path, std::string_view name,
                                std::string& data, size_t maxBytes = 1u << 20);
    static RegResult DeleteValue(RegRoot root, std::string_view path, std::string_view name);
    // Deletes the key with everything below it (a root itself cannot be deleted).
    static RegResult DeleteKeyTree(RegRoot root, std::string_view path);
    static bool KeyExists(RegRoot root, std::string_view path);

    // The German text (Windows-1252) that tells the user about a write the
    // store could not make with this result.
    static std::string FailureText(RegResult result);

    // "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
    static const char* RootName(RegRoot root);
    // The store file of the current root folder.
    static std::string StorePath();
};
} // namespace platform
