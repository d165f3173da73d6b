// The line a killed run left on the product's entry, as the main window's
// start meets it: ended and entered in the cost log, never taken for a
// dialer; while a dialer that dials the product's entry is still caught.
#include "DialerWatchTestSupport.h"

#include "connection/ActiveProvider.h"
#include "costs/CostLog.h"
#include "costs/CostLogReader.h"
#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"
#include "platform/ras/testsupport/DialTestSupport.h"

#include <string>
#include <vector>

namespace ui_core_test
{
namespace
{
constexpr const char* kNotice = "Eine Verbindung aus dem letzten Lauf von Dalvano bestand noch.";

class LeftoverLineWatchTest : public DialerWatchTest
{
  protected:
    ~LeftoverLineWatchTest() override { platform::SetUserMessageHandler({}); }

    // The records of the installation's cost log.
    std::vector<std::string> CostLogRecords() const
    {
        std::vector<std::string> records;
        CCostLogReader reader(
            CCostLogReader::File{platform::JoinPath(m_folder, CCostLog::kLogName)});
        CCostLogRecord record;
        while (reader.Next(record) == CCostLogReader::Result::Record)
            records.push_back(std::string(record.Get(CCostLogRecord::kName)) + "|" +
                              std::string(record.Get(CCostLogRecord::kNumber)) + "|" +
                              std::string(record.Get(CCostLogRecord::kCost)));
        return records;
    }
    size_t Notices() const { return BoxTexts().find(kNotice) == std::string::npos ? 0 : 1; }
};

TEST_F(LeftoverLineWatchTest, ThePreviousRunsLineIsEndedAndBilledEvenWhenTheWatchComesFirst)
{
    // a killed run's line, dialled by a process that has ended since
    Outside({"create", kProductEntryName, "019301001"});
    Outside({"dial", kProductEntryName});
    ASSERT_NE(Line(kProductEntryName), 0u);
    // the tariff data's load opens a box (no holiday file), in whose loop
    // the connection watch comes before the start-up check
    ASSERT_TRUE(platform::RemoveFile(platform::JoinPath(m_folder, "Feiertags.dat")));
    int watchedInBox = 0;
    platform::SetUserMessageHandler(
        [&](const std::string&, const std::string&, platform::MessageIcon)
        {
            WatchConnections();
            ++watchedInBox;
        });
    StartWatching();
    EXPECT_EQ(watchedInBox, 1);
    EXPECT_EQ(Line(kProductEntryName), 0u) << "ended by the start-up check";
    EXPECT_EQ(Notices(), 1u) << BoxTexts();
    // Minutenwerk: 10 cents to dial in and one begun minute at 1.5 cents
    EXPECT_EQ(CostLogRecords(), std::vector<std::string>{"Minutenwerk|019301001|0.115"});
    WatchConnections();
    EXPECT_TRUE(m_warnings.network.empty()) << "never a dialer";
}

TEST_F(LeftoverLineWatchTest, ADialerOnTheProductsEntryIsCaughtWhileNoDalvanoRuns)
{
    // a dialer dials the product's entry with a premium number of its own
    // while no Dalvano runs, and ends
    Outside({"create", kProductEntryName, "019301001"});
    Outside({"dial", kProductEntryName, "--number", "0190 123456"});
    ASSERT_NE(Line(kProductEntryName), 0u);
    StartWatching();
    EXPECT_NE(Line(kProductEntryName), 0u) << "no line of the program's";
    EXPECT_EQ(Notices(), 0u) << BoxTexts();
    WatchConnections();
    const auto warnings = WarningsAbout(kProductEntryName);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]->view->GetItemText(CNetworkChangeDlg::kNumber), "0190 123456");
    EXPECT_EQ(Line(kProductEntryName), 0u) << "hung up";
    EXPECT_TRUE(CostLogRecords().empty());
}
} // namespace
} // namespace ui_core_test
