#pragma once
// Shared by the cost log, bill and dialog tests: an installation folder
// below the test's own root that the settings name, the shipped string
// table, a stand-in xdg-open that records its arguments, and helpers that
// write records the way the writers of each layout did.
#include "config/Registry.h"
#include "connection/CostSegment.h"
#include "costs/CostLog.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace costlog_test
{
// The fields of a record of the older layout, without the marker field.
struct OldRecord
{
    std::string start;
    std::string duration = "00:01:00";
    std::string name = "Alt";
    std::string takt = "60";
    std::string price = "1.00";
    std::string fee = "0.00";
    std::string cost = "0.010";
    std::string number = "0190123";
};

inline std::string OldRecordText(const OldRecord& r, bool scrambled)
{
    std::string text;
    for (const std::string& f : {std::string("default"), r.start, r.duration, r.name, r.takt,
                                 r.price, r.fee, r.cost, std::string(), std::string(), r.number})
        text += f + ";";
    if (scrambled)
        CCostLog::Scramble(text);
    return text;
}

// How often `what` stands in the text.
inline size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A segment as the meter closes one.
inline CCostSegment Segment(double start, int seconds, int takt, float price, float fee, long units,
                            const std::string& name = "Tarif A",
                            const std::string& number = "01920001", bool continued = false)
{
    CCostSegment s;
    s.providerId = "id-1";
    s.providerName = name;
    s.phoneNumber = number;
    s.start = start;
    s.end = start + seconds / platform::kSecondsPerDay;
    s.takt = takt;
    s.price = price;
    s.dialInFee = fee;
    s.continued = continued;
    s.units = units;
    return s;
}

class CostLogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder = m_root.File("Programme/Dalvano");
        ASSERT_TRUE(platform::MakeDirectories(m_folder));
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, "PATH",
                                                m_folder + "\\"),
                  platform::RegResult::Success);
        platform::SetProgramStringFile(std::string(DALVANO_DATA_DIR) + "/Dalvano.strings");
        m_settings = std::make_unique<CSettings>();
        m_log.SetSettings(m_settings.get());
        InstallOpener();
    }
    void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

    std::string LogPath() const { return m_folder + "/rechnung.log"; }
    std::string BillPath() const { return m_folder + "/rechnung.html"; }
    void WriteLog(const std::string& bytes)
    {
        ASSERT_TRUE(platform::AtomicReplace(LogPath(), bytes));
    }
    std::string ReadFile(const std::string& path) const
    {
        std::string text;
        platform::ReadWholeFile(path, text);
        return text;
    }
    std::string Bill() const { return ReadFile(BillPath()); }

    // The arguments of the last start of xdg-open; empty when it did not run.
    std::vector<std::string> OpenerArguments(bool expectRun = true)
    {
        std::string data;
        for (int i = 0; i < (expectRun ? 2000 : 20) && !platform::ReadWholeFile(m_openerLog, data);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::RemoveFile(m_openerLog);
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(data.substr(start, end - start));
        return args;
    }

    platform::test::TempRoot m_root;
    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    CCostLog m_log;

  private:
    // Bills are opened in the browser: a stand-in writes its arguments,
    // each ended by a zero byte, to a file.
    void InstallOpener()
    {
        const std::string bin = m_root.File("bin");
        ASSERT_TRUE(platform::MakeDirectories(bin));
        m_openerLog = m_root.File("xdg-open.args");
        const std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + m_openerLog +
                                   ".part' && mv '" + m_openerLog + ".part' '" + m_openerLog +
                                   "'\n";
        ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"), script, 0755));
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        setenv("PATH", (bin + ":" + m_savedPath).c_str(), 1);
    }

    std::string m_openerLog;
    std::string m_savedPath;
};
} // namespace costlog_test
