// What bounds the main program's downloads: their time against a server
// that keeps sending a little, their size, and the temporary files that a
// killed run leaves.
#include "OnlineTestSupport.h"

#include "online/ServerInfo.h"
#include "online/TarifUpdateTask.h"
#include "platform/testsupport/ForkedChild.h"
#include "tests/peers/http/ScriptedHttpServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

using online_test::OnlineTest;
using online_test::ReadFile;
using online_test::Scrambled;
using peers::ScriptedAnswer;
using peers::ScriptedHttpServer;
using platform::PromptAnswer;

namespace
{
// One test prints these as numbers, from 0 for Download to 3 for TestMode.
enum class Job
{
    Download,   // a file, through the task
    ServerInfo, // the forced fetch of the server information
    TarifMode,  // the download dialog in tariff mode
    TestMode    // the download dialog for the speed test
};

// Runs each kind of download against one scripted HTTPS server. SetUp records names and contents
// of the installation folder, Run does one job, and ExpectUnchanged compares the folder with that
// record.
class DownloadBoundsTest : public OnlineTest
{
  protected:
    void SetUp() override
    {
        m_certs = peers::GetTestCertificates();
        ASSERT_NE(m_certs, nullptr) << "tests/peers/make-certs failed";
        m_trust.emplace(*m_certs);
        // Started with a certificate because the jobs fetch over https only; against a plain
        // server each would fail in the handshake, whatever the test is about.
        m_server =
            std::make_unique<ScriptedHttpServer>(m_certs->ServerCert(), m_certs->ServerKey());
        ASSERT_TRUE(m_server->Ok());
        // The server information job is given no URL; it finds the scripted server through this
        // host and port.
        SetMachine("MessageServerHost", "127.0.0.1");
        SetMachine("MessageServerPort", std::to_string(m_server->Port()));
        LoadTarif({1, 2});
        m_settings->SetTarifUrl(m_server->Url("/tarif.dat"));
        // Gives a failed server information fetch an existing file that it could damage.
        ASSERT_TRUE(
            platform::AtomicReplace(InstallFile(CServerInfo::kLocalFile), Scrambled("<info/>")));
        for (const char* name : {"tarif.dat", CServerInfo::kLocalFile})
            m_before[name] = ReadFile(InstallFile(name));
        // Taken last, when all files of the setup are written; a later stray file then shows as a
        // difference.
        m_baseline = Files();
    }

    // Runs the job against the scripted server; true when it reports success.
    bool Run(Job job, const platform::HttpTimeouts& timeouts, uint64_t downloadLimit = 1u << 20)
    {
        // A new task for each run, so no time-outs carry over from the job before.
        CTarifUpdateTask task(&m_controller);
        task.SetTimeouts(timeouts);
        switch (job)
        {
        case Job::Download:
            // The only job that uses downloadLimit; the others bring their own limits.
            return task.DownloadSecureFile(m_server->Url("/tarif.dat"), InstallFile("tarif.dat"),
                                           downloadLimit);
        case Job::ServerInfo:
        {
            CServerInfo info;
            // The server information does its own transfer and does not see the task's time-outs.
            info.SetTimeouts(timeouts);
            return info.Fetch(&m_controller, true);
        }
        case Job::TarifMode:
        case Job::TestMode:
        {
            CDlgDownload dialog;
            dialog.SetTask(&task);
            dialog.m_bTestMode = job == Job::TestMode;
            m_prompter.Script({PromptAnswer::Ok}); // the download error
            return m_mainDialog.RunDownloadDialog(dialog) == COnlineTaskParent::kIdOk;
        }
        }
        // Not reached for the four enumerators, which all return inside the switch.
        return false;
    }

    std::vector<std::string> Files() const
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(m_folder, entries);
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.name);
        return names;
    }
    // The files of the folder as they were: nothing replaced, nothing left beside.
    void ExpectUnchanged() const
    {
        EXPECT_EQ(Files(), m_baseline);
        for (const auto& [name, bytes] : m_before)
            EXPECT_TRUE(ReadFile(InstallFile(name)) == bytes) << name;
    }

    const peers::TestCertificates* m_certs = nullptr;
    std::optional<peers::TrustTestAuthority> m_trust;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::map<std::string, std::string> m_before;
    std::vector<std::string> m_baseline;
};

// Lasts about bytes / pieceBytes * pauseMs: 40 bytes, one at a time with 250 ms between, take ten
// seconds.
ScriptedAnswer Dripping(size_t bytes, size_t pieceBytes, uint32_t pauseMs)
{
    return peers::DrippingAnswer(std::string(bytes, 'x'), pieceBytes, pauseMs);
}

ScriptedAnswer TrickledHead()
{
    return peers::TrickledHeadAnswer(40, 250);
}
} // namespace

TEST_F(DownloadBoundsTest, AServerThatKeepsSendingALittleHoldsNoDownload)
{
    // ten seconds each, with never a pause as long as the receive time-out
    struct Case
    {
        const char* what;
        Job job;
        ScriptedAnswer answer;
    };
    const Case cases[] = {
        {"file, head", Job::Download, TrickledHead()},
        {"server information, body", Job::ServerInfo, Dripping(40, 1, 250)},
        {"tariff dialog, head", Job::TarifMode, TrickledHead()},
        {"speed test, body", Job::TestMode, Dripping(40, 1, 250)},
    };
    // Pauses of 250 ms never reach the 2000 ms receive time-out, so only the speed floor can help:
    // one byte each 250 ms is 4 bytes a second, far below 1000.
    platform::HttpTimeouts timeouts;
    timeouts.connectMs = 2000;
    timeouts.receiveMs = 2000;
    timeouts.lowSpeedBytes = 1000;
    timeouts.lowSpeedSeconds = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_server->SetAnswer(c.answer);
        EXPECT_FALSE(Run(c.job, timeouts));
        ExpectUnchanged();
    }
}

TEST_F(DownloadBoundsTest, ADownloadLargerThanItsLimitLeavesNothingBehind)
{
    ScriptedAnswer announced; // says so at once, then waits
    announced.body = std::string(1000, 'x');
    // 2 to the power of 31, one more than a signed 32-bit integer holds, so a length kept in one
    // would turn negative.
    announced.announcedLength = 2147483648LL;
    announced.stallAfterBody = true;
    // Without a length the client can notice the excess only by counting what arrives.
    const auto unannounced = [](uint64_t bytes)
    {
        ScriptedAnswer answer;
        answer.noLength = true;
        answer.fillerBytes = bytes;
        return answer;
    };
    struct Case
    {
        const char* what;
        Job job;
        ScriptedAnswer answer;
    };
    // The cases without a length go one byte over: 100001 against the 100000 passed to Run,
    // 1048577 against 1 MiB, and the tariff reader's limit plus one.
    const Case cases[] = {
        {"file announced larger", Job::Download, announced},
        {"file larger without a length", Job::Download, unannounced(100001)},
        {"server information over 1 MiB", Job::ServerInfo, unannounced((1u << 20) + 1)},
        {"tariff list over the reader's limit", Job::TarifMode,
         unannounced(kMaxTarifFileBytes + 1)},
        {"speed test announced larger", Job::TestMode, announced},
    };
    platform::HttpTimeouts timeouts;
    timeouts.receiveMs = 5000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_server->SetAnswer(c.answer);
        EXPECT_FALSE(Run(c.job, timeouts, 100000));
        ExpectUnchanged();
    }
    // exactly the limit is taken
    m_server->SetAnswer(unannounced(100000));
    // Has to be the last step, since it replaces tarif.dat and ExpectUnchanged would fail from
    // here on. The filler is no tariff list, but this job only transfers and does not check
    // content.
    EXPECT_TRUE(Run(Job::Download, timeouts, 100000));
    EXPECT_EQ(platform::FileSize(InstallFile("tarif.dat")), 100000);
}

TEST_F(DownloadBoundsTest, TheNextDownloadSweepsWhatAKilledOneLeftButNotWhatARunningOneWrites)
{
    const std::string target = InstallFile("tarif.sic");
    // Temporary files are told by their prefix; rfind with position 0 matches at the start of the
    // name only.
    const auto temps = [this]
    {
        std::vector<std::string> found;
        for (const std::string& name : Files())
            if (name.rfind("tarif.sic.part-", 0) == 0)
                found.push_back(name);
        return found;
    };
    // waits until a temporary file other than those of `before` is there
    const auto changed = [&](const std::vector<std::string>& before)
    {
        // After 20 seconds the wait gives up and returns what is there, so a missing file fails
        // the caller's checks instead of hanging the test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto fresh = [&]
        {
            for (const std::string& name : temps())
                if (std::find(before.begin(), before.end(), name) == before.end())
                    return true;
            return false;
        };
        while (!fresh() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return temps();
    };
    // a download in another process, on its way for minutes
    m_server->SetAnswer(Dripping(1000, 1, 200));
    // A process of its own, because a killed one runs no destructors and so cannot remove its
    // temporary file as a failed download would.
    const auto downloader = [&]
    {
        return std::make_unique<platform::test::ForkedChild>(
            [&](int, int)
            {
                CTarifUpdateTask task(&m_controller);
                task.DownloadSecureFile(m_server->Url("/tarif.dat"), target, 1u << 20);
            });
    };

    auto killed = downloader();
    const std::vector<std::string> left = changed({});
    ASSERT_EQ(left.size(), 1u);
    killed->Kill();
    EXPECT_EQ(temps(), left) << "a killed download leaves its temporary file";

    auto running = downloader();
    // Passing the old name makes the wait end only on a new file. A count of one then means that
    // the old file is gone.
    const std::vector<std::string> now = changed(left);
    ASSERT_EQ(now.size(), 1u) << "the next download swept the killed one's file";
    // Needed beside the count: had the wait run out, the killed download's file alone would also
    // give a count of one.
    EXPECT_NE(now, left);

    // the next one in this process keeps the running one's file
    ScriptedAnswer whole;
    whole.body = "whole";
    m_server->SetAnswer(whole);
    CTarifUpdateTask task(&m_controller);
    ASSERT_TRUE(task.DownloadSecureFile(m_server->Url("/tarif.dat"), target, 1u << 20));
    EXPECT_EQ(ReadFile(target), "whole");
    // The same target is being written by a live process, whose temporary file must survive this
    // sweep.
    EXPECT_EQ(temps(), now);
    running->Kill();
    // With its owner dead the same file is now a leftover, and the next download removes it.
    ASSERT_TRUE(task.DownloadSecureFile(m_server->Url("/tarif.dat"), target, 1u << 20));
    EXPECT_TRUE(temps().empty());
}

TEST_F(DownloadBoundsTest, ABodyJustAboveTheSpeedFloorEndsAtTheDeadlineOfItsKind)
{
    // 300 bytes a second for a file of 100 kB: 5.5 minutes, over the 256 B/s
    // floor all the way; each kind's whole time is its setting, lowered here
    m_settings->SetServerInfoTimeout(2);
    m_settings->SetTarifDownloadTimeout(2);
    const Job jobs[] = {Job::Download, Job::ServerInfo, Job::TarifMode, Job::TestMode};
    for (Job job : jobs)
    {
        SCOPED_TRACE(static_cast<int>(job));
        // 30 bytes each 100 ms are 300 a second, so 100000 bytes would need about 333 seconds.
        m_server->SetAnswer(Dripping(100000, 30, 100));
        const size_t boxes = m_prompter.Questions().size();
        // Real time, not the fixture's fake clock, which stands still while the server's real
        // pauses pass.
        const auto start = std::chrono::steady_clock::now();
        // Default time-outs, so that nothing but the lowered deadline cuts the transfer off.
        EXPECT_FALSE(Run(job, {}));
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the deadline ended the download and not an earlier failure.
        EXPECT_GE(took, std::chrono::seconds(2));
        EXPECT_LT(took,
                  std::chrono::seconds(job == Job::TarifMode || job == Job::TestMode ? 6 : 5));
        ExpectUnchanged();
        // Only the dialog jobs ask the user; the other two just report failure.
        if (job == Job::TarifMode || job == Job::TestMode)
        {
            ASSERT_EQ(m_prompter.Questions().size(), boxes + 1);
            const std::string text = m_prompter.Questions().back().request.text;
            EXPECT_NE(text.find("nicht rechtzeitig geliefert"), std::string::npos) << text;
            // The 2 is the setting from above, so the message has to name the configured limit.
            EXPECT_NE(text.find("Zeitlimit von 2 Sekunden"), std::string::npos) << text;
        }
    }
}

TEST_F(DownloadBoundsTest, ADownloadThatCameWholeButFailedItsCheckIsRemoved)
{
    // a server information that does not parse, a tariff list that does not check
    struct Case
    {
        Job job;
        const char* file;
    };
    const Case cases[] = {{Job::ServerInfo, "ServerInfo.sic"},
                          {Job::TarifMode, "tarif.sic"},
                          {Job::TestMode, "tarif.sic"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ScriptedAnswer garbage;
        // 40000 bytes pass the dialog's 30000 byte minimum, so the run fails on the content and
        // not on the size.
        garbage.body = std::string(40000, '<');
        m_server->SetAnswer(garbage);
        EXPECT_FALSE(Run(c.job, {}));
        // The download itself succeeds here, so its target exists until the failed check removes
        // it.
        EXPECT_FALSE(platform::FileExists(InstallFile(c.file)));
        ExpectUnchanged();
    }
}
