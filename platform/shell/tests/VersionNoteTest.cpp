/*
 * Reads version notes back from a probe program and a probe library, then makes sure that a
 * missing file and a file without an ELF header yield none.
 */
#include "platform/shell/VersionNote.h"
#include "platform/base/Files.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(VersionNote, ReadsTheNoteOfAProgramAndALibrary)
{
    std::map<std::string, std::string> strings;
    std::string text;
    ASSERT_TRUE(ReadVersionStrings(VERSION_PROBE_EXE, strings));
    ASSERT_TRUE(LookupVersionText(strings, "FileDescription", text));
    // The literal is split because a hex escape takes all hex digits that follow, and the f would
    // become part of \xFC.
    EXPECT_EQ(text, "Pr\xFC"
                    "fprogramm f\xFC"
                    "r Versionen");
    ASSERT_TRUE(LookupVersionText(strings, "ProductVersion", text));
    EXPECT_EQ(text, "3, 0, 0, 7");
    EXPECT_FALSE(LookupVersionText(strings, "CompanyName", text));

    ASSERT_TRUE(ReadVersionStrings(VERSION_PROBE_LIB, strings));
    ASSERT_TRUE(LookupVersionText(strings, "FileVersion", text));
    EXPECT_EQ(text, "3,0,0,0");
}

TEST(VersionNote, NoteBytesOutsideANoteSectionDoNotCount)
{
    // the note's bytes copied into a file that is no ELF file
    std::string probe;
    ASSERT_TRUE(ReadWholeFile(VERSION_PROBE_EXE, probe));
    const std::string path = JoinPath(RootDir(), "copy.bin");
    // Cuts off the first 64 bytes, the length of a 64-bit ELF header, and keeps the rest, so the
    // note's bytes are still present but no header leads to them.
    ASSERT_TRUE(AtomicReplace(path, "not an ELF file" + probe.substr(64)));
    std::map<std::string, std::string> strings;
    EXPECT_FALSE(ReadVersionStrings(path, strings));
    EXPECT_FALSE(ReadVersionStrings(JoinPath(RootDir(), "missing"), strings));
}
