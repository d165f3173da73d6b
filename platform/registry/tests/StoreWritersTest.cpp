// Several processes writing the store at once, as Dalvano, TolviUpd and
// dalvano-dialer do: in turn, in order, through kills and stopped writers.
#include "platform/registry/Registry.h"

#include "platform/base/UserMessage.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace
{
const char* const kKey = "Software\\KORVX\\Dalvano";

// A program outside the writers' order that holds the store's write lock
// (a writer stopped in its transaction, the sqlite3 tool). A process of its
// own: SQLite keeps what a process locks in the process, and a child forked
// while the parent held a lock would take it for one of its own.
class OutsideWriter
{
  public:
    OutsideWriter()
    {
        int held[2];
        EXPECT_EQ(pipe(held), 0);
        EXPECT_EQ(pipe(m_release), 0);
        m_pid = fork();
        if (m_pid == 0)
        {
            sqlite3* db = nullptr;
            char b;
            if (sqlite3_open(Registry::StorePath().c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
                write(held[1], "h", 1) != 1 || read(m_release[0], &b, 1) != 1 ||
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(1);
            _exit(0);
        }
        close(held[1]);
        close(m_release[0]);
        char b = 0;
        EXPECT_EQ(read(held[0], &b, 1), 1) << "the store is held";
        close(held[0]);
    }
    ~OutsideWriter() { Release(); }
    void Release()
    {
        if (m_pid <= 0)
            return;
        // a byte, not the pipe's end: the writers forked since hold its other end too
        EXPECT_EQ(write(m_release[1], "r", 1), 1);
        close(m_release[1]);
        int status = 0;
        EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_pid = 0;
    }

  private:
    pid_t m_pid = 0;
    int m_release[2] = {-1, -1};
};

std::string IntegrityCheck()
{
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open(Registry::StorePath().c_str(), &db) == SQLITE_OK)
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**)
            {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &result, nullptr);
    sqlite3_close(db);
    return result;
}

// Whether the process sleeps (its state in /proc/PID/stat).
bool Sleeps(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')'); // the name may hold anything
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// A child that writes one value; it returns once the child waits for its
// turn. The child's exit status is the write's result.
pid_t StartWriter(const std::string& name)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(ready[0]);
        // connected and the key open first, so from the "ready" on the
        // write is one transaction, nothing else runs until the child waits
        // for its turn, and that wait is the only sleep there
        RegistryKey key;
        if (RegistryKey::Open(RegRoot::CurrentUser, kKey, RegAccess::Write, key) !=
                RegResult::Success ||
            write(ready[1], "r", 1) != 1)
            _exit(100);
        close(ready[1]);
        _exit(static_cast<int>(key.SetText(name, name)));
    }
    close(ready[1]);
    char b = 0;
    if (child < 0 || read(ready[0], &b, 1) != 1)
        ADD_FAILURE() << "the writer did not start";
    close(ready[0]);
    bool waits = false;
    for (int ms = 0; ms < 10000 && !(waits = Sleeps(child)); ++ms)
        usleep(1000);
    EXPECT_TRUE(waits) << "the writer waits";
    return child;
}

int ExitCode(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> ValueNames()
{
    RegistryKey key;
    std::vector<std::string> names;
    EXPECT_EQ(RegistryKey::Open(RegRoot::CurrentUser, kKey, RegAccess::Read, key),
              RegResult::Success);
    EXPECT_EQ(key.ValueNames(names), RegResult::Success);
    return names;
}

class StoreWritersTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // the store exists, so no writer of the test makes its schema
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX", "Schema", "1"),
                  RegResult::Success);
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegRoot::CurrentUser, kKey, key), RegResult::Success);
    }
    test::TempRoot m_root;
};
} // namespace

// Eight writers come one after another while another program holds the
// store; once it lets go, they write in the order they came (the store
// keeps its values in the order they were made). SQLite's own wait would
// let the later ones, which look more often, go first.
TEST_F(StoreWritersTest, WritersTakeTheirTurnsInTheOrderTheyCame)
{
    OutsideWriter outside;
    std::vector<pid_t> writers;
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back("w" + std::to_string(i));
        writers.push_back(StartWriter(expected.back()));
    }
    outside.Release();
    for (pid_t writer : writers)
        EXPECT_EQ(ExitCode(writer), static_cast<int>(RegResult::Success));
    EXPECT_EQ(ValueNames(), expected);
}

// A write that cannot be made is answered to its caller and shown to the
// user, once until a write succeeds again; meanwhile writes wait only
// briefly for the stuck store, so they do not hold the program up in turn.
TEST_F(StoreWritersTest, AWriteThatCannotBeMadeIsToldToTheCallerAndTheUser)
{
    test::ScopedEnv wait("DALVANO_REGISTRY_WAIT_MS", "300");
    std::vector<std::string> told;
    const UserMessageHandler previous = SetUserMessageHandler(
        [&](const std::string& text, const std::string& caption, MessageIcon icon)
        {
            told.push_back(text);
            EXPECT_EQ(caption, "Dalvano");
            EXPECT_EQ(icon, MessageIcon::Error);
        });
    struct Case
    {
        const char* what;
        bool stopWriter; // else a program outside the order holds the store
    };
    for (const Case& c :
         {Case{"a program outside the order", false}, Case{"a writer stopped in its turn", true}})
    {
        SCOPED_TRACE(c.what);
        told.clear();
        OutsideWriter outside;
        pid_t stopped = 0;
        if (c.stopWriter)
        {
            // in its turn, waiting for the outside program; then it stops there
            stopped = StartWriter("angehalten");
            ASSERT_EQ(kill(stopped, SIGSTOP), 0);
            outside.Release();
        }
        EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kKey, "A", "1"), RegResult::Busy);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], Registry::FailureText(RegResult::Busy));
        EXPECT_NE(told[0].find("anderes Programm"), std::string::npos) << told[0];
        EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kKey, "B", "2"), RegResult::Busy);
        EXPECT_EQ(told.size(), 1u) << "told once";

        if (stopped)
        {
            ASSERT_EQ(kill(stopped, SIGCONT), 0);
            EXPECT_EQ(ExitCode(stopped), static_cast<int>(RegResult::Success));
        }
        outside.Release();
        EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kKey, "C", "3"), RegResult::Success);
        std::string text;
        EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kKey, "C", text), RegResult::Success);
        EXPECT_EQ(text, "3");
        EXPECT_EQ(Registry::ReadText(RegRoot::CurrentUser, kKey, "A", text), RegResult::NotFound);
    }
    // a read-only store file is told too, in German
    told.clear();
    ASSERT_EQ(chmod(Registry::StorePath().c_str(), 0400), 0);
    EXPECT_EQ(Registry::WriteText(RegRoot::CurrentUser, kKey, "D", "4"), RegResult::AccessDenied);
    ASSERT_EQ(chmod(Registry::StorePath().c_str(), 0600), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("schreibgesch\xFCtzt"), std::string::npos) << told[0];
    SetUserMessageHandler(previous);
}

// Eight writers of 2,000 values each, killed 100 times at random moments
// (in their turn, while they wait for it) and started again behind what
// they had written: no write fails, every write a writer reported is there,
// and the store is whole.
TEST_F(StoreWritersTest, WritersKilledAtRandomLoseNoWriteTheyWereToldOf)
{
    constexpr int kWriters = 8, kValues = 2000, kKills = 100;
    // On a memory file system: what is tested is the order and the kills,
    // and a disk's syncs (about 10 ms a write here) would take minutes.
    struct MemoryRoot
    {
        std::string path;
        ~MemoryRoot()
        {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    } memory;
    std::unique_ptr<test::ScopedEnv> root;
    char pattern[] = "/dev/shm/dalvano-writers-XXXXXX";
    if (mkdtemp(pattern))
    {
        memory.path = pattern;
        root = std::make_unique<test::ScopedEnv>("DALVANO_ROOT", memory.path);
        SetUp();
    }
    // where there is none, fewer writes keep the run as short
    const int values = memory.path.empty() ? kValues / 8 : kValues;
    const int kills = memory.path.empty() ? kKills / 8 : kKills;

    struct Writer
    {
        pid_t pid = 0;
        int acks = -1; // the read end: one 4-byte index per write that succeeded
        int told = 0;  // writes it reported
        std::string partial;
    };
    std::array<Writer, kWriters> writers;
    // none is left behind when the test ends early
    struct KillAtEnd
    {
        std::array<Writer, kWriters>& writers;
        ~KillAtEnd()
        {
            for (Writer& w : writers)
                if (w.acks >= 0)
                {
                    kill(w.pid, SIGKILL);
                    waitpid(w.pid, nullptr, 0);
                    close(w.acks);
                }
        }
    } killAtEnd{writers};
    int failures = 0;
    auto start = [&](int k)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int from = writers[k].told;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(fds[0]);
            for (int i = from; i < values; ++i)
            {
                const std::string name = "p" + std::to_string(k) + "-" + std::to_string(i);
                const int32_t ack = Registry::WriteText(RegRoot::CurrentUser, kKey, name,
                                                        std::to_string(i)) == RegResult::Success
                                        ? i
                                        : -1;
                if (write(fds[1], &ack, sizeof ack) != sizeof ack)
                    _exit(2);
            }
            _exit(0);
        }
        close(fds[1]);
        writers[k].pid = child;
        writers[k].acks = fds[0];
        writers[k].partial.clear();
    };
    // Reads what the writer has sent; false at its end.
    auto drain = [&](Writer& w)
    {
        char buffer[4096];
        const ssize_t n = read(w.acks, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        w.partial.append(buffer, static_cast<size_t>(n));
        size_t used = 0;
        for (; used + 4 <= w.partial.size(); used += 4)
        {
            int32_t ack;
            std::memcpy(&ack, w.partial.data() + used, 4);
            if (ack < 0)
                ++failures;
            else
            {
                EXPECT_EQ(ack, w.told) << "in order";
                w.told = ack + 1;
            }
        }
        w.partial.erase(0, used);
        return true;
    };

    for (int k = 0; k < kWriters; ++k)
        start(k);
    std::mt19937 random(20260401);
    std::vector<int> killAt;
    for (int i = 0; i < kills; ++i)
        killAt.push_back(static_cast<int>(random() % (kWriters * values - 100)));
    std::sort(killAt.begin(), killAt.end());
    size_t nextKill = 0;
    int running = kWriters;
    while (running > 0)
    {
        std::vector<pollfd> fds;
        for (const Writer& w : writers)
            fds.push_back({w.acks, POLLIN, 0});
        ASSERT_GE(poll(fds.data(), fds.size(), 10000), 1) << "the writers stopped";
        for (int k = 0; k < kWriters; ++k)
        {
            Writer& w = writers[k];
            if (w.acks < 0 || !(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            if (!drain(w))
            {
                close(w.acks);
                w.acks = -1;
                EXPECT_EQ(ExitCode(w.pid), 0);
                --running;
            }
        }
        int done = 0;
        for (const Writer& w : writers)
            done += w.told;
        while (nextKill < killAt.size() && done >= killAt[nextKill])
        {
            ++nextKill;
            // a writer that is still at work, at once or a little later
            std::vector<int> alive;
            for (int k = 0; k < kWriters; ++k)
                if (writers[k].acks >= 0 && writers[k].told < values - 1)
                    alive.push_back(k);
            if (alive.empty())
                continue;
            const int k = alive[random() % alive.size()];
            usleep(static_cast<useconds_t>(random() % 300));
            ASSERT_EQ(kill(writers[k].pid, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(waitpid(writers[k].pid, &status, 0), writers[k].pid);
            while (drain(writers[k]))
            {
            }
            close(writers[k].acks);
            writers[k].acks = -1;
            start(k);
        }
    }
    EXPECT_EQ(nextKill, killAt.size());
    EXPECT_EQ(failures, 0);
    for (int k = 0; k < kWriters; ++k)
    {
        EXPECT_EQ(writers[k].told, values);
        for (int i = 0; i < values; ++i)
        {
            const std::string name = "p" + std::to_string(k) + "-" + std::to_string(i);
            std::string text;
            ASSERT_EQ(Registry::ReadText(RegRoot::CurrentUser, kKey, name, text),
                      RegResult::Success)
                << name;
            ASSERT_EQ(text, std::to_string(i)) << name;
        }
    }
    EXPECT_EQ(ValueNames().size(), static_cast<size_t>(kWriters * values));
    EXPECT_EQ(IntegrityCheck(), "ok");
}
