/*
 * Turns the program's arguments into option fields. ParseCommandLine strips the leading "-" or "/"
 * from each argument and hands it to ParseParam, which changes one field for the first prefix that
 * matches; when a text option is repeated, the last one wins.
 */
#include "updater/core/UpdaterCommandLineInfo.h"

#include "platform/base/Text.h"

namespace
{
bool StartsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           platform::EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}
} // namespace

void CUpdaterCommandLineInfo::ParseParam(const std::string& param, bool flag, bool /*last*/)
{
    if (!flag)
        return;
    // A longer option must be tested before a shorter one that begins it: "path:" added at the end
    // would already be taken by "p".
    if (StartsWithNoCase(param, "p"))
        m_bAgent = 1;
    else if (StartsWithNoCase(param, "url:"))
        m_strUrl = param.substr(4);
    else if (StartsWithNoCase(param, "log:"))
        m_strLog = param.substr(4);
    else if (StartsWithNoCase(param, "e"))
        m_bExpert = 1;
    else if (StartsWithNoCase(param, "q"))
        m_bSilent = 1;
    else if (StartsWithNoCase(param, "version"))
        m_bVersion = 1;
    else if (StartsWithNoCase(param, "r"))
        m_bNoUninstall = 0;
    else if (StartsWithNoCase(param, "comp:"))
        m_strComp = param.substr(5);
}

void CUpdaterCommandLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        // A null argument becomes an empty token, which is no flag and so changes nothing.
        const std::string token = argv[i] ? argv[i] : "";
        const bool flag = !token.empty() && (token[0] == '-' || token[0] == '/');
        ParseParam(flag ? token.substr(1) : token, flag, i + 1 == argc);
    }
}
