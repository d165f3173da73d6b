#pragma once
#include "platform/registry/Registry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What an install changes on the machine, kept so that a run that fails
// leaves it as it was: a file it replaces or removes stays beside its place
// under another name until the run commits, a file or folder it makes is
// noted, a component record or registry value is read before it is written
// or deleted, and an unregistered library is noted with the command that
// registers it again. Rollback puts all of it back, newest first; so does the
// destructor of a journal that was neither committed nor rolled back.
//
// Once begun in a folder the journal is also a file there: each change is
// written and flushed to the disk before it is made, and "committed" once
// the run is through, so that the next run puts back (or finishes) what a
// run killed on its way left (Recover).
class CInstallJournal
{
  public:
    // Beside a target: the new copy while it is written, the old file until
    // the run commits ("<target>.<tag>-<pid>-XXXXXX").
    static constexpr const char* kNewTag = "new";
    static constexpr const char* kOldTag = "old";

    // Runs a command and waits for it; true for exit code 0.
    using Runner = std::function<bool(const std::vector<std::string>& arguments)>;
    using Logger = std::function<void(bool error, const std::string& text)>;

    CInstallJournal() = default;
    ~CInstallJournal();
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

    // Starts the journal's file in the folder (the updater's own, which
    // nobody else may write), locked from the moment it is there; false when
    // it cannot be written, and then no change may be made.
    bool Begin(const std::string& folder);
    void SetRunner(Runner runner) { m_run = std::move(runner); }
    void SetLogger(Logger log) { m_log = std::move(log); }
    // Called at every point where the install may end: before and after
    // each change is noted. For the tests that end it there.
    void SetPointHook(std::function<void()> hook) { m_point = std::move(hook); }

    // Copies source over target with the permission bits and the
    // modification time given (0: the source's): the copy is written and
    // flushed beside the target, the old file kept, then the copy renamed
    // into place. Folders missing on the way are made. False, with errno
    // set and the target as it was, when any step fails.
    bool CopyOver(const std::string& source, const std::string& target, int64_t modificationTime,
                  unsigned mode);
    // Removes a file, keeping it until the run commits; false (errno set) when
    // it cannot be moved aside.
    bool Remove(const std::string& path);
    // Notes a file about to be made or replaced by other means, so that a
    // rollback takes it back to what it was, and removes the folders made
    // for it. The writer must put a new file in its place (a rename over
    // it), not write into the old one, which the journal keeps as it is.
    bool Keep(const std::string& path);
    // Reads the component record "base\key" (and whether its base exists)
    // before it is written or deleted; a second call for it keeps the first.
    bool KeepRecord(const std::string& base, const std::string& key);
    // Reads one value (and whether its key exists) before it is written or
    // deleted.
    bool KeepValue(platform::RegRoot root, const std::string& key, const std::string& name);
    // Notes, before a library is unregistered, the command that registers it
    // again; a rollback runs it once the files are back.
    bool NoteUnregister(const std::vector<std::string>& registerCommand);

    // The run succeeded: what was kept is dropped.
    void Commit();
    // The run failed: every change goes back.
    void Rollback();
    bool IsEmpty() const { return m_changes.empty(); }

    // Removes what runs killed before their end left beside the file.
    static void SweepLeftovers(const std::string& target);
    // Puts back what each install that ended without its end left in the
    // folder (or finishes one that had committed); an install that still
    // runs keeps its journal. A journal that is a symbolic link, not a
    // plain file of this user or larger than any journal is refused and
    // left as it is, with a log line. Answers how many were recovered.
    static int Recover(const std::string& folder, const Runner& run, const Logger& log);

  private:
    enum class Kind : char
    {
        File = 'F',
        Record = 'R',
        Value = 'V',
        Register = 'G',
    };
    struct Value
    {
        std::string name;
        platform::RegType type = platform::RegType::Text;
        std::string data;
    };
    // One change: the fields each kind uses.
    struct Change
    {
        Kind kind = Kind::File;
        // File: the path, the old file's name beside it (empty: there was
        // none), the folders made for it, deepest first.
        std::string path;
        std::string kept;
        std::vector<std::string> madeFolders;
        // Record and Value: root, key (base + "\" + key for a record)
        platform::RegRoot root = platform::RegRoot::LocalMachine;
        std::string base;
        std::string key;
        bool baseExisted = false;
        bool existed = false;
        std::vector<Value> values;
        // Register: the command.
        std::vector<std::string> command;
    };

    // Notes the change, on the disk first when the journal has a file.
    bool Note(Change change);
    void Point() const;
    // Links the file at path to a fresh name beside it; "" when it is not there.
    bool KeepAside(const std::string& path, std::string& kept);
    void Undo(const Change& change) const;
    bool WriteLine(const std::string& line);
    void CloseFile(bool remove);

    static std::string Encode(const Change& change);
    static bool Decode(const std::string& line, Change& change);

    std::vector<Change> m_changes;
    std::string m_file;
    int m_fd = -1;
    Runner m_run;
    Logger m_log;
    std::function<void()> m_point;
};
