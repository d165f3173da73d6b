#include "platform/shell/VersionNote.h"

#include <gtest/gtest.h>

// The updater reads the installed library's version to decide on an update.
TEST(RavikVersion, TheLibraryCarriesItsVersionNote)
{
    std::map<std::string, std::string> strings;
    ASSERT_TRUE(platform::ReadVersionStrings(RAVIK_LIBRARY, strings));
    std::string text;
    ASSERT_TRUE(platform::LookupVersionText(strings, "FileVersion", text));
    EXPECT_EQ(text, "3,0,0,0");
    ASSERT_TRUE(platform::LookupVersionText(strings, "FileDescription", text));
    EXPECT_EQ(text, "Ravik Einwahlbibliothek");
}
