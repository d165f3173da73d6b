/*
 * Checks the built help pages against the topic numbers in kTopics. One test asks HelpPagePath for
 * each topic and looks for the required markup in the page it names; the other follows the links,
 * first from the contents page to the topics, then from each HTML page to files in the folder.
 * Page() and Links() feed both with text and link targets. A new topic needs an entry in kTopics,
 * a page named after its number and a link in index.html.
 */
#include "platform/shell/Browser.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace platform;

namespace
{
const std::string kHelp = DALVANO_BINARY_DIR "/data/help";

// The help topics the windows open, by the window they belong to.
const int kTopics[] = {
    1000,                               // main window
    2000, 2100, 2200, 2300,             // options: Standard, Erweitert, Anbieter-Test, Kosten
    3000,                               // new dial-up entry
    3100,                               // speed-test results
    3200,                               // advanced dial-up settings
    3300,                               // custom bill
    3400,                               // provider selection
    3500,                               // free minutes
    3600,                               // take-over of dial-up entries
    3700,                               // assign dial-up entry
    3800,                               // mailbox poll
    3900,                               // cost protocols
    4500, 4600, 4800, 4700, 4900, 5000, // dialer protection: none selected, pages 1 to 5
};

std::string Page(const std::string& name)
{
    std::string text;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value; the failure is recorded and the caller goes on.
    EXPECT_TRUE(ReadWholeFile(JoinPath(kHelp, name), text)) << name;
    return text;
}

std::set<std::string> Links(const std::string& html)
{
    std::set<std::string> links;
    static const std::regex href(R"re(href="([^"]*)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href);
         it != std::sregex_iterator(); ++it)
        links.insert((*it)[1]);
    return links;
}
} // namespace

TEST(HelpPages, EveryTopicHasAPageOfItsOwn)
{
    for (int topic : kTopics)
    {
        const std::string name = std::to_string(topic) + ".html";
        // A topic without its own page would get index.html here, so the comparison fails for it.
        EXPECT_EQ(HelpPagePath(kHelp, topic), JoinPath(kHelp, name)) << topic;
        const std::string page = Page(name);
        EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos) << topic;
        EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << topic;
        EXPECT_NE(page.find("<h1>"), std::string::npos) << topic;
        EXPECT_NE(page.find("<dl>"), std::string::npos) << topic << " says what the controls do";
        // The round trip has to give back the same bytes, so a page may use only characters that
        // Windows-1252 can hold.
        EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(page)), page) << topic << " is clean UTF-8";
    }
    EXPECT_EQ(HelpPagePath(kHelp, 1234), JoinPath(kHelp, "index.html"));
}

TEST(HelpPages, ContentsNamesEveryTopicAndNoLinkIsBroken)
{
    const std::set<std::string> contents = Links(Page("index.html"));
    for (int topic : kTopics)
        EXPECT_TRUE(contents.count(std::to_string(topic) + ".html")) << topic;
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(kHelp, entries));
    for (const FolderEntry& entry : entries)
    {
        // The length is tested first because size() - 5 wraps around for a shorter name, and
        // substr would then throw.
        if (entry.name.size() < 5 || entry.name.substr(entry.name.size() - 5) != ".html")
            continue;
        // A link is looked up as a plain file name in the help folder, so one with a fragment,
        // such as "1000.html#top", would count as broken.
        for (const std::string& link : Links(Page(entry.name)))
            EXPECT_TRUE(FileExists(JoinPath(kHelp, link))) << entry.name << " links " << link;
    }
}
