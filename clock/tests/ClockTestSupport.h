/*
 * Builds the surroundings of a clock thread inside the test process and drives it from the test's
 * own thread. The fixture registers its loop and clock setter as the global ones and writes the
 * server list and port a test asks for; Sync then starts a real CTimeServerThread and pumps the
 * loop until the owner window has its result. The pumping is needed because the thread hands over
 * its result and the time of the check as messages sent through this loop.
 */
#pragma once
// Shared by the clock-thread tests: an installation folder with the server
// list, a fake clock in German time, the clock recorder, the owner window
// that collects the results, and a run of one synchronisation.
#include "clock/NtpTimestamp.h"
#include "clock/TimeServerList.h"
#include "clock/TimeServerThread.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/Window.h"
#include "platform/registry/Registry.h"
#include "platform/sys/ClockSetter.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace clock_test
{
struct SyncResult
{
    uint64_t code = 0;
    std::string text;
};

class ResultWindow : public platform::Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        // Here lParam points into a buffer of the sending thread, so the text is copied into the
        // string at once.
        if (msg == MYWM_TIMESERVER)
            results.push_back({wParam, reinterpret_cast<const char*>(lParam)});
        return 0;
    }
    std::vector<SyncResult> results;
};

// 14 March 2026, 10:30 German winter time (09:30 UTC).
class ClockTest : public testing::Test
{
  protected:
    static constexpr int kWinterOffset = 3600;

    ClockTest() : m_clock(platform::MakeDate(2026, 3, 14, 10, 30, 0), kWinterOffset)
    {
        // Set before a thread starts, as the clock thread finds loop and setter through these
        // globals.
        platform::SetLoop(&m_loop);
        platform::SetClockSetter(&m_setter);
        m_folder = platform::JoinPath(m_root.Path(), "install");
        platform::MakeDirectories(m_folder);
        SetMachine("PATH", m_folder);
        m_settings = std::make_unique<CSettings>();
    }
    ~ClockTest() override
    {
        // The globals are cleared before the members they point to are destroyed.
        platform::SetClockSetter(nullptr);
        platform::SetLoop(nullptr);
    }

    static void SetMachine(const char* name, const std::string& text)
    {
        // A fatal assertion needs a void function, and a constructor isn't one, so it sits in this
        // helper; a failure ends the helper, not the test.
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, name, text),
                  platform::RegResult::Success);
    }
    void WriteList(const std::vector<std::string>& hosts)
    {
        std::string text;
        for (const std::string& host : hosts)
            text += host + "\r\n";
        ASSERT_TRUE(platform::AtomicReplace(File(CTimeServerList::kListFile), text));
    }
    std::string File(const char* name) const { return platform::JoinPath(m_folder, name); }
    std::vector<CTimeServerList::Entry> Cached() const
    {
        std::string bytes;
        int64_t listTime = 0;
        std::vector<CTimeServerList::Entry> entries;
        EXPECT_TRUE(platform::ReadWholeFile(File(CTimeServerList::kCacheFile), bytes));
        EXPECT_TRUE(CTimeServerList::Decode(bytes, listTime, entries));
        return entries;
    }
    std::optional<std::string> LastNtpConnect()
    {
        if (!m_settings->ReadUserString("LastNtpConnect"))
            return std::nullopt;
        return m_settings->GetValue();
    }

    // One synchronisation through the thread, with the user-interface
    // thread's loop kept going in real time (the fake clock stands still).
    std::optional<SyncResult> Sync(uint16_t port, CTimeServerThread::Chooser chooser = {},
                                   uint32_t timeoutMs = 2000,
                                   std::shared_ptr<CTimeServerBans> bans = nullptr)
    {
        // The port goes in before the thread object is built, because its constructor reads it.
        SetMachine("TimeServerPort", std::to_string(port));
        CTimeServerThread thread(&m_owner, m_folder, m_settings.get(), std::move(bans));
        thread.SetReplyTimeout(timeoutMs);
        // An empty chooser would replace the random default and throw when called, so it is passed
        // on only when given.
        if (chooser)
            thread.SetChooser(std::move(chooser));
        // Results pile up over several runs in one test, so the new one is recognised by the
        // count.
        const size_t before = m_owner.results.size();
        EXPECT_TRUE(thread.Start());
        thread.RequestSync();
        // Four attempts at the default 2000 ms take about 8 s, well inside the 30 s limit.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_owner.results.size() == before && std::chrono::steady_clock::now() < until)
        {
            m_loop.PumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(thread.Stop(5000));
        if (m_owner.results.size() == before)
            return std::nullopt;
        EXPECT_EQ(m_owner.results.size(), before + 1);
        return m_owner.results.back();
    }

    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    platform::RecordingClockSetter m_setter{&m_clock};
    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    ResultWindow m_owner;
};
} // namespace clock_test
