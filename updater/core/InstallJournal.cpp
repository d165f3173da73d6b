/*
 * Keeps an undo log of an install: files, registry records and values are noted before they
 * change, and Rollback walks the notes backwards to put the old state back. The notes stand in
 * m_changes and, once Begin has succeeded, also as sealed lines in a locked file, from which
 * Recover finishes or undoes the work of a run that was killed. Old files stay beside their
 * targets under a kept name until Commit drops them. Without Begin the same calls work from memory
 * only. What is not committed is rolled back by the destructor.
 */
#include "updater/core/InstallJournal.h"

#include "platform/base/Files.h"
#include "platform/base/OwnedTemp.h"
#include "updater/core/UpdaterRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

namespace
{
constexpr size_t kCopyBytes = 256 * 1024;
// The journals of the runs: "install-<pid>.journal", each locked by its run.
constexpr const char* kJournalPrefix = "install-";
constexpr const char* kJournalSuffix = ".journal";
// Recover looks for this letter before it decodes a line as a change, so no Kind may use it.
constexpr const char* kCommitLine = "C";
// A journal is small; a larger file is none of ours.
constexpr uint64_t kMaxJournalBytes = 64u << 20;

std::string RecordPath(const std::string& base, const std::string& key)
{
    return base + "\\" + key;
}

// The folders of path that are missing, deepest first.
std::vector<std::string> MissingFolders(const std::string& folder)
{
    // With only /opt present, /opt/a/b gives "/opt/a/b" and then "/opt/a". Undo removes them in
    // this order, so a parent is empty by the time its turn comes.
    std::vector<std::string> missing;
    for (std::string dir = folder; !dir.empty() && dir != "/" && !platform::IsDirectory(dir);
         dir = platform::DirName(dir))
        missing.push_back(dir);
    return missing;
}

bool CopyInto(int in, platform::OwnedTemp& out)
{
    const std::unique_ptr<char[]> buffer(new char[kCopyBytes]);
    for (;;)
    {
        const ssize_t n = ::read(in, buffer.get(), kCopyBytes);
        // A signal may interrupt the read before any data came; that is no error, so it is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!out.Write(buffer.get(), static_cast<size_t>(n)))
            return false;
    }
}

bool Exists(const std::string& path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    // Two names with the same device and inode are hard links to one file. Undo uses this to see
    // that a kept name still is the file itself.
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder makes a rename in it last through a power loss. It is done as far as
    // possible: a folder that cannot be opened is passed over.
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// The fields of a line: hex digits each, "-" for an empty one, so that
// paths, names and binary data of any bytes stay one word.
void AddField(std::string& line, const std::string& field)
{
    static const char* digits = "0123456789abcdef";
    line += ' ';
    // The mark cannot be mistaken for data, since a field that really holds "-" is written as
    // "2d".
    if (field.empty())
        line += '-';
    for (unsigned char c : field)
    {
        line += digits[c >> 4];
        line += digits[c & 15];
    }
}

void AddField(std::string& line, uint64_t number)
{
    // Numbers go through their decimal text: 12 becomes "12" and is written as "3132".
    AddField(line, std::to_string(number));
}

uint32_t Checksum(std::string_view text)
{
    // 32-bit FNV-1a; the multiplication is meant to wrap. Writer and reader must compute the same
    // value, so a change here makes journals already on disk unreadable.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Sealed(std::string line)
{
    char sum[16];
    // The sum covers the text before its own space. A space, eight digits and the line break make
    // ten characters, which fit the buffer with the terminator.
    std::snprintf(sum, sizeof sum, " %08x\n", Checksum(line));
    return line + sum;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Lower case only, as AddField writes no other digits.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads the fields of a sealed line back; false for a line that is not whole.
bool Unseal(const std::string& line, char& kind, std::vector<std::string>& fields)
{
    // The last space starts the checksum, so exactly nine characters must follow from there, the
    // space included. The sealed commit line is ten long with its space at 1, and 10 - 1 is 9.
    const size_t sumAt = line.rfind(' ');
    if (sumAt == std::string::npos || line.size() - sumAt != 9 || line.empty())
        return false;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08x",
                  Checksum(std::string_view(line).substr(0, sumAt)));
    if (line.compare(sumAt + 1, 8, expected) != 0)
        return false;
    kind = line[0];
    fields.clear();
    // At each turn, at stands on the space before a word. In "X 6162 - " plus the sum, the word at
    // 1 gives "ab", the one at 6 gives an empty field, and at 8 the sum begins and the loop ends.
    for (size_t at = 1; at < sumAt;)
    {
        if (line[at] != ' ')
            return false;
        const size_t end = std::min(line.find(' ', at + 1), sumAt);
        const std::string_view word = std::string_view(line).substr(at + 1, end - at - 1);
        std::string field;
        if (word != "-")
        {
            // A byte takes two digits; an odd count cannot come from AddField.
            if (word.size() % 2 != 0)
                return false;
            for (size_t i = 0; i < word.size(); i += 2)
            {
                const int high = HexDigit(word[i]);
                const int low = HexDigit(word[i + 1]);
                if (high < 0 || low < 0)
                    return false;
                field += static_cast<char>(high * 16 + low);
            }
        }
        fields.push_back(std::move(field));
        at = end;
    }
    return true;
}

// Reads a number field; false when it is none or larger than `most`.
bool Number(const std::string& field, uint64_t most, uint64_t& value)
{
    // Nineteen digits fit 64 bits, as 9999999999999999999 is below 2^64, so the sum below cannot
    // overflow. Twenty digits might not.
    if (field.empty() || field.size() > 19)
        return false;
    value = 0;
    for (char c : field)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= most;
}

// Whether path still names the file that was opened (whose stat is st).
bool IsOpenFile(const std::string& path, const struct stat& st)
{
    struct stat now
    {
    };
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Reads the open file to its end; false when it cannot be read or holds
// more than `most` bytes.
bool ReadBounded(int fd, uint64_t most, std::string& out)
{
    out.clear();
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Tested before the append, so the text held in memory never grows beyond the limit.
        if (out.size() + static_cast<size_t>(n) > most)
            return false;
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool IsJournalName(const std::string& name)
{
    const size_t prefix = std::strlen(kJournalPrefix);
    const size_t suffix = std::strlen(kJournalSuffix);
    // Something must stand between prefix and suffix: "install-.journal" has 16 characters and is
    // refused, "install-7.journal" has 17 and passes.
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kJournalPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kJournalSuffix) != 0)
        return false;
    for (size_t i = prefix; i < name.size() - suffix; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}
} // namespace

CInstallJournal::~CInstallJournal()
{
    // After Commit the list is empty and the file closed, so this does nothing. When the journal's
    // owner leaves early, it puts the changes back.
    Rollback();
}

void CInstallJournal::SweepLeftovers(const std::string& target)
{
    platform::SweepOwnedTemps(target, kNewTag);
    platform::SweepOwnedTemps(target, kOldTag);
}

bool CInstallJournal::Begin(const std::string& folder)
{
    // Lets go of a journal opened by an earlier Begin, and of its lock, without removing the file.
    CloseFile(false);
    const std::string file =
        platform::JoinPath(folder, kJournalPrefix + std::to_string(::getpid()) + kJournalSuffix);
    // a journal of this pid is one a killed run of long ago left: Recover
    // has dealt with it, or it is not ours to keep
    ::unlink(file.c_str());
    // made and locked under a name of its own, it appears under its name
    // locked: a run that starts meanwhile never finds it unlocked and
    // takes it for the journal of a run that died
    const std::string fresh = platform::OwnedTempName(file, kNewTag);
    const int fd = ::open(fresh.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock belongs to the open file and not to its name, so it stays in force through the
    // rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), file.c_str()) != 0)
    {
        ::close(fd);
        ::unlink(fresh.c_str());
        return false;
    }
    // Set only after the rename has worked: when Begin fails, the journal has no file and goes on
    // in memory.
    m_fd = fd;
    m_file = file;
    SyncFolder(folder);
    Point();
    return true;
}

void CInstallJournal::CloseFile(bool remove)
{
    if (m_fd < 0)
        return;
    // The name goes while the lock is still held. A Recover that has opened the file meanwhile
    // gets the lock after the close, but then finds the name gone and leaves the file alone.
    if (remove)
        ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

bool CInstallJournal::WriteLine(const std::string& line)
{
    // Without a file there is nothing to store, and the notes in memory are enough for Rollback.
    if (m_fd < 0)
        return true;
    // write may take only part of the line, so the rest is sent again from where it stopped.
    for (size_t done = 0; done < line.size();)
    {
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // The line has to be on disk before the caller changes anything; otherwise a crash could leave
    // a change that no journal knows of.
    return ::fdatasync(m_fd) == 0;
}

void CInstallJournal::Point() const
{
    if (m_point)
        m_point();
}

bool CInstallJournal::Note(Change change)
{
    Point();
    // The line is stored first and the change joins the list only after that. When this returns
    // false, the caller must not make the change.
    if (!WriteLine(Encode(change)))
        return false;
    m_changes.push_back(std::move(change));
    Point();
    return true;
}

std::string CInstallJournal::Encode(const Change& change)
{
    // The kind's character opens the line and the fields follow. Their order must match Decode,
    // and a list is preceded by its count so that Decode knows where it ends.
    std::string line(1, static_cast<char>(change.kind));
    switch (change.kind)
    {
    case Kind::File:
        AddField(line, change.path);
        AddField(line, change.kept);
        AddField(line, change.madeFolders.size());
        for (const std::string& folder : change.madeFolders)
            AddField(line, folder);
        break;
    case Kind::Record:
    case Kind::Value:
        // Both kinds share this layout. For a Value, base holds the whole key path and key holds
        // the name of the value.
        AddField(line, static_cast<uint64_t>(change.root));
        AddField(line, change.base);
        AddField(line, change.key);
        AddField(line, change.baseExisted ? 1 : 0);
        AddField(line, change.existed ? 1 : 0);
        AddField(line, change.values.size());
        for (const Value& value : change.values)
        {
            AddField(line, value.name);
            AddField(line, static_cast<uint64_t>(value.type));
            AddField(line, value.data);
        }
        break;
    case Kind::Register:
        // No count is needed: the command takes up the whole line.
        for (const std::string& word : change.command)
            AddField(line, word);
        break;
    }
    return Sealed(std::move(line));
}

bool CInstallJournal::Decode(const std::string& line, Change& change)
{
    char kind = 0;
    std::vector<std::string> fields;
    if (!Unseal(line, kind, fields))
        return false;
    change = Change{};
    // Any character is taken over here; one that is no Kind matches no case below and ends in the
    // false at the bottom.
    change.kind = static_cast<Kind>(kind);
    uint64_t count = 0;
    size_t at = 0;
    const auto take = [&](std::string& out)
    {
        if (at >= fields.size())
            return false;
        out = fields[at++];
        return true;
    };
    const auto takeNumber = [&](uint64_t most, uint64_t& out)
    { return at < fields.size() && Number(fields[at++], most, out); };
    switch (change.kind)
    {
    case Kind::File:
        // The count may not exceed the number of fields in the line, which keeps a wrong number
        // from asking for a huge list.
        if (!take(change.path) || !take(change.kept) || !takeNumber(fields.size(), count))
            return false;
        change.madeFolders.resize(count);
        for (std::string& folder : change.madeFolders)
            if (!take(folder))
                return false;
        // Fields left over mean that the line does not have the expected form, so it is refused as
        // a whole.
        return at == fields.size() && !change.path.empty();
    case Kind::Record:
    case Kind::Value:
    {
        uint64_t root = 0, baseExisted = 0, existed = 0;
        // ClassesRoot is taken as the highest root. A root with a greater value would be refused
        // here until this limit is raised.
        if (!takeNumber(static_cast<uint64_t>(RegRoot::ClassesRoot), root) || !take(change.base) ||
            !take(change.key) || !takeNumber(1, baseExisted) || !takeNumber(1, existed) ||
            !takeNumber(fields.size(), count))
            return false;
        change.root = static_cast<RegRoot>(root);
        change.baseExisted = baseExisted == 1;
        change.existed = existed == 1;
        change.values.resize(count);
        for (Value& value : change.values)
        {
            uint64_t type = 0;
            if (!take(value.name) || !takeNumber(UINT32_MAX, type) || !take(value.data))
                return false;
            value.type = static_cast<platform::RegType>(type);
        }
        return at == fields.size() && !change.base.empty();
    }
    case Kind::Register:
        change.command = fields;
        return !change.command.empty();
    }
    return false;
}

bool CInstallJournal::KeepAside(const std::string& path, std::string& kept)
{
    kept.clear();
    struct stat st
    {
    };
    // Nothing at the path is a success with an empty kept name, which tells Undo to delete what
    // the run put there. Other errors fail.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        return false;
    }
    // Only the name is chosen here. The caller notes it first and then puts the old file there.
    kept = platform::OwnedTempName(path, kOldTag);
    return true;
}

bool CInstallJournal::Keep(const std::string& path)
{
    Change change;
    change.path = path;
    change.madeFolders = MissingFolders(platform::DirName(path));
    if (!KeepAside(path, change.kept) || !Note(change))
        return false;
    // A hard link keeps the old file reachable while the path stays in use. Both names share one
    // content, so the caller must replace or delete the path afterwards; writing into it would
    // change the kept file as well.
    if (!change.kept.empty() && ::link(path.c_str(), change.kept.c_str()) != 0)
    {
        const int error = errno;
        // Only the note in memory is taken back. The line in the journal does no harm, as Undo
        // finds no file under the kept name.
        m_changes.pop_back();
        errno = error;
        return false;
    }
    return true;
}

bool CInstallJournal::CopyOver(const std::string& source, const std::string& target,
                               int64_t modificationTime, unsigned mode)
{
    SweepLeftovers(target);
    if (platform::IsDirectory(target))
    {
        errno = EISDIR;
        return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    Change change;
    change.path = target;
    change.madeFolders = MissingFolders(platform::DirName(target));
    // Only a regular file is copied; a device or pipe as source fails here, before anything is
    // noted or made.
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && KeepAside(target, change.kept);
    // Tells the clean-up below whether the last entry of m_changes belongs to this call; without
    // it, another step's change could be undone.
    bool noted = false;
    if (ok)
    {
        ok = noted = Note(change);
        // The folders are made only after the note lists them, so a run killed in between can
        // still remove them.
        if (ok && !change.madeFolders.empty())
            ok = platform::MakeDirectories(platform::DirName(target));
    }
    if (ok)
    {
        platform::OwnedTemp copy(target, kNewTag);
        copy.SetDurable(true);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        // Zero keeps the source's modification time. Another value replaces it in whole seconds,
        // so the fraction is cleared with it.
        if (modificationTime != 0)
        {
            times[1].tv_sec = static_cast<time_t>(modificationTime);
            times[1].tv_nsec = 0;
        }
        // The copy gets its content and times first, then the old file gets its second name, and
        // Commit puts the copy in its place. Until that last step the target still is the old
        // file, so a failure before it leaves the target as it was.
        ok = copy.IsOpen() && CopyInto(in, copy) && ::futimens(copy.Fd(), times) == 0 &&
             (change.kept.empty() || ::link(target.c_str(), change.kept.c_str()) == 0);
        Point();
        if (ok && !copy.Commit(mode))
            ok = false;
    }
    // Saved here because the close and Undo may overwrite errno, which the caller reads to learn
    // the cause.
    const int error = errno;
    ::close(in);
    if (!ok && noted)
    {
        // nothing changed but what this step made: undone at once
        Undo(m_changes.back());
        m_changes.pop_back();
    }
    errno = error;
    return ok;
}

bool CInstallJournal::Remove(const std::string& path)
{
    Change change;
    change.path = path;
    change.kept = platform::OwnedTempName(path, kOldTag);
    // Tested before the note, so a missing file leaves no entry and the caller can tell this case
    // by ENOENT.
    if (!Exists(path))
    {
        errno = ENOENT;
        return false;
    }
    if (!Note(change))
        return false;
    // One rename both removes the file and keeps it. Commit deletes the kept file for good, and
    // Undo renames it back.
    if (::rename(path.c_str(), change.kept.c_str()) != 0)
    {
        const int error = errno;
        m_changes.pop_back();
        errno = error;
        return false;
    }
    return true;
}

bool CInstallJournal::KeepRecord(const std::string& base, const std::string& key)
{
    // The first note holds the record as it was before the run touched it. Undo rebuilds the
    // record from that, so a second note would add nothing.
    for (const Change& known : m_changes)
        if (known.kind == Kind::Record && known.base == base && known.key == key)
            return true;
    Change change;
    change.kind = Kind::Record;
    change.root = RegRoot::LocalMachine;
    change.base = base;
    change.key = key;
    // Noted so that Undo can remove a base key that came into being with this record, provided it
    // is empty by then.
    change.baseExisted = platform::Registry::KeyExists(RegRoot::LocalMachine, base);
    const RegistryKey record =
        CUpdaterRegistry::OpenKey(RegRoot::LocalMachine, RecordPath(base, key), RegAccess::Read);
    change.existed = record.IsOpen();
    std::vector<std::string> names;
    if (change.existed && record.ValueNames(names) == RegResult::Success)
        for (const std::string& name : names)
        {
            Value value{name, platform::RegType::Text, {}};
            if (record.QueryData(name, value.data, &value.type) == RegResult::Success)
                change.values.push_back(std::move(value));
        }
    return Note(std::move(change));
}

bool CInstallJournal::KeepValue(RegRoot root, const std::string& key, const std::string& name)
{
    // A value may be noted more than once. After "a" became "b" and then "c", the notes hold "a"
    // and "b"; going backwards, Rollback writes "b" first and "a" last.
    Change change;
    change.kind = Kind::Value;
    change.root = root;
    change.base = key;
    change.key = name;
    const RegistryKey open = CUpdaterRegistry::OpenKey(root, key, RegAccess::Read);
    change.baseExisted = open.IsOpen();
    Value value{name, platform::RegType::Text, {}};
    change.existed =
        open.IsOpen() && open.QueryData(name, value.data, &value.type) == RegResult::Success;
    if (change.existed)
        change.values.push_back(std::move(value));
    return Note(std::move(change));
}

bool CInstallJournal::NoteUnregister(const std::vector<std::string>& registerCommand)
{
    // Without a command there is nothing to run on undo, and Decode would refuse a Register line
    // without words.
    if (registerCommand.empty())
        return true;
    Change change;
    change.kind = Kind::Register;
    change.command = registerCommand;
    return Note(std::move(change));
}

void CInstallJournal::Undo(const Change& change) const
{
    switch (change.kind)
    {
    case Kind::File:
        // a kept name that is not there: the change was never made; one
        // that is still the file itself: the new one never took its place
        if (change.kept.empty())
            ::unlink(change.path.c_str());
        else if (SameFile(change.kept, change.path))
            ::unlink(change.kept.c_str());
        else if (Exists(change.kept))
            ::rename(change.kept.c_str(), change.path.c_str());
        // Only empty folders go, so one that has since received other files stays.
        for (const std::string& folder : change.madeFolders)
            platform::RemoveEmptyFolder(folder);
        return;
    case Kind::Record:
    {
        // The whole key is deleted first, so values the run added vanish as well; the noted values
        // are then written into a fresh key.
        const std::string path = RecordPath(change.base, change.key);
        (void)platform::Registry::DeleteKeyTree(change.root, path);
        if (change.existed)
        {
            RegistryKey record = CUpdaterRegistry::OpenOrCreateKey(change.root, path);
            for (const Value& value : change.values)
                (void)record.SetValue(value.name, value.type, value.data.data(), value.data.size());
        }
        else if (!change.baseExisted)
            CUpdaterRegistry::DeleteKeyIfEmpty(change.root, change.base);
        return;
    }
    case Kind::Value:
        if (change.existed)
        {
            RegistryKey key = CUpdaterRegistry::OpenOrCreateKey(change.root, change.base);
            const Value& value = change.values.front();
            (void)key.SetValue(value.name, value.type, value.data.data(), value.data.size());
        }
        else
        {
            (void)CUpdaterRegistry::DeleteValue(change.root, change.base, change.key);
            if (!change.baseExisted)
                CUpdaterRegistry::DeleteKeyIfEmpty(change.root, change.base);
        }
        return;
    case Kind::Register:
    {
        const bool done = m_run && m_run(change.command);
        // A runner that is not set counts as a failure too. The command has at least one word, as
        // NoteUnregister and Decode both refuse an empty one.
        if (m_log && !done)
            m_log(true,
                  "Rollback: the library could not be registered again: " + change.command.back());
        return;
    }
    }
}

void CInstallJournal::Commit()
{
    // the run is through but not committed: a kill here is put back
    Point();
    // from this line on a killed run is finished, not put back
    if (m_fd >= 0 && !m_changes.empty())
        (void)WriteLine(Sealed(kCommitLine));
    Point();
    // Kept files go only after the commit line is written; until then a killed run still needs
    // them to be put back. If this loop is cut short, Recover reads that line and runs it again.
    for (const Change& change : m_changes)
        if (change.kind == Kind::File && !change.kept.empty())
            ::unlink(change.kept.c_str());
    m_changes.clear();
    CloseFile(true);
}

void CInstallJournal::Rollback()
{
    // Newest first, since later steps build on earlier ones. If a file was removed and then copied
    // anew, the new copy is deleted first and the old file then renamed back.
    for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change)
    {
        Undo(*change);
        Point();
    }
    m_changes.clear();
    // The journal file goes last, so a rollback that is cut short can be repeated from it at the
    // next start.
    CloseFile(true);
}

int CInstallJournal::Recover(const std::string& folder, const Runner& run, const Logger& log)
{
    // Each journal found is read into a journal object of its own, which then commits or rolls
    // back just as the run itself would have done.
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(folder, entries))
        return 0;
    int recovered = 0;
    for (const platform::FolderEntry& entry : entries)
    {
        if (entry.isFolder || !IsJournalName(entry.name))
            continue;
        const std::string file = platform::JoinPath(folder, entry.name);
        struct stat st
        {
        };
        platform::PlainFileFault fault = platform::PlainFileFault::None;
        const int fd = platform::OpenPlainFile(file, O_RDONLY, 0, fault, &st);
        if (fd < 0)
        {
            if (fault == platform::PlainFileFault::Link)
                log(true, "Install journal refused: it is a symbolic link: " + file);
            else if (fault == platform::PlainFileFault::NotPlain)
                log(true, "Install journal refused: it is not a plain file of this user: " + file);
            continue;
        }
        // This refuses a file that is too large before it is read. ReadBounded applies the limit
        // again, because the size could have changed since.
        if (static_cast<uint64_t>(st.st_size) > kMaxJournalBytes)
        {
            log(true, "Install journal refused: it is larger than " +
                          std::to_string(kMaxJournalBytes >> 20) + " MiB: " + file);
            ::close(fd);
            continue;
        }
        // a run that still goes on holds its lock; a journal another
        // start has dealt with meanwhile is no longer under its name
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !IsOpenFile(file, st))
        {
            ::close(fd);
            continue;
        }
        std::string text;
        const bool read = ReadBounded(fd, kMaxJournalBytes, text);
        // This object has no file, so its Commit writes no line and its CloseFile removes nothing;
        // the file read here is unlinked below.
        CInstallJournal journal;
        journal.m_run = run;
        journal.m_log = log;
        bool committed = false;
        // a line that broke off was never acted on: the reading ends there
        for (size_t at = 0; read && at < text.size();)
        {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                break;
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            char kind = 0;
            std::vector<std::string> fields;
            if (Unseal(line, kind, fields) && kind == kCommitLine[0])
            {
                committed = true;
                break;
            }
            Change change;
            if (!Decode(line, change))
                break;
            journal.m_changes.push_back(std::move(change));
        }
        // Collected now, because Commit and Rollback both empty the list of changes.
        std::vector<std::string> paths;
        for (const Change& change : journal.m_changes)
            if (change.kind == Kind::File)
                paths.push_back(change.path);
        if (!read)
            log(true, "Install journal cannot be read: " + file);
        else if (committed)
        {
            log(false, "Finishing the install that ended after its commit: " + file);
            journal.Commit();
        }
        else
        {
            if (!journal.IsEmpty())
                log(true, "An install ended before it was through: the files and records it "
                          "changed are put back (" +
                              file + ").");
            journal.Rollback();
        }
        // A journal that could not be read stays in place for a later start and is not counted.
        if (read)
        {
            // what the run was writing beside its files goes too, once
            // what it kept there is back: its writer is gone
            for (const std::string& path : paths)
                SweepLeftovers(path);
            ::unlink(file.c_str());
            ++recovered;
        }
        ::close(fd);
    }
    // Journals that held no change count as well, since they too were dealt with and removed.
    return recovered;
}
