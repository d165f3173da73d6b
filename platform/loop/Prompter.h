#pragma once
#include "platform/loop/LoopExport.h"
#include <cstdint>
#include <string>

namespace platform
{
class Window;

// Message boxes as the core asks them: a text, a caption, a set of buttons,
// an icon, an owner window or none, and whether the box keeps every other
// window waiting until it is answered (system-modal).
enum class PromptButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel
};

enum class PromptIcon
{
    None,
    Information,
    Question,
    Warning,
    Stop
};

// The button pressed, numbered as the dialogs' result codes are; None when no
// box could be shown.
enum class PromptAnswer
{
    None = 0,
    Ok = 1,
    Cancel = 2,
    Retry = 4,
    Yes = 6,
    No = 7
};

struct PromptRequest
{
    std::string text; // Windows-1252, as every text inside the program
    std::string caption;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    Window* owner = nullptr;
    bool systemModal = false;
};

// Whether the answer is a button of the set.
PLATFORM_LOOP_API bool IsAnswerOf(PromptButtons buttons, PromptAnswer answer);

// What shows the boxes: the window layer installs the real one, tests a
// scripted one. It is called on the user-interface thread only.
class PLATFORM_LOOP_API Prompter
{
  public:
    virtual ~Prompter();
    virtual PromptAnswer Ask(const PromptRequest& request) = 0;
};

// Installs the process's prompter (nullptr removes it); the caller keeps it
// alive while it is installed. While one is installed, ShowUserMessage of
// platform/base shows its texts through it as boxes with one OK button.
PLATFORM_LOOP_API void SetPrompter(Prompter* prompter);
PLATFORM_LOOP_API Prompter* GetPrompter();

// Asks the user, from any thread: on the loop's thread (or without a loop)
// the prompter is called at once; from another thread the question goes to
// the loop's thread (platform::GetLoop) and the caller waits for the answer.
// Without a prompter, or when the loop ends before it answers, the text goes
// to standard error, so it is not lost, and the answer is None.
PLATFORM_LOOP_API PromptAnswer AskUser(const PromptRequest& request);
PLATFORM_LOOP_API PromptAnswer AskUser(const std::string& text, const std::string& caption,
                                       PromptButtons buttons, PromptIcon icon,
                                       Window* owner = nullptr, bool systemModal = false);
} // namespace platform
