#pragma once
#include "platform/base/BaseExport.h"

#include <functional>
#include <string>

namespace platform
{
enum class MessageIcon
{
    Information,
    Warning,
    Error
};

// A message box with no owner, as the engine shows one. The window layer
// installs a handler that opens the box; without one the text goes to
// standard error, so nothing the user should see is lost.
using UserMessageHandler =
    std::function<void(const std::string& text, const std::string& caption, MessageIcon icon)>;

PLATFORM_BASE_API void ShowUserMessage(const std::string& text, const std::string& caption,
                                       MessageIcon icon);
// Installs a handler (an empty one restores the default); returns the previous one.
PLATFORM_BASE_API UserMessageHandler SetUserMessageHandler(UserMessageHandler handler);
} // namespace platform
