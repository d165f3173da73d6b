// The kept state of a running connection: read back as it was written, and
// a file that is damaged, cut or foreign counts as nothing kept.
#include "connection/KeptConnection.h"

#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds a state whose values sit at the edges of what the file must carry: a line number above
// the signed 32-bit range, a day count in milliseconds beyond three days, dates with many
// decimals, and one record with a measured time beside one without.
CKeptConnection Sample()
{
    CKeptConnection kept;
    kept.phase = CKeptConnection::Phase::Billed;
    kept.line = 4000000001u;
    kept.providerId = "id-7";
    kept.baseMinutes = 59;
    kept.segments = 2;
    kept.segmentEndMs = 86400000ull * 3 + 1;
    kept.segmentEnd = 46023.375000011574;
    kept.countTo = 70;
    CCostSegment record;
    record.providerId = "id-7";
    // Fields of a record stand between tabs and a record ends with a newline, so these characters
    // in a name have to be escaped. The damage test relies on this tab being written as "%09".
    record.providerName = "Morgen\tfrei 100% \n;x\xE4";
    record.phoneNumber = "0193 01007";
    record.start = 46023.368750000001;
    record.end = 46023.375;
    record.takt = 60;
    record.price = 1.99f;
    record.dialInFee = 9.9f;
    record.units = 9;
    record.stoodMs = 540000; // the line's own time, which the record's duration is written from
    kept.records.push_back(record);
    record.continued = true;
    record.dialInFee = 0.0f;
    record.providerName.clear();
    // A negative time means none was measured; the cost log then takes the duration from end minus
    // start. So -1 must survive the round trip, while -2 is refused below.
    record.stoodMs = -1;
    kept.records.push_back(record);
    return kept;
}

// Doubles are compared with ==, so a date that loses even its last bit on the way through the file
// fails the test.
bool Same(const CKeptConnection& a, const CKeptConnection& b)
{
    return a.phase == b.phase && a.line == b.line && a.providerId == b.providerId &&
           a.baseMinutes == b.baseMinutes && a.segments == b.segments &&
           a.segmentEndMs == b.segmentEndMs && a.segmentEnd == b.segmentEnd &&
           a.countTo == b.countTo && a.records == b.records;
}
} // namespace

TEST(KeptConnectionTest, WhatIsKeptIsReadBackExactlyAndClearedForGood)
{
    platform::test::TempRoot root;
    const std::string folder = root.Path();
    CKeptConnection read;
    EXPECT_FALSE(read.Load(folder)) << "nothing kept yet";
    const CKeptConnection kept = Sample();
    ASSERT_TRUE(kept.Save(folder));
    ASSERT_TRUE(read.Load(folder));
    EXPECT_TRUE(Same(read, kept));
    // so the record the log holds is the one the state holds, to the byte
    EXPECT_TRUE(read.records[0] == kept.records[0]);

    EXPECT_TRUE(CKeptConnection::Clear(folder));
    EXPECT_FALSE(read.Load(folder));
    EXPECT_TRUE(CKeptConnection::Clear(folder)) << "clearing nothing is no fault";
}

TEST(KeptConnectionTest, ADamagedCutOrForeignFileIsNothingKept)
{
    const std::string whole = Sample().Serialize();
    // Each case gets its own copy of the whole text with the first match replaced, so it holds one
    // fault. If the pattern is missing, the test fails here instead of passing on an undamaged
    // text.
    const auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string text = whole;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Numbers are probed just outside their range: 4294967296 is 2^32, one more than 32 unsigned
    // bits hold. Unknown, missing and half-written fields count as damage too, and so do an empty
    // file and one of 2 MiB.
    const std::string cases[] = {
        whole.substr(0, whole.size() - 4),           // cut before its end mark
        whole.substr(0, whole.find("record=") + 20), // cut inside a record
        replaced("Dalvano-Verbindung 1", "Dalvano-Verbindung 2"),
        replaced("line=4000000001", "line=0"),
        replaced("line=4000000001", "line=4294967296"),
        replaced("base=59", "base=5x9"),
        replaced("segments=2", "segments=-2"),
        replaced("phase=billed", "phase=done"),
        replaced("count_to=70", "count_to=70\nother=1"),
        replaced("\t9\t540000\n", "\t-9\t540000\n"),
        replaced("\t9\t540000\n", "\t9\t-2\n"),
        replaced("\t9\t540000\n", "\t9\n"),
        replaced("%09", "%0"),
        replaced("provider=id-7\n", ""),
        std::string(),
        std::string(2u << 20, 'x'),
    };
    platform::test::TempRoot root;
    for (const std::string& text : cases)
    {
        // The trace is cut to 200 characters because the last case is 2 MiB long.
        SCOPED_TRACE(text.substr(0, 200));
        ASSERT_TRUE(platform::AtomicReplace(CKeptConnection::PathIn(root.Path()), text));
        // A fresh object for each case keeps one load from leaning on what an earlier one left
        // behind.
        CKeptConnection read;
        EXPECT_FALSE(read.Load(root.Path()));
    }
}
