/*
 * Sends the toolkit's failed assertions to a replaceable sink. LogToolkitAssertions stores the
 * sink before it installs the handler, so the first assertion caught already finds it. The handler
 * joins place, condition and message into one line and passes that on.
 */
#include "platform/wx/ToolkitAssertions.h"

#include "platform/base/Log.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <mutex>
#include <utility>

namespace platform
{
namespace
{
std::mutex g_lock;
AssertionLog g_log;

std::string AssertionLine(const std::string& file, int line, const std::string& function,
                          const std::string& condition, const std::string& message)
{
    std::string text = "Toolkit assertion failed in " + function + " (" + file + ":" +
                       std::to_string(line) + "): " + condition;
    if (!message.empty())
        text += ": " + message;
    return text;
}

void WriteAssertion(const wxString& file, int line, const wxString& function,
                    const wxString& condition, const wxString& message)
{
    // Copied under the lock but called outside it: a sink that sets another sink, or fails an
    // assertion itself, would otherwise lock the same mutex twice.
    AssertionLog log;
    {
        std::lock_guard lock(g_lock);
        log = g_log;
    }
    const std::string text = AssertionLine(file.utf8_string(), line, function.utf8_string(),
                                           condition.utf8_string(), message.utf8_string());
    if (log)
        log(text);
    else
        LogLine(text);
}
} // namespace

void LogToolkitAssertions(AssertionLog log)
{
    {
        std::lock_guard lock(g_lock);
        g_log = std::move(log);
    }
    wxSetAssertHandler(&WriteAssertion);
}
} // namespace platform
