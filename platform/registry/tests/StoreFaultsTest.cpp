// What the store meets beside it: a lock file that is no file of its own,
// a disk that is full. Each write runs in a child, as a program that starts
// then would: the store and its lock file are opened afresh there.
#include "platform/registry/Registry.h"

#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/UserMessage.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace
{
const char* const kKey = "Software\\KORVX\\Dalvano";

// What a child saw: the results of its writes, the boxes it showed and the
// lines it logged, one a line each, as text through a pipe.
struct Seen
{
    std::vector<int> results;
    std::vector<std::string> told;
    std::vector<std::string> logged;
};

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Runs `body` in a child with the user's boxes and the log caught;
// `write` gives its writes' results to the report.
Seen InChild(const std::function<void(const std::function<void(RegResult)>& write)>& body)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeFds[0]);
        std::string report;
        SetUserMessageHandler([&](const std::string& text, const std::string&, MessageIcon)
                              { report += "T" + Escape(text) + "\n"; });
        SetLogSink([&](const std::string& line) { report += "L" + Escape(line) + "\n"; });
        body([&](RegResult r) { report += "R" + std::to_string(static_cast<int>(r)) + "\n"; });
        for (size_t done = 0; done < report.size();)
        {
            const ssize_t n = ::write(pipeFds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                _exit(1);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended whole";
    Seen seen;
    for (size_t at = 0; at < report.size();)
    {
        const size_t end = report.find('\n', at);
        const std::string line = report.substr(at + 1, end - at - 1);
        if (report[at] == 'R')
            seen.results.push_back(std::stoi(line));
        else if (report[at] == 'T')
            seen.told.push_back(line);
        else
            seen.logged.push_back(line);
        at = end + 1;
    }
    return seen;
}

class StoreFaultsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(Registry::WriteText(RegRoot::CurrentUser, kKey, "Vorher", "1"),
                  RegResult::Success);
    }
    static std::string Read(const std::string& name)
    {
        std::string text;
        return Registry::ReadText(RegRoot::CurrentUser, kKey, name, text) == RegResult::Success
                   ? text
                   : "(fehlt)";
    }
    test::TempRoot m_root;
};
} // namespace

// A link in the lock file's place, to a file of the user's or to none, a
// second name of a file, a pipe: the writers' turn numbers go into none of
// them, nothing is made where a link points, and the write fails as one to
// a damaged store, told in German with the reason and logged.
TEST_F(StoreFaultsTest, ALockFileThatIsNoPlainFileOfTheUserIsNeverWritten)
{
    const std::string lock = Registry::StorePath() + ".lock";
    const std::string precious = m_root.File("wichtig");
    const std::string pointed = m_root.File("neu");
    ASSERT_TRUE(AtomicReplace(precious, "wichtig\n", 0600));
    const struct
    {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"a link to a file", [&] { return symlink(precious.c_str(), lock.c_str()); }},
        {"a dangling link", [&] { return symlink(pointed.c_str(), lock.c_str()); }},
        {"a second name of a file", [&] { return link(precious.c_str(), lock.c_str()); }},
        {"a pipe", [&] { return mkfifo(lock.c_str(), 0600); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(lock.c_str()), 0);
        ASSERT_EQ(c.make(), 0);
        const Seen seen = InChild(
            [](const auto& write)
            {
                write(Registry::WriteText(RegRoot::CurrentUser, kKey, "Neu", "1"));
                write(Registry::WriteText(RegRoot::CurrentUser, kKey, "Neu2", "2"));
            });
        EXPECT_EQ(seen.results, (std::vector<int>(2, static_cast<int>(RegResult::StoreError))));
        ASSERT_EQ(seen.told.size(), 1u) << "told once";
        EXPECT_EQ(seen.told[0],
                  "Eine Einstellung konnte nicht gespeichert werden: Die Sperrdatei " + lock +
                      " ist keine gew\xF6hnliche Datei dieses Benutzers (zum "
                      "Beispiel eine Verkn\xFCpfung auf eine andere Datei) und wird "
                      "nicht beschrieben. Bitte entfernen Sie sie; sie wird beim "
                      "n\xE4"
                      "chsten Speichern neu angelegt.");
        ASSERT_EQ(seen.logged.size(), 1u);
        EXPECT_NE(seen.logged[0].find("lock file " + lock + " is refused"), std::string::npos)
            << seen.logged[0];
        std::string text;
        EXPECT_TRUE(ReadWholeFile(precious, text));
        EXPECT_EQ(text, "wichtig\n") << "the file a link names is unchanged";
        EXPECT_FALSE(FileExists(pointed)) << "and none is made";
        EXPECT_EQ(Read("Neu"), "(fehlt)");
        EXPECT_EQ(Read("Vorher"), "1") << "reading goes on";
    }

    // a store the first write makes: refused before its schema is written
    {
        test::TempRoot fresh;
        ASSERT_TRUE(MakeDirectories(RootDir(), 0700));
        const std::string freshLock = Registry::StorePath() + ".lock";
        ASSERT_EQ(symlink(precious.c_str(), freshLock.c_str()), 0);
        const Seen seen =
            InChild([](const auto& write)
                    { write(Registry::WriteText(RegRoot::CurrentUser, kKey, "Neu", "1")); });
        EXPECT_EQ(seen.results, std::vector<int>{static_cast<int>(RegResult::StoreError)});
        ASSERT_EQ(seen.told.size(), 1u);
        EXPECT_NE(seen.told[0].find("Die Sperrdatei " + freshLock + " ist keine"),
                  std::string::npos)
            << seen.told[0];
        std::string text;
        EXPECT_TRUE(ReadWholeFile(precious, text));
        EXPECT_EQ(text, "wichtig\n");
    }

    // gone, the lock file is made anew as a file of its own
    ASSERT_EQ(unlink(lock.c_str()), 0);
    const Seen seen =
        InChild([](const auto& write)
                { write(Registry::WriteText(RegRoot::CurrentUser, kKey, "Neu", "1")); });
    EXPECT_EQ(seen.results, std::vector<int>{static_cast<int>(RegResult::Success)});
    EXPECT_TRUE(seen.told.empty());
    EXPECT_EQ(Read("Neu"), "1");
    struct stat st
    {
    };
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A full disk: a file size limit in the child, whose signal is ignored, so
// every write that changes the store fails as on a disk without room, while
// a key that is there already opens as on a full disk too. One page's
// "Übernehmen" of 50 values is told once, none of them is reported as done;
// with room again the next writes succeed, and the next full disk is told
// once more.
TEST_F(StoreFaultsTest, AFullDiskIsToldOncePerActionNotOncePerValue)
{
    const Seen seen = InChild(
        [](const auto& write)
        {
            rlimit room{};
            if (getrlimit(RLIMIT_FSIZE, &room) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
                _exit(2);
            rlimit full = room;
            // below the store's second page and a journal's first record
            full.rlim_cur = 4096;
            auto page = [&](const std::string& prefix)
            {
                for (int i = 0; i < 50; ++i)
                    write(Registry::WriteText(RegRoot::CurrentUser, kKey,
                                              prefix + std::to_string(i), "Wert"));
            };
            if (setrlimit(RLIMIT_FSIZE, &full) != 0)
                _exit(3);
            page("Voll");
            if (setrlimit(RLIMIT_FSIZE, &room) != 0)
                _exit(4);
            page("Platz");
            if (setrlimit(RLIMIT_FSIZE, &full) != 0)
                _exit(5);
            page("Wieder");
        });
    ASSERT_EQ(seen.results.size(), 150u);
    const std::vector<int> failed(50, static_cast<int>(RegResult::StoreError));
    const std::vector<int> written(50, static_cast<int>(RegResult::Success));
    EXPECT_EQ(std::vector<int>(seen.results.begin(), seen.results.begin() + 50), failed);
    EXPECT_EQ(std::vector<int>(seen.results.begin() + 50, seen.results.begin() + 100), written);
    EXPECT_EQ(std::vector<int>(seen.results.begin() + 100, seen.results.end()), failed);
    ASSERT_EQ(seen.told.size(), 2u) << "once for each full page";
    EXPECT_EQ(seen.told[0], Registry::FailureText(RegResult::StoreError));
    EXPECT_NE(seen.told[0].find("kein Platz mehr."), std::string::npos) << seen.told[0];
    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Read("Voll" + std::to_string(i)), "(fehlt)");
        EXPECT_EQ(Read("Platz" + std::to_string(i)), "Wert");
        EXPECT_EQ(Read("Wieder" + std::to_string(i)), "(fehlt)");
    }
}
