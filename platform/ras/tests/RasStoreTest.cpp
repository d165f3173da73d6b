/*
 * Checks how the service's state survives on disk: files that cannot be read, a process killed
 * while writing, changes made behind the service's back, and damaged lines. The first tests
 * prepare or alter the files under "ras" themselves and then watch the service through its normal
 * calls. The tests named RasStateFiles need no files at all: they pass text to RasParseStateFile
 * and compare the state, or the text that RasFormatStateFile makes of it.
 */
#include "RasTestSupport.h"

#include "platform/base/Files.h"
#include "platform/ras/RasRecordCodec.h"
#include "platform/ras/RasState.h"
#include "platform/testsupport/ForkedChild.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace rastest;

namespace
{
class RasStoreTest : public RasFixture
{
  protected:
    // Reads the file itself and not through the service, so a test sees what is on the disk and
    // not what the service holds in memory.
    std::string Read(const char* name)
    {
        std::string text;
        platform::ReadWholeFile(m_root.File(std::string("ras/") + name), text);
        return text;
    }
};

// Sets the size without writing the bytes, so a file over 8 MiB costs next to no time. The result
// of ftruncate is kept first so that the file is closed even when it failed; after a failed open,
// close(-1) fails as well and the answer is false.
bool MakeBigFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
    return ::close(fd) == 0 && ok;
}

TEST_F(RasStoreTest, AFileThatCannotBeReadWholeIsNeverWrittenOver)
{
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    ASSERT_EQ(0u, SaveDialParams("Anbieter", "anna", "geheim"));
    ASSERT_EQ(0u, platform::RasControl::SetEnabled(true)); // the settings file is there too
    struct Case
    {
        const char* file;
        bool directory; // else a file over 8 MiB
        const char* problem;
    };
    // The messages are Windows-1252 text. The literals are split after \xdf because the hex escape
    // would otherwise take the following "e" as one more digit.
    const Case cases[] = {
        {"phonebook", false,
         "gr\xf6\xdf"
         "er als 8 MiB"},
        {"passwords", true, "kann nicht gelesen werden"},
        {"connections", false,
         "gr\xf6\xdf"
         "er als 8 MiB"},
        {"settings", true, "kann nicht gelesen werden"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = m_root.File(std::string("ras/") + c.file);
        const std::string kept = path + ".kept";
        // The good file is moved aside and not deleted, as the end of the loop needs it back with
        // its contents.
        ASSERT_EQ(0, ::rename(path.c_str(), kept.c_str()));
        ASSERT_TRUE(c.directory ? ::mkdir(path.c_str(), 0700) == 0
                                : MakeBigFile(path, (8 << 20) + 1));

        // Whichever of the four files is unreadable, each change is refused with 622, also one
        // that mainly concerns another file. Going on with an empty state would lose what the
        // unreadable file holds.
        EXPECT_EQ(622u, MakeEntry("Neu", "0192658"));
        EXPECT_EQ(622u, dvras_DeleteEntry("Anbieter"));
        EXPECT_EQ(622u, platform::RasControl::SetEnabled(false));
        // The empty list alone would look like an empty phonebook; only rc tells the two apart.
        uint32_t rc = 0;
        EXPECT_TRUE(platform::RasControl::Entries(&rc).empty());
        EXPECT_EQ(622u, rc);
        {
            platform::RasStateStore store(platform::RasStateStore::Mode::Read);
            EXPECT_NE(std::string::npos, store.Problem().find(path)) << store.Problem();
            EXPECT_NE(std::string::npos, store.Problem().find(c.problem)) << store.Problem();
        }
        std::string out;
        // An exit status keeps only the low 8 bits: 622 - 2 * 256 = 110. The full code is
        // therefore looked for in the output.
        EXPECT_EQ(622 & 0xff, RunTool({"entries"}, &out));
        EXPECT_NE(std::string::npos, out.find("Fehler 622")) << out;
        EXPECT_NE(std::string::npos, out.find(path)) << out;
        // The obstacle is still there as it was made, so none of the refused calls has replaced
        // it.
        EXPECT_EQ(c.directory, platform::IsDirectory(path));
        if (!c.directory)
        {
            EXPECT_EQ((8 << 20) + 1, platform::FileSize(path));
        }

        ASSERT_EQ(0, c.directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str()));
        ASSERT_EQ(0, ::rename(kept.c_str(), path.c_str()));
        // With the good file back, the service recovers at the next call, and the entry and its
        // password are unharmed.
        const auto entries = platform::RasControl::Entries(&rc);
        ASSERT_EQ(1u, entries.size());
        EXPECT_STREQ("Anbieter", entries[0].name);
        DvRasDialParams p = DialParams("Anbieter");
        ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, nullptr));
        EXPECT_STREQ("geheim", p.password);
    }
    // A file that is not there at all is an empty one.
    ASSERT_EQ(0, ::unlink(m_root.File("ras/connections").c_str()));
    EXPECT_EQ(0u, MakeEntry("Neu", "0192658"));
}

TEST_F(RasStoreTest, AProcessKilledWhileWritingLeavesNoPasswordWithoutItsEntry)
{
    ASSERT_EQ(0u, MakeEntry("Weg", "0192658"));
    ASSERT_EQ(0u, SaveDialParams("Weg", "anna", "Kennwort-Weg"));
    // Passwords that make the passwords file larger than the phonebook,
    // larger than the child may write.
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "Bleibt" + std::to_string(i);
        ASSERT_EQ(0u, MakeEntry(name, "0192658"));
        ASSERT_EQ(0u, SaveDialParams(name, "bert", std::string(DVRAS_MAX_PASSWORD, 'b')));
    }
    // The child may write files up to the phonebook's present size. The phonebook without "Weg"
    // fits into that, but the passwords file does not; the margin of 100 bytes allows for the line
    // that the deletion takes out of it.
    const rlimit small{Read("phonebook").size(), Read("phonebook").size()};
    ASSERT_GT(Read("passwords").size(), small.rlim_cur + 100);
    platform::test::ForkedChild child(
        [&](int, int report)
        {
            // The signal would normally leave a core file, which the test does not want.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::signal(SIGXFSZ, SIG_DFL); // the write that passes the limit ends the process
            // The limit should end the child inside this call. The byte after it is sent only if
            // the call returns.
            dvras_DeleteEntry("Weg");
            ::write(report, "x", 1);
        });
    // No byte arrived, so the child did not get past the deletion.
    EXPECT_EQ(0, child.Receive()); // killed while writing
    child.Reap();
    // Either outcome is allowed, deleted or not. What must not happen is that the password stays
    // while its entry is gone, so the entry is checked only when the password is still there.
    if (Read("passwords").find("Kennwort-Weg") != std::string::npos)
    {
        EXPECT_NE(std::string::npos, Read("phonebook").find("Weg"));
    }
}

// The service reads its files again only when they changed: a change is
// seen however it is made, at once or long after the last read, and even
// when it keeps the file's size and modification time.
TEST_F(RasStoreTest, EveryChangeOfAFileIsSeenAtTheNextCall)
{
    const std::string phonebook = m_root.File("ras/phonebook");
    // Asks the service for the number, so it gives what the service believes at this moment.
    // "(keiner)" stands for any failure, such as a missing entry.
    auto number = []
    {
        DvRasEntry e{};
        e.size = DVRAS_SIZE_ENTRY;
        uint32_t bytes = sizeof e;
        return dvras_GetEntryProperties("Anbieter", &e, &bytes) == 0 ? std::string(e.localNumber)
                                                                     : std::string("(keiner)");
    };
    std::string current = "0192658"; // the number in the file
    // Gives the file's present text with the number exchanged, and remembers the new number for
    // the next search. The numbers used all have seven digits, so the text keeps its length.
    auto withNumber = [&](const std::string& digits)
    {
        std::string text = Read("phonebook");
        const size_t at = text.find(current);
        EXPECT_NE(at, std::string::npos) << current;
        if (at != std::string::npos)
            text.replace(at, current.size(), digits);
        current = digits;
        return text;
    };
    // Writes into the existing file, so it stays the same file and not a new one under the old
    // name. With keepTime the access and modification times are set back afterwards; the status
    // change time cannot be set this way and still moves on.
    auto inPlace = [&](const std::string& text, bool keepTime)
    {
        struct stat before
        {
        };
        ::stat(phonebook.c_str(), &before);
        const int fd = ::open(phonebook.c_str(), O_WRONLY | O_TRUNC);
        const bool ok =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        return ok && (!keepTime || ::utimensat(AT_FDCWD, phonebook.c_str(), times, 0) == 0);
    };
    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    const std::string original = Read("phonebook");
    // The order counts: each change starts from the file the one before has left, and "there
    // again" needs the removal ahead of it.
    const struct
    {
        const char* how;
        int waitMs; // after the last read
        std::function<bool()> change;
        std::string seen;
    } cases[] = {
        {"in place, same size, at once", 0, [&] { return inPlace(withNumber("0192659"), false); },
         "0192659"},
        {"in place, same size and time", 0, [&] { return inPlace(withNumber("0192650"), true); },
         "0192650"},
        {"in place, same size and time, later", 100,
         [&] { return inPlace(withNumber("0192651"), true); }, "0192651"},
        {"replaced by a file of the same size", 100,
         [&] { return platform::AtomicReplace(phonebook, withNumber("0192652"), 0600); },
         "0192652"},
        {"removed", 100, [&] { return platform::RemoveFile(phonebook); }, "(keiner)"},
        {"there again", 0,
         [&]
         {
             // The text put back holds the first number again, so current has to follow it.
             current = "0192658";
             return platform::AtomicReplace(phonebook, original, 0600);
         },
         "0192658"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        const std::string before = number();
        // The wait lies between two reads of the unchanged file, and the change then follows the
        // second read at once. Without a wait, the times of two changes may be too close together
        // to differ.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
        EXPECT_EQ(before, number()) << "read once more, unchanged";
        ASSERT_TRUE(c.change());
        EXPECT_EQ(c.seen, number());
    }
    // what another process writes
    std::string out;
    ASSERT_EQ(0, RunTool({"delete", "Anbieter"}, &out)) << out;
    EXPECT_EQ("(keiner)", number());
}

TEST_F(RasStoreTest, APasswordWithoutItsEntryIsDroppedAtTheNextWrite)
{
    ASSERT_EQ(0u, MakeEntry("Weg", "0192658"));
    ASSERT_EQ(0u, SaveDialParams("Weg", "anna", "Kennwort-Weg"));
    // Keeps the text with the password of "Weg", to put it back once the entry is deleted.
    const std::string passwords = Read("passwords");
    ASSERT_EQ(0u, dvras_DeleteEntry("Weg"));
    // as an older version left it when it died between its writes
    ASSERT_TRUE(platform::AtomicReplace(m_root.File("ras/passwords"), passwords, 0600));

    ASSERT_EQ(0u, MakeEntry("Weg", "0192658")); // a new entry of the same name
    // The write that made the new entry must have dropped the old line, or the new "Weg" would
    // come with a password nobody gave it.
    EXPECT_EQ(std::string::npos, Read("passwords").find("Kennwort-Weg"));
    ASSERT_EQ(0u, SaveDialParams("Weg", "carl", "neu"));
    DvRasDialParams p = DialParams("Weg");
    ASSERT_EQ(0u, dvras_GetEntryDialParams(&p, nullptr));
    EXPECT_STREQ("neu", p.password);
}
} // namespace

namespace
{
// A handle given out twice would mean two connections, so the parser goes by the larger value:
// handle 3 needs a next of at least 3 + 1 = 4, whatever the counter line says. In the first text
// the connection stands before the counter line and is kept; in the second it follows the foreign
// "boot" and is dropped, so next stays 2.
TEST(RasStateFiles, TheNextHandleStaysAboveEveryHandleRead)
{
    // a damaged file whose counter line comes after a connection, or is too low
    const std::string connection = platform::RasRecordCodec::Line(
        {{"handle", "3"}, {"entry", "Anbieter"}, {"scenario", "connect"}});
    const std::string counter = platform::RasRecordCodec::Line({{"next", "2"}, {"boot", "x"}});
    const struct
    {
        std::string text;
        uint32_t next;
        size_t connections;
    } files[] = {
        {connection + counter, 4, 1},
        {counter + connection, 2, 0}, // of another run of the machine: no line is kept
    };
    for (const auto& f : files)
    {
        platform::RasState s;
        platform::RasParseStateFile(platform::RasStateFile::Connections, f.text, s);
        EXPECT_EQ(f.next, s.nextHandle) << f.text;
        EXPECT_EQ(f.connections, s.connections.size()) << f.text;
    }
}

// The two written texts are compared with each other and not with the input, so the writer may add
// fields of its own.
TEST(RasStateFiles, WhatIsReadIsWrittenBackTheSame)
{
    using platform::RasStateFile;
    const struct
    {
        RasStateFile file;
        std::string text;
    } files[] = {
        {RasStateFile::Phonebook,
         platform::RasRecordCodec::Line({{"name", "Anbieter"}, {"number", "0192658"}})},
        {RasStateFile::Scenarios,
         platform::RasRecordCodec::Line({{"number", "658"}, {"scenario", "fail 5 691"}})},
        {RasStateFile::Settings,
         platform::RasRecordCodec::Line({{"enabled", "0"}, {"step", "5"}, {"disconnect", "20"}}) +
             platform::RasRecordCodec::Line(
                 {{"devicetype", "isdn"}, {"devicename", "ISDN"}, {"bps", "64000"}})},
    };
    for (const auto& f : files)
    {
        platform::RasState first;
        platform::RasParseStateFile(f.file, f.text, first);
        const std::string written = platform::RasFormatStateFile(f.file, first);
        platform::RasState second;
        platform::RasParseStateFile(f.file, written, second);
        EXPECT_EQ(written, platform::RasFormatStateFile(f.file, second));
        // Two empty texts would be equal as well. Finding the start of the input shows that the
        // line has survived the first reading.
        EXPECT_NE(std::string::npos, written.find(f.text.substr(0, 12))) << written;
    }
}

TEST(RasStateFiles, ALinesOwnerBeyondAProcessIdIsWrittenBackAsItWasRead)
{
    using platform::RasStateFile;
    // the counter line of this run of the machine, then a damaged line
    platform::RasState empty;
    // The counter line comes from the writer itself so that it belongs to the present run; after a
    // foreign one the connection line would be dropped. The pid 88888888888 is above 4294967295
    // and does not fit into 32 bits.
    const std::string text = platform::RasFormatStateFile(RasStateFile::Connections, empty) +
                             platform::RasRecordCodec::Line({{"handle", "3"},
                                                             {"entry", "Anbieter"},
                                                             {"pid", "88888888888"},
                                                             {"scenario", "connect"}});
    platform::RasState first;
    platform::RasParseStateFile(RasStateFile::Connections, text, first);
    // The line must be kept in spite of its pid; without it the comparison below would say nothing
    // about the owner.
    ASSERT_EQ(first.connections.size(), 1u);
    const std::string written = platform::RasFormatStateFile(RasStateFile::Connections, first);
    platform::RasState second;
    platform::RasParseStateFile(RasStateFile::Connections, written, second);
    EXPECT_EQ(written, platform::RasFormatStateFile(RasStateFile::Connections, second));
}
} // namespace
