/*
 * Translates Windows-style message box flags into prompt requests and forwards messages to a bound
 * parent window. LoadText or SetText must supply the text before the flag version of ShowMessage
 * is called, while the other version takes its text directly and leaves the stored one alone. Both
 * use the parent as the owner of the box.
 */
#include "ui/core/MessageHelper.h"

#include "platform/base/StringTable.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"

namespace
{
constexpr unsigned kCaptionText = 5104; // "Dalvano 3.0"

// The low four bits hold one value, not separate flags; kMbOk and unlisted values give the plain
// OK box.
platform::PromptButtons ButtonsOf(unsigned style)
{
    switch (style & 0xF)
    {
    case kMbOkCancel:
        return platform::PromptButtons::OkCancel;
    case kMbYesNoCancel:
        return platform::PromptButtons::YesNoCancel;
    case kMbYesNo:
        return platform::PromptButtons::YesNo;
    case kMbRetryCancel:
        return platform::PromptButtons::RetryCancel;
    }
    return platform::PromptButtons::Ok;
}

platform::PromptIcon IconOf(unsigned style)
{
    switch (style & 0xF0)
    {
    case kMbIconStop:
        return platform::PromptIcon::Stop;
    case kMbIconQuestion:
        return platform::PromptIcon::Question;
    case kMbIconExclamation:
        return platform::PromptIcon::Warning;
    case kMbIconInformation:
        return platform::PromptIcon::Information;
    }
    return platform::PromptIcon::None;
}
} // namespace

CMessageHelper::~CMessageHelper() = default;

void CMessageHelper::LoadText(unsigned id)
{
    m_strText = platform::ProgramString(id);
}

// The two words are merged by OR, so only one of them should carry a button value: 0x4 with 0x20
// gives 0x24, Yes/No with a question icon, but 0x1 with 0x4 would give 0x5, Retry/Cancel.
int CMessageHelper::ShowMessage(unsigned flags1, unsigned flags2)
{
    const unsigned style = flags1 | flags2;
    platform::PromptRequest request;
    request.text = m_strText;
    request.caption = platform::ProgramString(kCaptionText);
    request.buttons = ButtonsOf(style);
    request.icon = IconOf(style);
    request.owner = m_pParent;
    request.systemModal = (style & kMbSystemModal) != 0;
    // The cast relies on PromptAnswer having the numeric values that callers compare with.
    return static_cast<int>(platform::AskUser(request));
}

platform::PromptAnswer CMessageHelper::ShowMessage(const std::string& text,
                                                   platform::PromptButtons buttons,
                                                   platform::PromptIcon icon)
{
    return platform::AskUser(text, platform::ProgramString(kCaptionText), buttons, icon, m_pParent);
}

int64_t CMessageHelper::SendToParent(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (!m_pParent)
        return 0;
    if (platform::MessageLoop* loop = platform::GetLoop())
        return loop->Send(m_pParent, msg, wParam, lParam);
    // Without a message loop the parent's handler is called directly, so the caller still gets its
    // answer.
    return m_pParent->OnMessage(msg, wParam, lParam);
}
