#pragma once
#include "platform/base/BaseExport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// A temporary file beside a target that names the process writing it:
// "<target>.<tag>-<pid>-XXXXXX". What a killed writer left can so be told
// from what a running one is still writing, and each new writer of the
// target sweeps the leftovers of writers that are gone before it begins.
class PLATFORM_BASE_API OwnedTemp
{
  public:
    // Sweeps, then creates the file (mode 0600 until Commit sets the mode).
    OwnedTemp(const std::string& target, const char* tag);
    // Removes the file unless it was committed.
    ~OwnedTemp();
    OwnedTemp(const OwnedTemp&) = delete;
    OwnedTemp& operator=(const OwnedTemp&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    uint64_t Size() const { return m_written; }

    // Appends the bytes. With `durable`, what is written goes to the disk
    // while the writing goes on, so that the flush of Commit has little
    // left to wait for.
    bool Write(const char* data, size_t size);
    void SetDurable(bool durable) { m_durable = durable; }

    // Gives the file its mode and, when durable, flushes it to the disk,
    // then renames it over the target; false (and the file removed) when
    // any step fails.
    bool Commit(unsigned mode = 0644);

  private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    uint64_t m_written = 0;
    uint64_t m_flushedTo = 0;
    bool m_durable = false;
    bool m_committed = false;
};

// A fresh name of the pattern for this process, not yet taken when made.
PLATFORM_BASE_API std::string OwnedTempName(const std::string& target, const char* tag);

// Removes the temporary files of `tag` beside the target whose writer has
// ended: only regular files of this user named exactly by the pattern;
// a writer that still runs keeps its file. Returns how many were removed.
PLATFORM_BASE_API int SweepOwnedTemps(const std::string& target, const char* tag);

// The temporary names of earlier versions, which name no writer:
// "<target>.tmpXXXXXX", "<target>.part-XXXXXX" and "<target>.part". Those
// beside the target that no process holds open and nobody has written to
// for a minute are removed; with `tag`, in the same pass, what
// SweepOwnedTemps removes. Returns how many were removed.
PLATFORM_BASE_API int SweepOldTemps(const std::string& target, const char* tag = nullptr);

// Both sweeps for every file of the folder, whatever its tag (of the old
// names only those with their six letters): what writers that are gone
// left there, for a folder whose files' own writers may not come again
// (the installation folder at an update run). Returns how many were removed.
PLATFORM_BASE_API int SweepAbandonedTemps(const std::string& folder);
} // namespace platform
