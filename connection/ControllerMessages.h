#pragma once
#include "platform/loop/Prompter.h"

#include <cstdint>
#include <string>

namespace platform
{
class Window;
}

// The message helper as the controller uses it: its message boxes (caption
// "Dalvano 3.0", owned by the main dialog) and messages to the main dialog.
// The main dialog's message helper implements it.
class CControllerMessages
{
  public:
    virtual ~CControllerMessages() = default;
    virtual platform::PromptAnswer ShowMessage(const std::string& text,
                                               platform::PromptButtons buttons,
                                               platform::PromptIcon icon) = 0;
    // Sends to the main dialog; 0 when none is bound.
    virtual int64_t SendToParent(uint32_t msg, uint64_t wParam, int64_t lParam) = 0;
    virtual platform::Window* GetParent() = 0;
};
