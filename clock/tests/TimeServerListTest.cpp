/*
 * Checks how the text of the server list becomes entries, how entries and their failure counts are
 * kept in a binary cache, and when Load takes the cache instead of parsing the list. The cache
 * carries the modification time of the list it was made from. Load uses it when that time matches
 * and it holds enough entries, and otherwise parses the list and writes the cache anew. The tests
 * with files therefore write the list first, read its time and stamp the cache with it before they
 * call Load.
 */
#include "ClockTestSupport.h"

using clock_test::ClockTest;
using Entry = CTimeServerList::Entry;

namespace
{
// Reduces entries to their names in list order, so that one comparison covers content, order and
// number.
std::vector<std::string> Hosts(const std::vector<Entry>& entries)
{
    std::vector<std::string> hosts;
    for (const Entry& e : entries)
        hosts.push_back(e.host);
    return hosts;
}
} // namespace

TEST(TimeServerListParseTest, HostIsTheLineUpToItsFirstBreakOrBlank)
{
    // 255 characters is the longest host taken. One of 256 is dropped whole and not shortened, as
    // a shortened name would be a different host.
    const std::string longHost(256, 'h');
    const auto entries = CTimeServerList::ParseList(
        "ptb.example\r\n\r\n 1.pool.example\n2.pool.example  # comment\n" + longHost + "\n" +
        std::string(255, 'k') + "\n3.pool.example");
    EXPECT_EQ(Hosts(entries), (std::vector<std::string>{"ptb.example", "2.pool.example",
                                                        std::string(255, 'k'), "3.pool.example"}));
    for (const Entry& e : entries)
        EXPECT_EQ(e.failures, 0);
}

TEST(TimeServerListParseTest, ALineWithAZeroByteInItsHostIsSkipped)
{
    // The length is given because the constructor for a plain C string would stop at the first
    // zero byte. The zero after "#" lies behind the end of the host, so b.example stays.
    const std::string text("a.example\nbad\0host.example\n\0\nb.example #\0\n", 42);
    EXPECT_EQ(Hosts(CTimeServerList::ParseList(text)),
              (std::vector<std::string>{"a.example", "b.example"}));
}

TEST(TimeServerListParseTest, CacheRecordsRoundTripAndStopAtAnIncompleteEntry)
{
    const std::vector<Entry> entries = {{"a.example", 0}, {"b.example", 7}, {"10.0.0.1", -2}};
    std::string bytes = CTimeServerList::Encode(1773480000, entries);
    ASSERT_EQ(bytes.size(), 8 + 3 * CTimeServerList::kEntryBytes);
    // The second entry's count lies after the 8-byte list time, one whole record and the host
    // field. The value 7 is stored with its lowest byte first.
    EXPECT_EQ(bytes.substr(8 + CTimeServerList::kEntryBytes + CTimeServerList::kHostBytes, 4),
              std::string("\x07\0\0\0", 4));
    int64_t listTime = 0;
    std::vector<Entry> back;
    ASSERT_TRUE(CTimeServerList::Decode(bytes, listTime, back));
    EXPECT_EQ(listTime, 1773480000);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].host, "b.example");
    EXPECT_EQ(back[1].failures, 7);
    EXPECT_EQ(back[2].failures, -2);
    // Without its last byte the third record is incomplete. Decode still succeeds and replaces the
    // earlier contents of back with the two whole records.
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(CTimeServerList::Decode(bytes, listTime, back));
    EXPECT_EQ(back.size(), 2u);
    // Seven bytes cannot hold even the list time, so this is a failure and not an empty list.
    EXPECT_FALSE(CTimeServerList::Decode(bytes.substr(0, 7), listTime, back));
}

class TimeServerListTest : public ClockTest
{
  protected:
    void WriteCache(int64_t listTime, const std::vector<Entry>& entries)
    {
        ASSERT_TRUE(platform::AtomicReplace(File(CTimeServerList::kCacheFile),
                                            CTimeServerList::Encode(listTime, entries)));
    }
    int64_t ListTime() const
    {
        int64_t t = 0;
        EXPECT_TRUE(platform::GetModificationTime(File(CTimeServerList::kListFile), t));
        return t;
    }
};

TEST_F(TimeServerListTest, CacheIsUsedWhileItMatchesTheList)
{
    WriteList({"a.example", "b.example", "c.example"});
    // The count of 9 exists in the cache alone. Parsing the list would give 0, so finding 9 shows
    // where the entries came from.
    WriteCache(ListTime(), {{"a.example", 0}, {"b.example", 0}, {"c.example", 9}});
    CTimeServerList list(m_folder);
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[2].failures, 9);
}

// A cache is dropped when its time differs from the list's, and also when the time matches but it
// holds fewer than two entries.
TEST_F(TimeServerListTest, CacheIsRebuiltWhenStaleOrTooSmall)
{
    const struct
    {
        const char* what;
        int64_t timeShift;
        std::vector<Entry> cached;
    } cases[] = {
        {"list changed", -60, {{"a.example", 0}, {"b.example", 0}, {"c.example", 9}}},
        {"one entry", 0, {{"a.example", 3}}},
        {"no entry", 0, {}},
    };
    for (const auto& c : cases)
    {
        WriteList({"a.example", "b.example", "c.example"});
        // Must follow WriteList, since the stamp is taken from the file just written.
        WriteCache(ListTime() + c.timeShift, c.cached);
        CTimeServerList list(m_folder);
        ASSERT_TRUE(list.Load()) << c.what;
        EXPECT_EQ(Hosts(list.Entries()),
                  (std::vector<std::string>{"a.example", "b.example", "c.example"}))
            << c.what;
        for (const Entry& e : list.Entries())
            EXPECT_EQ(e.failures, 0) << c.what;
        // the rebuilt cache was written with the list's time
        std::string bytes;
        int64_t cachedTime = 0;
        std::vector<Entry> cached;
        ASSERT_TRUE(platform::ReadWholeFile(File(CTimeServerList::kCacheFile), bytes));
        ASSERT_TRUE(CTimeServerList::Decode(bytes, cachedTime, cached));
        EXPECT_EQ(cachedTime, ListTime()) << c.what;
        EXPECT_EQ(cached.size(), 3u) << c.what;
    }
}

TEST_F(TimeServerListTest, NoListFileNoServers)
{
    CTimeServerList missing(m_folder);
    EXPECT_FALSE(missing.Load());
    WriteCache(0, {{"a.example", 0}, {"b.example", 0}});
    EXPECT_FALSE(missing.Load()); // a cache alone is not enough
    // After a failed Load there are no entries and Save writes an empty file, which replaces the
    // two servers cached above.
    ASSERT_TRUE(missing.Save());
    // Starts filled, so that an empty string afterwards comes from the read.
    std::string bytes = "x";
    ASSERT_TRUE(platform::ReadWholeFile(File(CTimeServerList::kCacheFile), bytes));
    EXPECT_TRUE(bytes.empty());
}

// Reads the list from the data directory set at build time and not from the test folder, so a
// broken edit of the real list shows up here.
TEST(TimeServerListParseTest, ShippedListNamesServers)
{
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(
        std::string(DALVANO_DATA_DIR) + "/" + CTimeServerList::kListFile, text));
    const auto entries = CTimeServerList::ParseList(text);
    EXPECT_GE(entries.size(), 2u); // the two preferred servers at least
}
