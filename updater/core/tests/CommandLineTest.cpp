/*
 * Checks how the updater's command line is turned into fields. Parse runs one argument list
 * through a new CUpdaterCommandLineInfo and copies the outcome into Options, which the tests
 * compare field by field. A table covers the accepted spellings and those without effect; a second
 * test covers arguments that more than one rule could claim.
 */
#include "updater/core/UpdaterCommandLineInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Options
{
    // The initial values are those expected when no option is given. noUninstall starts at 1
    // because the remove option clears it instead of setting a flag.
    std::string url, comp, log;
    int expert = 0, noUninstall = 1, version = 0, silent = 0, agent = 0;
};

struct Case
{
    std::vector<const char*> args;
    Options expected;
};

Options Parse(const std::vector<const char*>& args)
{
    // The first entry is the program's own name, as in main, and is not an option.
    std::vector<const char*> argv = {"TolviUpd"};
    argv.insert(argv.end(), args.begin(), args.end());
    CUpdaterCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Filled by position: the order must follow the members of Options. Two swapped int fields
    // would still compile.
    return {info.m_strUrl,       info.m_strComp,  info.m_strLog,  info.m_bExpert,
            info.m_bNoUninstall, info.m_bVersion, info.m_bSilent, info.m_bAgent};
}
} // namespace

TEST(CommandLine, OptionsMatchByLeadingCharactersInOrder)
{
    Options agent;
    agent.agent = 1;
    Options uninstall;
    uninstall.noUninstall = 0;
    Options url;
    // The double slash at the end must survive, as the address is taken over unchanged.
    url.url = "https://upd.example/update//";
    Options upperUrl;
    // Option names match in either case, but the capital U in the value has to stay.
    upperUrl.url = "https://x/Update";
    Options log;
    // Only the colon after the option name separates; the one in the path belongs to the value.
    log.log = "/tmp/a:b.log";
    Options expert;
    expert.expert = 1;
    Options silent;
    silent.silent = 1;
    Options version;
    version.version = 1;
    Options versionAndRemove;
    versionAndRemove.version = 1;
    versionAndRemove.noUninstall = 0;
    Options comp;
    comp.comp = "Dalvano";
    Options nothing;
    Options combined;
    combined.url = "https://h/u";
    combined.silent = 1;
    combined.log = "l.txt";

    const std::vector<Case> cases = {
        {{"-p"}, agent},
        {{"/P"}, agent},
        {{"-print"}, agent},
        {{"-r"}, uninstall},
        {{"/remove"}, uninstall},
        {{"-url:https://upd.example/update//"}, url},
        {{"/URL:https://x/Update"}, upperUrl},
        {{"-log:/tmp/a:b.log"}, log},
        {{"-e"}, expert},
        {{"-expert"}, expert},
        {{"-q"}, silent},
        {{"-Version"}, version},
        {{"-version", "-r"}, versionAndRemove},
        // "v" alone is not "version"
        {{"-v"}, nothing},
        {{"-comp:Dalvano"}, comp},
        // "c" without the whole "comp:" does nothing; nor do plain words
        {{"-comp"}, nothing},
        {{"p"}, nothing},
        {{"url:https://x"}, nothing},
        {{"-"}, nothing},
        // options combine freely
        {{"-url:https://h/u", "/q", "-log:l.txt"}, combined},
    };
    for (const Case& c : cases)
    {
        const Options got = Parse(c.args);
        // Names the failing case by its first argument only, so cases that start alike look alike
        // in the output.
        const std::string what = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(got.url, c.expected.url) << what;
        EXPECT_EQ(got.comp, c.expected.comp) << what;
        EXPECT_EQ(got.log, c.expected.log) << what;
        EXPECT_EQ(got.expert, c.expected.expert) << what;
        EXPECT_EQ(got.noUninstall, c.expected.noUninstall) << what;
        EXPECT_EQ(got.version, c.expected.version) << what;
        EXPECT_EQ(got.silent, c.expected.silent) << what;
        EXPECT_EQ(got.agent, c.expected.agent) << what;
    }
}

TEST(CommandLine, FirstMatchingRuleTakesTheWholeToken)
{
    // "purl:" is agent mode, not an address; "rcomp:x" uninstalls, no component
    const Options a = Parse({"-purl:https://x"});
    EXPECT_EQ(a.agent, 1);
    EXPECT_EQ(a.url, "");
    const Options b = Parse({"-rcomp:x"});
    EXPECT_EQ(b.noUninstall, 0);
    EXPECT_EQ(b.comp, "");
    // "eq" is expert only
    const Options c = Parse({"-eq"});
    // The e rule takes the token first, so the q behind it is not read as the silent option.
    EXPECT_EQ(c.expert, 1);
    EXPECT_EQ(c.silent, 0);
}
