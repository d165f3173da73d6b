/*
 * Carries a question to the installed prompter on the proper thread and brings the answer back.
 * AskUser calls AskHere directly on the loop's thread or when there is no loop; otherwise it sends
 * the request's address to the Crossing window, whose handler calls AskHere over there. While a
 * prompter is installed, SetPrompter also routes the user messages of platform/base through
 * AskUser. The prompter is held as a plain pointer and is not owned here.
 */
#include "platform/loop/Prompter.h"

#include "platform/base/UserMessage.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform
{
// out of line, so the type information lives in this library alone
Prompter::~Prompter() = default;

namespace
{
std::atomic<Prompter*> g_prompter{nullptr};
// Keeps the prompter, the routing flag and the saved handler changing together when several
// threads call SetPrompter.
std::mutex g_installLock;
bool g_routesUserMessages = false;
UserMessageHandler g_previousHandler;

PromptAnswer AskHere(const PromptRequest& request)
{
    // Loaded once, so the null check and the call use the same pointer even if SetPrompter runs in
    // between.
    if (Prompter* prompter = g_prompter.load())
        return prompter->Ask(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return PromptAnswer::None;
}

// Receives the questions of other threads on the loop's thread. It answers
// the button's number + 1, so that 0 means the question never got there.
class Crossing : public Window
{
  public:
    static constexpr uint32_t kMsgAsk = kMsgUser;

    int64_t OnMessage(uint32_t msg, uint64_t, int64_t lParam) override
    {
        if (msg != kMsgAsk)
            return 0;
        return static_cast<int64_t>(AskHere(*reinterpret_cast<const PromptRequest*>(lParam))) + 1;
    }
};

Crossing& TheCrossing()
{
    static Crossing* crossing = new Crossing; // asked from threads that may outlive main()
    return *crossing;
}

PromptIcon IconOf(MessageIcon icon)
{
    switch (icon)
    {
    case MessageIcon::Information:
        return PromptIcon::Information;
    case MessageIcon::Warning:
        return PromptIcon::Warning;
    case MessageIcon::Error:
        return PromptIcon::Stop;
    }
    return PromptIcon::None;
}
} // namespace

bool IsAnswerOf(PromptButtons buttons, PromptAnswer answer)
{
    switch (buttons)
    {
    case PromptButtons::Ok:
        return answer == PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return answer == PromptAnswer::Ok || answer == PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return answer == PromptAnswer::Yes || answer == PromptAnswer::No;
    case PromptButtons::YesNoCancel:
        return answer == PromptAnswer::Yes || answer == PromptAnswer::No ||
               answer == PromptAnswer::Cancel;
    case PromptButtons::RetryCancel:
        return answer == PromptAnswer::Retry || answer == PromptAnswer::Cancel;
    }
    // None belongs to no set, so it is refused whatever the buttons are.
    return false;
}

void SetPrompter(Prompter* prompter)
{
    std::lock_guard lock(g_installLock);
    g_prompter.store(prompter);
    // The flag lets the handler be swapped only on the change from no prompter to one. Replacing
    // prompter A by B just changes the pointer, and g_previousHandler still holds the handler from
    // before A. The lambda needs no update, because AskHere loads the current prompter at each
    // question.
    if (prompter && !g_routesUserMessages)
    {
        g_previousHandler = SetUserMessageHandler(
            [](const std::string& text, const std::string& caption, MessageIcon icon)
            { AskUser(text, caption, PromptButtons::Ok, IconOf(icon)); });
        g_routesUserMessages = true;
    }
    else if (!prompter && g_routesUserMessages)
    {
        SetUserMessageHandler(std::move(g_previousHandler));
        g_previousHandler = {};
        g_routesUserMessages = false;
    }
}

Prompter* GetPrompter()
{
    return g_prompter.load();
}

PromptAnswer AskUser(const PromptRequest& request)
{
    MessageLoop* loop = GetLoop();
    if (!loop || loop->IsLoopThread())
        return AskHere(request);
    // The address of the caller's request can cross threads because this thread stays blocked in
    // Send while the handler reads it.
    const int64_t answer =
        loop->Send(&TheCrossing(), Crossing::kMsgAsk, 0, reinterpret_cast<int64_t>(&request));
    // Yes (6) crosses as 7 and becomes 6 again. None crosses as 1, so a text that AskHere already
    // printed for lack of a prompter is not printed a second time below.
    if (answer > 0)
        return static_cast<PromptAnswer>(answer - 1);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return PromptAnswer::None;
}

PromptAnswer AskUser(const std::string& text, const std::string& caption, PromptButtons buttons,
                     PromptIcon icon, Window* owner, bool systemModal)
{
    PromptRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = buttons;
    request.icon = icon;
    request.owner = owner;
    request.systemModal = systemModal;
    return AskUser(request);
}
} // namespace platform
