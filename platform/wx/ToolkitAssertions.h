#pragma once
#include <functional>
#include <string>

namespace platform
{
// A failed assertion of the toolkit is written to a log, never shown to the
// user in a box of its own: by default to the program's log (LogLine), or
// to the sink given. The program goes on as after the box's "Continue".
using AssertionLog = std::function<void(const std::string& line)>;
void LogToolkitAssertions(AssertionLog log = {});
} // namespace platform
