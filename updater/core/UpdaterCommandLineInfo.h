#pragma once
#include <string>

// The updater's options. A token that begins with "-" or "/" is a flag; its
// leading characters decide, without regard to case, in a fixed order, so
// "-print" means "p" and "-remove" means "r". Other tokens have no effect.
class CUpdaterCommandLineInfo
{
  public:
    // One token; flag tokens arrive without their "-" or "/".
    void ParseParam(const std::string& param, bool flag, bool last);
    // Every argument after the program name.
    void ParseCommandLine(int argc, const char* const* argv);

    std::string m_strUrl;   // "url:"
    std::string m_strComp;  // "comp:"
    std::string m_strLog;   // "log:"
    int m_bExpert = 0;      // "e"
    int m_bNoUninstall = 1; // "r" clears it
    int m_bVersion = 0;     // "version"
    int m_bSilent = 0;      // "q"
    int m_bAgent = 0;       // "p"
};
