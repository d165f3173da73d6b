// What both programs set up once their toolkit runs: the toolkit's
// assertions go to a log, never into a box, and the windows speak German
// whatever the environment says.
#include "platform/base/Log.h"
#include "platform/wx/GermanLocale.h"
#include "platform/wx/ToolkitAssertions.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/debug.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

namespace
{
using ProgramSetupTest = platform::test::WindowTest;

// The assertion handler of the test's main comes back at the end.
class AssertionHandlerSaved
{
  public:
    AssertionHandlerSaved() : m_saved(wxSetAssertHandler(nullptr)) {}
    ~AssertionHandlerSaved() { wxSetAssertHandler(m_saved); }

  private:
    wxAssertHandler_t m_saved;
};

bool Has(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST_F(ProgramSetupTest, AFailedToolkitAssertionIsLoggedAndNoBoxOpens)
{
    AssertionHandlerSaved saved;
    std::vector<std::string> programLog;
    const platform::LogSink previous =
        platform::SetLogSink([&](const std::string& line) { programLog.push_back(line); });
    const size_t windows = wxTopLevelWindows.size();

    // by default into the program's log
    platform::LogToolkitAssertions();
    wxFAIL_MSG("erste Probe");
    EXPECT_TRUE(Has(programLog, "Toolkit assertion failed")) << programLog.size();
    EXPECT_TRUE(Has(programLog, "erste Probe"));

    // or into the log the program names (the updater's run log)
    std::vector<std::string> ownLog;
    platform::LogToolkitAssertions([&](const std::string& line) { ownLog.push_back(line); });
    wxASSERT_MSG(1 + 1 == 3, "zweite Probe");
    EXPECT_TRUE(Has(ownLog, "zweite Probe"));
    EXPECT_TRUE(Has(ownLog, "1 + 1 == 3")) << "the condition that failed";
    EXPECT_FALSE(Has(programLog, "zweite Probe"));

    // nothing came up in front of the user
    Loop().Wait(200);
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
    platform::LogToolkitAssertions();
    platform::SetLogSink(previous);
}

TEST_F(ProgramSetupTest, UnderTheGermanLocaleNumberTextsStayAsTheFilesKeepThem)
{
    const platform::GermanLocale german;
    ASSERT_TRUE(german.IsGerman()) << "scripts/setup installs de_DE.UTF-8";
    EXPECT_STREQ(nl_langinfo(D_FMT), "%d.%m.%Y") << "dates day.month.year";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(std::strtod("2.75", nullptr), 2.75);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
