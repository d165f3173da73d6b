/*
 * Keeps a tree of keys and typed values, in the manner of the Windows registry, in one SQLite
 * file. A RegistryKey holds a row id and no store resource; its methods hand lambdas through OnKey
 * to RegistryStore::Run, which takes the process mutex, connects if needed, waits for the writers'
 * turn and wraps the lambda in one transaction. The static Registry functions act on a root and a
 * path in one call. Because the mutex is held while a lambda runs, code inside one has to work
 * through the store it is given: calling a RegistryKey method that goes back to Run would
 * deadlock.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/base/UserMessage.h"
#include "platform/registry/WriterQueue.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform
{
namespace
{
// Counted in bytes for one part of a path, so a deep path may be longer as a whole.
constexpr size_t kMaxKeyNameLength = 255;

// How long a writer waits while no turn moves on, and SQLite waits for a
// lock that a program outside the writers' order holds.
uint32_t WaitMs()
{
    const char* text = std::getenv("DALVANO_REGISTRY_WAIT_MS");
    if (!text || !*text)
        return kWriterWaitMs;
    const unsigned long ms = std::strtoul(text, nullptr, 10);
    // The variable can shorten the wait but not lengthen it: "0", text without a leading number
    // (strtoul gives 0) and anything above kWriterWaitMs fall back to kWriterWaitMs.
    return ms > 0 && ms <= kWriterWaitMs ? static_cast<uint32_t>(ms) : kWriterWaitMs;
}

// AUTOINCREMENT does not hand out an id twice, so a handle to a deleted key cannot come to mean a
// newer one. The cascades remove subkeys and values along with their key. The roots have a NULL
// parent, which UNIQUE treats as distinct each time, so OR IGNORE relies on their fixed ids to
// skip rows already there.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
    " (1, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (2, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    " (3, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root');";

// Ids 1 to 3 belong to the root rows in kSchema; DeleteTree refuses to delete a row in that range.
// A new root needs both places changed together.
constexpr int64_t kLastRootId = 3;

int64_t RootId(RegRoot root)
{
    // The enumerators have to count from 0 in the order of kSchema's root rows: value 1 becomes id
    // 2, the HKEY_LOCAL_MACHINE row.
    return static_cast<int64_t>(root) + 1;
}

// Splits a key path at backslashes, skipping empty parts.
bool SplitPath(std::string_view path, std::vector<std::string_view>& parts)
{
    // The parts are views into `path`, so the caller's text has to outlive them. On false the
    // vector holds just the parts before the overlong one.
    parts.clear();
    size_t start = 0;
    // `A\\B\` gives the parts A and B: the empty stretches between the two backslashes and after
    // the last one are skipped. `start` ends at size() + 1, which stops the loop; an empty path
    // gives no parts and true.
    while (start <= path.size())
    {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
        {
            if (end - start > kMaxKeyNameLength)
                return false;
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

std::string JoinParts(const std::vector<std::string_view>& parts)
{
    std::string out;
    for (const auto& p : parts)
    {
        if (!out.empty())
            out += '\\';
        out += p;
    }
    return out;
}

std::string JoinKeyPath(const std::string& base, std::string_view sub)
{
    std::vector<std::string_view> parts;
    // The result can be ignored because OpenFrom has already accepted the same path. Splitting and
    // joining drops surplus backslashes: base `Soft` and sub `\A\\B` give `Soft\A\B`.
    SplitPath(sub, parts);
    std::string rest = JoinParts(parts);
    if (base.empty())
        return rest;
    return rest.empty() ? base : base + "\\" + rest;
}

bool FileWritable(const std::string& path)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) != 0)
        return false;
    // A file without any write bit counts as read-only even for root.
    if ((st.st_mode & 0222) == 0)
        return false;
    return access(path.c_str(), W_OK) == 0;
}

RegResult FromSqlite(int rc)
{
    // The low byte is the primary code, the bits above it an extended one: SQLITE_BUSY_SNAPSHOT is
    // 517 = 2 * 256 + 5, and 517 & 0xFF gives 5, SQLITE_BUSY. A full disk, a damaged file or a
    // broken constraint ends in the default.
    switch (rc & 0xFF)
    {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return RegResult::Success;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return RegResult::AccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RegResult::Busy;
    default:
        return RegResult::StoreError;
    }
}
} // namespace

// The process's connection to the store file of the current root. All calls
// are serialised by one mutex; a child after fork() opens its own connection
// and leaves the inherited one alone, as SQLite requires.
class RegistryStore
{
  public:
    // Borrows a statement from m_stmts for one scope. The destructor rewinds it instead of
    // finalizing it, so it can be used again; a SELECT left standing on a row would hold its read
    // lock past COMMIT. Users of the same SQL share one handle, so two Stmts for it must not be
    // live at once. Parameters count from 1, columns from 0.
    class Stmt
    {
      public:
        explicit Stmt(sqlite3_stmt* s) : m_s(s) {}
        ~Stmt()
        {
            if (m_s)
            {
                sqlite3_reset(m_s);
                sqlite3_clear_bindings(m_s);
            }
        }
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;
        bool Ok() const { return m_s != nullptr; }
        void Bind(int i, int64_t v) { sqlite3_bind_int64(m_s, i, v); }
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
        // ToLowerAscii's result may end right after it. What is bound here is a BLOB, which SQLite
        // does not find equal to TEXT: names and folds have to be both stored and looked up
        // through this overload.
        void Bind(int i, std::string_view blob)
        {
            // a null pointer would bind NULL instead of an empty blob
            sqlite3_bind_blob(m_s, i, blob.data() ? blob.data() : "", static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
        }
        int Step() { return sqlite3_step(m_s); }
        int64_t Int(int col) { return sqlite3_column_int64(m_s, col); }
        std::string Blob(int col)
        {
            // SQLite gives a null pointer for an empty blob, which becomes an empty string here.
            // The length is asked after the pointer, since fetching the blob may convert the
            // value.
            const void* p = sqlite3_column_blob(m_s, col);
            int n = sqlite3_column_bytes(m_s, col);
            return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                     : std::string();
        }
        size_t Bytes(int col) { return static_cast<size_t>(sqlite3_column_bytes(m_s, col)); }
        const void* BlobPtr(int col) { return sqlite3_column_blob(m_s, col); }

      private:
        sqlite3_stmt* m_s;
    };

    static RegistryStore& Get()
    {
        // As it is not destroyed, a call made while other static objects are being torn down still
        // finds a working mutex and connection.
        static RegistryStore* store = new RegistryStore; // lives to process end
        return *store;
    }

    // Runs fn(store) inside one transaction (immediate for writers, in
    // their turn) under the process lock; fn's result decides commit or
    // rollback. A write the store could not make is shown to the user.
    template <class F> RegResult Run(bool write, F&& fn)
    {
        // `failed` means that the store could not do the write. An answer such as NotFound from fn
        // does not set it and brings up no message.
        bool failed = false, tell = false, stored = false;
        RegResult r;
        std::string why;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            r = RunLocked(write, fn, failed, stored);
            // Taken out after a read as well, so an old text cannot turn up with a later,
            // unrelated failure.
            why.swap(m_refusedText);
            if (write)
            {
                // Three failing writes in a row give one box: the first finds m_told false and
                // sets it, the next two find it true. Once a write has stored something, the next
                // failure is told again.
                tell = failed && !m_told;
                // A write that changed nothing (the key of a value, there
                // already) gets through a full disk too: it ends no telling,
                // or every value of a page would be told alone.
                m_told = failed || (m_told && !stored);
                // Busy sets it, a later failure of another kind leaves it set, and a write that
                // does not fail clears it.
                m_stuck = failed && (m_stuck || r == RegResult::Busy);
            }
        }
        // outside the lock: the box lets other work run, which may write too
        if (tell)
            ShowUserMessage(why.empty() ? Registry::FailureText(r) : why, "Dalvano",
                            MessageIcon::Error);
        return r;
    }

    // `stored`: the transaction changed the store and was committed.
    template <class F> RegResult RunLocked(bool write, F& fn, bool& failed, bool& stored)
    {
        // Has to come first: it sets m_path and m_db for the steps below, and it may take and
        // leave a writers' turn of its own to create the tables, which must be over before this
        // function enters the queue.
        RegResult r = Connect();
        if (r != RegResult::Success)
        {
            failed = write;
            return r;
        }
        // Asked before queueing, so a read-only file is reported at once instead of after a wait
        // for the turn.
        if (write && !FileWritable(m_path))
        {
            failed = true;
            return RegResult::AccessDenied;
        }
        // While another program holds the store, a row of writes would otherwise wait the full
        // time for each one. Reads keep the full wait.
        const uint32_t waitMs = write && m_stuck ? std::min(kStuckWaitMs, WaitMs()) : WaitMs();
        sqlite3_busy_timeout(m_db, static_cast<int>(waitMs));
        if (write)
        {
            const WriterQueue::Turn turn = m_queue.Enter(m_path, waitMs);
            if (turn == WriterQueue::Turn::TimedOut)
            {
                failed = true;
                return RegResult::Busy;
            }
            if (turn == WriterQueue::Turn::Refused)
            {
                failed = true;
                NoteRefusedLockFile(m_path);
                return RegResult::StoreError;
            }
        }
        // Gives the turn back on every return below, after COMMIT or ROLLBACK has run. It is
        // declared after the TimedOut and Refused returns, so Leave is not called for a turn that
        // was not obtained.
        struct TurnEnd
        {
            WriterQueue& queue;
            bool write;
            ~TurnEnd()
            {
                if (write)
                    queue.Leave();
            }
        } turnEnd{m_queue, write};
        // IMMEDIATE takes the write lock at once, so a wait for it happens here and not in the
        // middle of fn, where a transaction that had begun by reading could fail with SQLITE_BUSY.
        int rc = Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (rc != SQLITE_OK)
        {
            failed = write;
            return FromSqlite(rc);
        }
        // The difference tells a write that found everything in place (0) from one that stored
        // something; rows removed by cascades count too.
        const int64_t changesBefore = sqlite3_total_changes64(m_db);
        r = fn(*this);
        // A read has nothing to undo, so it commits whatever fn returned, NotFound included.
        if (r == RegResult::Success || !write)
        {
            const bool changed = sqlite3_total_changes64(m_db) != changesBefore;
            rc = Exec("COMMIT");
            if (rc == SQLITE_OK)
            {
                stored = write && changed;
                return r;
            }
            // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail
            // inside it.
            Exec("ROLLBACK");
            if (r != RegResult::Success)
                return r;
            failed = write;
            return FromSqlite(rc);
        }
        Exec("ROLLBACK");
        // Other results, such as NotFound or HasSubKeys, are answers to the caller: the
        // transaction is undone, but the user is not told.
        failed = r == RegResult::StoreError || r == RegResult::Busy;
        return r;
    }

    // A statement without rows, prepared once: a start runs a transaction
    // for every value it reads.
    int Exec(const char* sql)
    {
        // An empty Stmt carries no error code, so sqlite3_exec tries the text directly and its
        // code is returned.
        Stmt s = Prepare(sql);
        if (!s.Ok())
            return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        const int rc = s.Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    Stmt Prepare(const char* sql)
    {
        // The map compares the pointer and not the text, so pass string literals. Equal literals
        // at two addresses merely get two statements, but a reused buffer would fetch the
        // statement of its former content.
        auto it = m_stmts.find(sql);
        if (it != m_stmts.end())
            return Stmt(it->second);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return Stmt(nullptr);
        m_stmts.emplace(sql, s);
        return Stmt(s);
    }

    // A handle can outlive its key, as another handle or program may delete the row. Asked inside
    // the caller's transaction, the answer holds until that transaction ends.
    bool KeyAlive(int64_t id)
    {
        Stmt s = Prepare("SELECT 1 FROM keys WHERE id = ?");
        if (!s.Ok())
            return false;
        s.Bind(1, id);
        return s.Step() == SQLITE_ROW;
    }

    // Child key id, 0 when missing, -1 on a store error.
    int64_t FindChild(int64_t parent, std::string_view name)
    {
        // `fold` holds the name after ToLowerAscii, so `Fonts` and `FONTS` find the same row,
        // while `name` keeps the spelling it was created with.
        Stmt s = Prepare("SELECT id FROM keys WHERE parent = ? AND fold = ?");
        if (!s.Ok())
            return -1;
        s.Bind(1, parent);
        s.Bind(2, ToLowerAscii(name));
        int rc = s.Step();
        if (rc == SQLITE_ROW)
            return s.Int(0);
        return rc == SQLITE_DONE ? 0 : -1;
    }

    // Walks down from `start` one part at a time. With start 2 and parts A and B, where A has id 7
    // and B is missing, FindChild(2, A) gives 7 and FindChild(7, B) gives 0; with `create`, B is
    // then inserted under parent 7. No parts give `start` itself. A failure at a later part rolls
    // back the keys made before it, so `*created` counts only together with Success.
    RegResult Resolve(int64_t start, const std::vector<std::string_view>& parts, bool create,
                      int64_t& id, bool* created)
    {
        if (created)
            *created = false;
        if (!KeyAlive(start))
            return RegResult::NotFound;
        id = start;
        for (const auto& part : parts)
        {
            int64_t child = FindChild(id, part);
            if (child < 0)
                return RegResult::StoreError;
            if (child == 0)
            {
                if (!create)
                    return RegResult::NotFound;
                Stmt ins = Prepare("INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
                if (!ins.Ok())
                    return RegResult::StoreError;
                ins.Bind(1, id);
                ins.Bind(2, part);
                ins.Bind(3, ToLowerAscii(part));
                int rc = ins.Step();
                if (rc != SQLITE_DONE)
                    return FromSqlite(rc);
                // Read right after the insert, on the same connection and under the mutex, so no
                // other insert can have replaced it.
                child = sqlite3_last_insert_rowid(m_db);
                if (created)
                    *created = true;
            }
            id = child;
        }
        return RegResult::Success;
    }

    // Counts the rows the last INSERT, UPDATE or DELETE changed directly, without cascades; ask
    // before another such statement runs.
    int Changes() { return sqlite3_changes(m_db); }

    // Runs fn(store, key id) on a live key; writers need a handle opened for writing.
    template <class F> static RegResult OnKey(const RegistryKey& key, bool write, F&& fn)
    {
        // These two checks come before the store is touched, so a closed or read-only handle costs
        // no transaction and shows no message.
        if (!key.IsOpen())
            return RegResult::NotFound;
        if (write && !key.IsWritable())
            return RegResult::AccessDenied;
        return Get().Run(write,
                         [&](RegistryStore& st)
                         {
                             if (!st.KeyAlive(key.m_id))
                                 return RegResult::NotFound;
                             return fn(st, key.m_id);
                         });
    }

    // Column 0 of every row of a query over one key id.
    RegResult CollectNames(const char* sql, int64_t id, std::vector<std::string>& names)
    {
        names.clear();
        Stmt s = Prepare(sql);
        if (!s.Ok())
            return RegResult::StoreError;
        s.Bind(1, id);
        int rc;
        // The last code decides the result: SQLITE_DONE becomes Success, while an error is passed
        // on with the names read so far still in the list.
        while ((rc = s.Step()) == SQLITE_ROW)
            names.push_back(s.Blob(0));
        return FromSqlite(rc);
    }

    // Row `index` of a query over one key id, its columns as asked.
    RegResult NthRow(const char* sql, int64_t id, size_t index, std::string& name, RegType* type,
                     std::string* data)
    {
        // `index` counts from 0, and an OFFSET past the last row gives SQLITE_DONE at once, hence
        // NoMoreItems. Columns 1 and 2 are read only when asked for, because EnumSubKey's query
        // has just column 0.
        Stmt s = Prepare(sql);
        if (!s.Ok())
            return RegResult::StoreError;
        s.Bind(1, id);
        s.Bind(2, static_cast<int64_t>(index));
        int rc = s.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? RegResult::NoMoreItems : FromSqlite(rc);
        name = s.Blob(0);
        if (type)
            *type = static_cast<RegType>(s.Int(1));
        if (data)
            *data = s.Blob(2);
        return RegResult::Success;
    }

    // One value; MoreData when it holds more than maxBytes.
    RegResult ReadValue(int64_t id, std::string_view name, RegType* type, std::string& data,
                        size_t maxBytes)
    {
        Stmt s = Prepare("SELECT type, data FROM vals WHERE key = ? AND fold = ?");
        if (!s.Ok())
            return RegResult::StoreError;
        s.Bind(1, id);
        s.Bind(2, ToLowerAscii(name));
        int rc = s.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? RegResult::NotFound : FromSqlite(rc);
        // Set before the size check, so the caller learns the type even with MoreData. In that
        // case `data` stays as it was and the oversized bytes are not copied.
        if (type)
            *type = static_cast<RegType>(s.Int(0));
        if (s.Bytes(1) > maxBytes)
            return RegResult::MoreData;
        data = s.Blob(1);
        return RegResult::Success;
    }

    bool HasChildren(int64_t id)
    {
        Stmt s = Prepare("SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        if (!s.Ok())
            return false;
        s.Bind(1, id);
        return s.Step() == SQLITE_ROW;
    }

    RegResult DeleteKeyRow(int64_t id)
    {
        // The statement names one row; the cascades in kSchema take the whole subtree and its
        // values. An id without a row is Success too.
        Stmt s = Prepare("DELETE FROM keys WHERE id = ?");
        if (!s.Ok())
            return RegResult::StoreError;
        s.Bind(1, id);
        return FromSqlite(s.Step());
    }

  private:
    RegistryStore() = default;

    RegResult Connect()
    {
        // Asked anew on every run, so a changed store path leads to a new connection. After fork()
        // the child's getpid() differs from m_pid, which sends it on to open its own.
        const std::string path = Registry::StorePath();
        if (m_db && m_path == path && m_pid == getpid())
            return RegResult::Success;
        if (m_db)
        {
            if (m_pid == getpid())
            {
                // Statements go before their connection: sqlite3_close_v2 would otherwise keep it
                // open until the last one is finalized. In a forked child the pointers are just
                // dropped.
                for (auto& [sql, s] : m_stmts)
                    sqlite3_finalize(s);
                sqlite3_close_v2(m_db);
            }
            // else: inherited over fork(); closing it here could disturb the parent's locks
            m_stmts.clear();
            m_db = nullptr;
        }
        MakeDirectories(DirName(path), 0700);
        // the file holds logins: readable by the user alone from its first byte
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes open() fail for a file already there, which is the usual case and no error.
        // The descriptor is closed before SQLite opens the file, since closing any descriptor of a
        // file ends the POSIX locks the process holds on it.
        if (fd >= 0)
            close(fd);
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE, a file that open() could not make fails here instead of
        // being made with SQLite's default mode. NOMUTEX leaves the serialising to m_mutex.
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK)
        {
            // SQLite mostly hands back a handle even when opening fails, and it has to be closed;
            // for null the call does nothing.
            sqlite3_close_v2(db);
            return RegResult::StoreError;
        }
        sqlite3_busy_timeout(db, static_cast<int>(WaitMs()));
        // SQLite normally leaves foreign keys unenforced unless each connection asks. Without this
        // line the cascades would not run, and DeleteKeyRow would leave orphaned subkeys and
        // values behind.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // A read-only file is taken as it stands, with no schema made, so its keys can still be
        // read.
        if (FileWritable(path))
        {
            // A rollback journal, not WAL: WAL keeps its index mapped and its
            // locks held for the connection's life, and any other descriptor
            // of the files that the process closes (a file dialog's type
            // sniffing) ends those locks, after which another program's close
            // deletes the log under us (our next writes are lost) or its open
            // truncates the mapped index (SIGBUS). Between transactions a
            // rollback journal holds nothing. FULL syncs each commit, so a
            // returned write survives a crash.
            sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            // Looking first spares a writers' turn on every start that finds the tables in place.
            rc = HasSchema(db) ? SQLITE_OK : MakeSchema(db, path);
            if (rc != SQLITE_OK)
            {
                sqlite3_close_v2(db);
                return FromSqlite(rc) == RegResult::Busy ? RegResult::Busy : RegResult::StoreError;
            }
        }
        // The fields are set only after every step has succeeded. After a failure m_db is null,
        // and the next run connects again.
        m_told = m_stuck = false;
        m_db = db;
        m_path = path;
        m_pid = getpid();
        return RegResult::Success;
    }

    static bool HasSchema(sqlite3* db)
    {
        // Stays 0 when the query fails; MakeSchema is then tried and its code reported. The
        // indexes SQLite makes for UNIQUE have other names, so a complete store counts exactly 2.
        int tables = 0;
        sqlite3_exec(
            db, "SELECT count(*) FROM sqlite_master WHERE name IN ('keys', 'vals')",
            [](void* out, int, char** values, char**)
            {
                *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : 0;
                return 0;
            },
            &tables, nullptr);
        return tables == 2;
    }

    // A write refused for the lock file in the store's place fails as a
    // write to a damaged store fails, with a text that says why.
    void NoteRefusedLockFile(const std::string& path)
    {
        // The escapes are Latin-1 bytes. A literal is closed after an escape when the next letter
        // is a hex digit: \xE4 followed directly by the c of "chsten" would be read as \xE4c. The
        // text waits in m_refusedText until Run takes it out.
        m_refusedText = "Eine Einstellung konnte nicht gespeichert werden: Die Sperrdatei " + path +
                        ".lock ist keine gew\xF6hnliche Datei dieses Benutzers (zum Beispiel "
                        "eine Verkn\xFCpfung auf eine andere Datei) und wird nicht beschrieben. "
                        "Bitte entfernen Sie sie; sie wird beim n\xE4"
                        "chsten Speichern neu "
                        "angelegt.";
    }

    // The schema is a write like any other: in its turn.
    int MakeSchema(sqlite3* db, const std::string& path)
    {
        // Another program may have made the tables since HasSchema looked; IF NOT EXISTS and OR
        // IGNORE then leave them as they are. The turn has to be left before returning, as
        // RunLocked enters the queue again for the write itself.
        const WriterQueue::Turn turn = m_queue.Enter(path, WaitMs());
        // Refusals are returned as SQLite codes because Connect passes them to FromSqlite:
        // SQLITE_BUSY becomes Busy, SQLITE_CANTOPEN ends as StoreError.
        if (turn == WriterQueue::Turn::TimedOut)
            return SQLITE_BUSY;
        if (turn == WriterQueue::Turn::Refused)
        {
            NoteRefusedLockFile(path);
            return SQLITE_CANTOPEN;
        }
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
        {
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        }
        m_queue.Leave();
        return rc;
    }

    // Guards all fields below, and is held from Connect to the end of the transaction.
    std::mutex m_mutex;
    WriterQueue m_queue;
    // A write failed and the user was told, which ends with the next write
    // that stores something; the last write failed as Busy, which ends with
    // the next that gets its turn.
    bool m_told = false;
    bool m_stuck = false;
    // Why the last write was refused, when the result alone does not tell.
    std::string m_refusedText;
    sqlite3* m_db = nullptr;
    std::string m_path;
    pid_t m_pid = 0;
    // Owned here and bound to m_db: no entry may outlast the connection it was prepared on.
    std::unordered_map<const char*, sqlite3_stmt*> m_stmts;
};

// ---- RegistryKey ----

namespace
{
// A text value as read: up to its first NUL, as the value's writer ended it.
RegResult TextOf(RegResult read, std::string& data, std::string& text)
{
    if (read != RegResult::Success)
        return read;
    // The bytes `abc`, NUL, `x` give `abc`; without a NUL the whole value is the text. The stored
    // type is not checked, and `text` is left alone when the read failed.
    const size_t zero = data.find('\0');
    if (zero != std::string::npos)
        data.resize(zero);
    text = std::move(data);
    return RegResult::Success;
}

RegResult OpenFrom(int64_t start, std::string_view sub, bool create, RegAccess access,
                   bool* created, int64_t& idOut)
{
    std::vector<std::string_view> parts;
    if (!SplitPath(sub, parts))
        return RegResult::InvalidArgument;
    // Only creating runs as a write. Opening for Write is a read transaction that asks whether the
    // file could be written, so the caller gets AccessDenied at the open, without a writers' turn
    // or a message box.
    return RegistryStore::Get().Run(create,
                                    [&](RegistryStore& st)
                                    {
                                        if (!create && access == RegAccess::Write &&
                                            !FileWritable(Registry::StorePath()))
                                            return RegResult::AccessDenied;
                                        return st.Resolve(start, parts, create, idOut, created);
                                    });
}
} // namespace

RegResult RegistryKey::Open(RegRoot root, std::string_view path, RegAccess access, RegistryKey& key)
{
    // A temporary handle on the root's row. Its m_path stays empty, so the path of the opened key
    // is relative to the root and lacks the root's name.
    RegistryKey start;
    start.m_id = RootId(root);
    start.m_root = root;
    start.m_access = RegAccess::Write;
    return start.OpenSubKey(path, access, key);
}

RegResult RegistryKey::Create(RegRoot root, std::string_view path, RegistryKey& key, bool* created)
{
    RegistryKey start;
    start.m_id = RootId(root);
    start.m_root = root;
    // CreateSubKey demands a writable parent, so the root handle has to claim Write.
    start.m_access = RegAccess::Write;
    return start.CreateSubKey(path, key, created);
}

RegResult RegistryKey::OpenSubKey(std::string_view path, RegAccess access, RegistryKey& key) const
{
    if (!IsOpen())
        return RegResult::NotFound;
    int64_t id = 0;
    // The access asked for goes to the new handle; this handle's own access plays no part, unlike
    // in CreateSubKey.
    RegResult r = OpenFrom(m_id, path, false, access, nullptr, id);
    if (r != RegResult::Success)
        return r;
    // `key` is changed only from here on, so a failed open leaves the caller's handle as it was.
    key.m_id = id;
    key.m_root = m_root;
    key.m_access = access;
    key.m_path = JoinKeyPath(m_path, path);
    return RegResult::Success;
}

RegResult RegistryKey::CreateSubKey(std::string_view path, RegistryKey& key, bool* created) const
{
    if (!IsOpen())
        return RegResult::NotFound;
    if (!IsWritable())
        return RegResult::AccessDenied;
    int64_t id = 0;
    RegResult r = OpenFrom(m_id, path, true, RegAccess::Write, created, id);
    if (r != RegResult::Success)
        return r;
    key.m_id = id;
    key.m_root = m_root;
    key.m_access = RegAccess::Write;
    key.m_path = JoinKeyPath(m_path, path);
    return RegResult::Success;
}

void RegistryKey::Close()
{
    // Row ids start at 1, so 0 matches no key. The handle holds nothing in the store that would
    // need releasing.
    m_id = 0;
    m_path.clear();
}

RegResult RegistryKey::SetValue(std::string_view name, RegType type, const void* data, size_t size)
{
    return CreateValue(name, type, data, size, SIZE_MAX);
}

// `keepFrom` is the size from which a stored value is kept: with 0 any existing value stays, with
// 1 an empty one is replaced and a longer one kept. Keeping returns Success with `*created` false;
// true means that these bytes were stored, be it over an older value. The look and the write share
// one transaction, so no other writer comes between them.
RegResult RegistryKey::CreateValue(std::string_view name, RegType type, const void* data,
                                   size_t size, size_t keepFrom, bool* created)
{
    if (created)
        *created = false;
    if (type == RegType::Text && size > kMaxTextBytes)
        return RegResult::InvalidArgument;
    // `data` may be null when `size` is 0.
    std::string_view bytes(size ? static_cast<const char*>(data) : "", size);
    // SIZE_MAX: no value is that large, so any is replaced
    const RegResult result = RegistryStore::OnKey(
        *this, true,
        [&](RegistryStore& st, int64_t id)
        {
            if (keepFrom != SIZE_MAX)
            {
                auto held = st.Prepare("SELECT length(data) FROM vals WHERE key = ? AND fold = ?");
                if (!held.Ok())
                    return RegResult::StoreError;
                held.Bind(1, id);
                held.Bind(2, ToLowerAscii(name));
                const int rc = held.Step();
                if (rc == SQLITE_ROW && static_cast<size_t>(held.Int(0)) >= keepFrom)
                    return RegResult::Success;
                if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                    return FromSqlite(rc);
            }
            // On a conflict the row keeps its id and name, so a rewritten value keeps its place in
            // EnumValue's order and its first spelling. Deleting and inserting it would move it to
            // the end.
            auto s =
                st.Prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                           " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type,"
                           " data = excluded.data");
            if (!s.Ok())
                return RegResult::StoreError;
            s.Bind(1, id);
            s.Bind(2, name);
            s.Bind(3, ToLowerAscii(name));
            s.Bind(4, static_cast<int64_t>(type));
            s.Bind(5, bytes);
            const RegResult r = FromSqlite(s.Step());
            if (created && r == RegResult::Success)
                *created = true;
            return r;
        });
    // The lambda sets `*created` before COMMIT, so a commit that fails has to take it back.
    if (created && result != RegResult::Success)
        *created = false;
    return result;
}

RegResult RegistryKey::SetText(std::string_view name, std::string_view text)
{
    // No closing NUL is added; TextOf reads the value with or without one.
    return SetValue(name, RegType::Text, text.data(), text.size());
}

RegResult RegistryKey::SetNumber(std::string_view name, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    // QueryNumber has to match this.
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetValue(name, RegType::Number, b, 4);
}

RegResult RegistryKey::SetBinary(std::string_view name, std::string_view data)
{
    return SetValue(name, RegType::Binary, data.data(), data.size());
}

RegResult RegistryKey::QueryValue(std::string_view name, RegType* type, void* buffer,
                                  size_t* size) const
{
    // With a null buffer, `size` receives the value's size; with both null the call tells whether
    // the value exists. With a buffer, `*size` is its capacity on entry and the value's size on
    // return.
    if (buffer && !size)
        return RegResult::InvalidArgument;
    std::string data;
    RegResult r = QueryData(name, data, type, SIZE_MAX);
    if (r != RegResult::Success || !size)
        return r;
    // A capacity of 4 for a value of 10 bytes gives MoreData, an untouched buffer and `*size` 10,
    // so the caller can retry with enough room.
    if (buffer && *size < data.size())
        r = RegResult::MoreData;
    else if (buffer && !data.empty())
        std::memcpy(buffer, data.data(), data.size());
    *size = data.size();
    return r;
}

RegResult RegistryKey::QueryData(std::string_view name, std::string& data, RegType* type,
                                 size_t maxBytes) const
{
    return RegistryStore::OnKey(*this, false,
                                [&](RegistryStore& st, int64_t id)
                                { return st.ReadValue(id, name, type, data, maxBytes); });
}

RegResult RegistryKey::QueryText(std::string_view name, std::string& text, size_t maxBytes) const
{
    std::string data;
    return TextOf(QueryData(name, data, nullptr, maxBytes), data, text);
}

RegResult RegistryKey::QueryNumber(std::string_view name, uint32_t& value) const
{
    std::string data;
    RegType type = RegType::None;
    // The limit keeps large values from being copied: 20 bytes give MoreData and so WrongType,
    // while 10 bytes pass here and fail the size check below.
    RegResult r = QueryData(name, data, &type, 16);
    if (r == RegResult::MoreData)
        return RegResult::WrongType;
    if (r != RegResult::Success)
        return r;
    if (type != RegType::Number || data.size() != 4)
        return RegResult::WrongType;
    // Unsigned bytes avoid sign extension, and widening before the shift keeps a top byte of 0x80
    // or more from overflowing an int.
    const auto* b = reinterpret_cast<const uint8_t*>(data.data());
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return RegResult::Success;
}

RegResult RegistryKey::DeleteValue(std::string_view name)
{
    return RegistryStore::OnKey(
        *this, true,
        [&](RegistryStore& st, int64_t id)
        {
            auto s = st.Prepare("DELETE FROM vals WHERE key = ? AND fold = ?");
            if (!s.Ok())
                return RegResult::StoreError;
            s.Bind(1, id);
            s.Bind(2, ToLowerAscii(name));
            RegResult r = FromSqlite(s.Step());
            if (r != RegResult::Success)
                return r;
            // For SQLite a DELETE that matches no row is a success, so the count has to tell a
            // missing value apart.
            return st.Changes() > 0 ? RegResult::Success : RegResult::NotFound;
        });
}

namespace
{
// Runs fn(store, id of the key at the relative path, path parts) for a writer.
template <class F> RegResult OnSubKey(const RegistryKey& key, std::string_view path, F&& fn)
{
    // The path is resolved in the same write transaction that runs fn, so the key cannot vanish or
    // be replaced in between. Missing keys are not created.
    std::vector<std::string_view> parts;
    if (!SplitPath(path, parts))
        return RegResult::InvalidArgument;
    return RegistryStore::OnKey(key, true,
                                [&](RegistryStore& st, int64_t self)
                                {
                                    int64_t id = 0;
                                    RegResult r = st.Resolve(self, parts, false, id, nullptr);
                                    return r == RegResult::Success ? fn(st, id, parts) : r;
                                });
}
} // namespace

RegResult RegistryKey::DeleteSubKey(std::string_view name)
{
    // Without parts the path would resolve to this key itself, so an empty name is refused before
    // OnSubKey splits it again.
    std::vector<std::string_view> parts;
    if (!SplitPath(name, parts) || parts.empty())
        return RegResult::InvalidArgument;
    return OnSubKey(*this, name,
                    [&](RegistryStore& st, int64_t id, const auto&)
                    {
                        // DeleteKeyRow would take subkeys along by cascade, so they are ruled out
                        // first. Values do not stand in the way and go with the key.
                        if (st.HasChildren(id))
                            return RegResult::HasSubKeys;
                        return st.DeleteKeyRow(id);
                    });
}

RegResult RegistryKey::DeleteTree(std::string_view path)
{
    return OnSubKey(*this, path,
                    [&](RegistryStore& st, int64_t id, const auto& parts)
                    {
                        // A path with parts removes that key and everything below it. An empty
                        // path empties this key but keeps its row, so open handles to it stay
                        // usable.
                        if (!parts.empty())
                            return id <= kLastRootId ? RegResult::AccessDenied
                                                     : st.DeleteKeyRow(id);
                        // Deeper levels follow the direct children by cascade. This key's own
                        // values hang on a row that stays, so they need a DELETE of their own.
                        auto keys = st.Prepare("DELETE FROM keys WHERE parent = ?");
                        auto vals = st.Prepare("DELETE FROM vals WHERE key = ?");
                        if (!keys.Ok() || !vals.Ok())
                            return RegResult::StoreError;
                        keys.Bind(1, id);
                        vals.Bind(1, id);
                        RegResult r = FromSqlite(keys.Step());
                        return r != RegResult::Success ? r : FromSqlite(vals.Step());
                    });
}

RegResult RegistryKey::EnumSubKey(size_t index, std::string& name) const
{
    return RegistryStore::OnKey(
        *this, false,
        [&](RegistryStore& st, int64_t id)
        {
            // Each call is its own transaction, so a key added or removed between two calls shifts
            // the later indexes. SubKeyNames reads the whole list in one.
            return st.NthRow(
                "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?", id, index,
                name, nullptr, nullptr);
        });
}

RegResult RegistryKey::EnumValue(size_t index, std::string& name, RegType* type,
                                 std::string* data) const
{
    return RegistryStore::OnKey(
        *this, false,
        [&](RegistryStore& st, int64_t id)
        {
            // Order of id is the order in which the values were first written; overwriting does
            // not change it.
            return st.NthRow("SELECT name, type, data FROM vals WHERE key = ? ORDER BY id"
                             " LIMIT 1 OFFSET ?",
                             id, index, name, type, data);
        });
}

RegResult RegistryKey::SubKeyNames(std::vector<std::string>& names) const
{
    // Cleared here as well because OnKey can return before CollectNames runs; a closed or deleted
    // key then leaves an empty list and no old names.
    names.clear();
    return RegistryStore::OnKey(*this, false,
                                [&](RegistryStore& st, int64_t id) {
                                    return st.CollectNames(
                                        "SELECT name FROM keys WHERE parent = ? ORDER BY fold", id,
                                        names);
                                });
}

RegResult RegistryKey::ValueNames(std::vector<std::string>& names) const
{
    names.clear();
    return RegistryStore::OnKey(
        *this, false,
        [&](RegistryStore& st, int64_t id)
        { return st.CollectNames("SELECT name FROM vals WHERE key = ? ORDER BY id", id, names); });
}

// ---- Registry ----

namespace
{
// Creating the key and storing the value are two transactions: if the second fails, the key stays.
// If Create fails, fn is not run.
template <class F> RegResult OnCreatedKey(RegRoot root, std::string_view path, F&& fn)
{
    RegistryKey key;
    RegResult r = RegistryKey::Create(root, path, key);
    return r == RegResult::Success ? fn(key) : r;
}

// Unlike OnCreatedKey this makes nothing: a missing path comes back as NotFound.
template <class F>
RegResult OnOpenedKey(RegRoot root, std::string_view path, RegAccess access, F&& fn)
{
    RegistryKey key;
    RegResult r = RegistryKey::Open(root, path, access, key);
    return r == RegResult::Success ? fn(key) : r;
}
} // namespace

RegResult Registry::WriteText(RegRoot root, std::string_view path, std::string_view name,
                              std::string_view text)
{
    return OnCreatedKey(root, path, [&](RegistryKey& k) { return k.SetText(name, text); });
}

RegResult Registry::WriteNumber(RegRoot root, std::string_view path, std::string_view name,
                                uint32_t value)
{
    return OnCreatedKey(root, path, [&](RegistryKey& k) { return k.SetNumber(name, value); });
}

RegResult Registry::WriteBinary(RegRoot root, std::string_view path, std::string_view name,
                                std::string_view data)
{
    return OnCreatedKey(root, path, [&](RegistryKey& k) { return k.SetBinary(name, data); });
}

namespace
{
// The key's path and its value in one read transaction: each transaction of
// the rollback journal takes and gives back the file's lock, and the ranking
// reads its filter on every pass.
RegResult ReadOnce(RegRoot root, std::string_view path, std::string_view name, std::string& data,
                   size_t maxBytes)
{
    std::vector<std::string_view> parts;
    if (!SplitPath(path, parts))
        return RegResult::InvalidArgument;
    const int64_t start = RootId(root);
    return RegistryStore::Get().Run(false,
                                    [&](RegistryStore& st)
                                    {
                                        int64_t id = 0;
                                        const RegResult r =
                                            st.Resolve(start, parts, false, id, nullptr);
                                        if (r != RegResult::Success)
                                            return r;
                                        // The type is not asked for, so a value of any type is
                                        // returned as its bytes.
                                        return st.ReadValue(id, name, nullptr, data, maxBytes);
                                    });
}
} // namespace

RegResult Registry::ReadText(RegRoot root, std::string_view path, std::string_view name,
                             std::string& text, size_t maxBytes)
{
    std::string data;
    // `data` is passed by reference and read inside TextOf, after ReadOnce has filled it.
    // `maxBytes` counts the stored bytes, including any behind the NUL where TextOf cuts.
    return TextOf(ReadOnce(root, path, name, data, maxBytes), data, text);
}

RegResult Registry::ReadBinary(RegRoot root, std::string_view path, std::string_view name,
                               std::string& data, size_t maxBytes)
{
    return ReadOnce(root, path, name, data, maxBytes);
}

RegResult Registry::DeleteValue(RegRoot root, std::string_view path, std::string_view name)
{
    return OnOpenedKey(root, path, RegAccess::Write,
                       [&](RegistryKey& k) { return k.DeleteValue(name); });
}

RegResult Registry::DeleteKeyTree(RegRoot root, std::string_view path)
{
    std::vector<std::string_view> parts;
    if (!SplitPath(path, parts))
        return RegResult::InvalidArgument;
    // DeleteTree takes an empty path as the order to empty the key, which here would be the whole
    // root, so paths such as a lone backslash stop here.
    if (parts.empty())
        return RegResult::AccessDenied;
    RegistryKey rootKey;
    RegResult r = RegistryKey::Open(root, "", RegAccess::Write, rootKey);
    return r == RegResult::Success ? rootKey.DeleteTree(path) : r;
}

bool Registry::KeyExists(RegRoot root, std::string_view path)
{
    RegistryKey key;
    // Any failure gives false, a store that cannot be read as well as a missing key.
    return RegistryKey::Open(root, path, RegAccess::Read, key) == RegResult::Success;
}

std::string Registry::FailureText(RegResult result)
{
    // These texts are Latin-1 too, and the literal in the default branch is split after \xE4
    // because the d that follows is a hex digit.
    const std::string head = "Eine Einstellung konnte nicht gespeichert werden: ";
    switch (result)
    {
    case RegResult::Busy:
        return head +
               "Ein anderes Programm h\xE4lt die Einstellungsdatei belegt und gibt sie nicht "
               "frei. Bitte beenden Sie gegebenenfalls das andere Programm und versuchen Sie es "
               "erneut.";
    case RegResult::AccessDenied:
        return head + "Die Einstellungsdatei " + StorePath() + " ist schreibgesch\xFCtzt.";
    default:
        return head + "Die Einstellungsdatei " + StorePath() +
               " kann nicht beschrieben werden. Sie ist besch\xE4"
               "digt, oder auf dem Datentr\xE4ger ist kein "
               "Platz mehr.";
    }
}

const char* Registry::RootName(RegRoot root)
{
    // Without a default, compilers can warn about an enumerator that has no name here. The empty
    // string is left for values outside the enum.
    switch (root)
    {
    case RegRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return "";
}

std::string Registry::StorePath()
{
    // Connect compares this path with the open one on each run, so a changed RootDir() takes
    // effect with the next call.
    return JoinPath(RootDir(), "registry.db");
}
} // namespace platform
