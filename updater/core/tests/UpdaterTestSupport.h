#pragma once
#include "updater/core/UpdaterApp.h"

#include <string>

namespace updater_test
{
// Whether a line of the run log holds `part`.
inline bool Logged(const CUpdaterApp& app, const std::string& part)
{
    for (const std::string& line : app.GetLogLines())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace updater_test
