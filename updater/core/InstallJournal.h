#pragma once
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

// What an install changes on the machine, kept so that a run that fails
// leaves it as it was: a file it replaces or removes stays beside its place
// under another name until the run commits, a file or folder it makes is
// noted, and a component record is read before it is written or deleted.
// Rollback puts all of it back, newest first; so does the destructor of a
// journal that was neither committed nor rolled back.
class CInstallJournal
{
  public:
    // Beside a target: the new copy while it is written, the old file until
    // the run commits ("<target>.<tag>-<pid>-XXXXXX").
    static constexpr const char* kNewTag = "new";
    static constexpr const char* kOldTag = "old";

    CInstallJournal() = default;
    ~CInstallJournal();
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

    // Copies source over target with the source's permission bits and the
    // modification time given (0: the source's): the copy is written and
    // flushed beside the target, the old file kept, then the copy renamed
    // into place. Folders missing on the way are made. False, with errno
    // set and the target as it was, when any step fails.
    bool CopyOver(const std::string& source, const std::string& target, int64_t modificationTime);
    // Removes a file, keeping it until the run commits; false (errno set) when
    // it cannot be moved aside.
    bool Remove(const std::string& path);
    // Notes a file about to be made or replaced by other means, so that a
    // rollback takes it back to what it was. The writer must put a new file
    // in its place (a rename over it), not write into the old one, which the
    // journal keeps as it is.
    bool Keep(const std::string& path);
    // Reads the component record "base\key" (and whether its base exists)
    // before it is written or deleted; a second call for it keeps the first.
    void KeepRecord(const std::string& base, const std::string& key);

    // The run succeeded: what was kept is dropped.
    void Commit();
    // The run failed: every change goes back.
    void Rollback();
    bool IsEmpty() const { return m_files.empty() && m_records.empty(); }

    // Removes what runs killed before their end left beside the file.
    static void SweepLeftovers(const std::string& target);

  private:
    struct FileChange
    {
        std::string path;
        std::string kept; // the old file's name beside it; empty: there was none
        std::vector<std::string> madeFolders; // deepest first
    };
    struct Value
    {
        std::string name;
        platform::RegType type;
        std::string data;
    };
    struct RecordChange
    {
        std::string base;
        std::string key;
        bool baseExisted = false;
        bool existed = false;
        std::vector<Value> values;
    };

    // Links the file at path to a fresh name beside it; "" when it is not there.
    bool KeepAside(const std::string& path, std::string& kept);

    std::vector<FileChange> m_files;
    std::vector<RecordChange> m_records;
};
