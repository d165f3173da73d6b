/*
 * Compares the writer's output with literal bytes and then reads it back, so that a change made
 * alike in writer and reader is still noticed. Damaged and cut input is given to the reader alone.
 */
#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"

#include <gtest/gtest.h>

using platform::ArchiveReader;
using platform::ArchiveWriter;

// The lengths sit on both sides of each switch: 254 is the last with one byte, 255 the first with
// two more, 0xFFFD the last of those, 0xFFFE the first with four.
TEST(Archive, StringAndCountLengthForms)
{
    struct Case
    {
        size_t length;
        // Prefixes with a zero byte are given their length, since a bare literal would end at the
        // first zero.
        std::string prefix;
    } cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case& c : cases)
    {
        ArchiveWriter w;
        w.WriteString(std::string(c.length, 'a'));
        EXPECT_EQ(w.Data().substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(w.Data().size(), c.prefix.size() + c.length);
        ArchiveReader r(w.Data());
        EXPECT_EQ(r.ReadString().size(), c.length);
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.Remaining(), 0u);
    }

    ArchiveWriter w;
    w.WriteCount(0xFFFE);
    w.WriteCount(0xFFFF);
    EXPECT_EQ(w.Data(), std::string("\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00", 8));
    ArchiveReader r(w.Data());
    EXPECT_EQ(r.ReadCount(), 0xFFFEu);
    EXPECT_EQ(r.ReadCount(), 0xFFFFu);
}

TEST(Archive, ClassTagsAreNumberedWithTheObjects)
{
    ArchiveWriter w;
    w.WriteObjectTag("CA", 1);
    w.WriteObjectTag("CA", 1);
    w.WriteObjectTag("CB", 3);
    w.WriteObjectTag("CB", 3);
    w.WriteObjectTag("CA", 1);
    // CA is 1, its first object 2, the second object 3, CB 4
    EXPECT_EQ(w.Data(), std::string("\xFF\xFF\x01\x00\x02\x00"
                                    "CA"
                                    "\x01\x80"
                                    "\xFF\xFF\x03\x00\x02\x00"
                                    "CB"
                                    "\x04\x80\x01\x80",
                                    22));
    ArchiveReader r(w.Data());
    std::string name;
    uint16_t schema = 0;
    for (const char* expected : {"CA", "CA", "CB", "CB", "CA"})
    {
        ASSERT_EQ(r.ReadObjectTag(name, schema), ArchiveReader::TagKind::Object);
        EXPECT_EQ(name, expected);
    }
    // The last tag is CA again, so its schema 1 comes from the class table and replaces CB's 3.
    EXPECT_EQ(schema, 1);

    // In turn: a tag without the class bit, class number 5 that was never given out, a name said
    // to have 9 bytes with only 2 there, and half a tag.
    for (const std::string& bad : {std::string("\x02\x00", 2), std::string("\x05\x80", 2),
                                   std::string("\xFF\xFF\x01\x00\x09\x00"
                                               "CA",
                                               8),
                                   std::string("\xFF", 1)})
    {
        ArchiveReader rb(bad);
        EXPECT_EQ(rb.ReadObjectTag(name, schema), ArchiveReader::TagKind::Bad);
    }
    // Held in a variable because the reader keeps only a view of it.
    const std::string nullTag("\x00\x00", 2);
    ArchiveReader null(nullTag);
    EXPECT_EQ(null.ReadObjectTag(name, schema), ArchiveReader::TagKind::Null);
}

TEST(Archive, CutDataFailsAndStaysFailed)
{
    ArchiveWriter w;
    w.WriteI32(-2);
    w.WriteDouble(38000.25);
    // The two values take 4 + 8 bytes, so at 10 the double lacks its last two and must come back
    // as 0.0, not as a partial value.
    const std::string cut = w.Data().substr(0, 10);
    ArchiveReader r(cut);
    EXPECT_EQ(r.ReadI32(), -2);
    EXPECT_EQ(r.ReadDouble(), 0.0);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.ReadU8(), 0);
    ArchiveReader whole(w.Data());
    whole.ReadI32();
    EXPECT_EQ(whole.ReadDouble(), 38000.25);
}
