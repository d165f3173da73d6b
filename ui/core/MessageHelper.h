#pragma once
#include "connection/ControllerMessages.h"

#include <cstdint>
#include <string>

// Message box style words as the dialogs combine them (buttons | icon).
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbYesNoCancel = 0x3;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbRetryCancel = 0x5;
constexpr unsigned kMbIconStop = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconExclamation = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbSystemModal = 0x1000;

// Shows the controller's message boxes with the program's caption and sends
// messages to the main dialog it is bound to.
class CMessageHelper : public CControllerMessages
{
  public:
    ~CMessageHelper() override;

    void LoadText(unsigned id);
    void SetText(const std::string& text) { m_strText = text; }
    const std::string& GetText() const { return m_strText; }
    void SetParent(platform::Window* parent) { m_pParent = parent; }
    platform::Window* GetParent() override { return m_pParent; }

    // The box with m_strText, styled by both words; the button pressed
    // (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No; 0 when none could be shown).
    int ShowMessage(unsigned flags1, unsigned flags2);
    platform::PromptAnswer ShowMessage(const std::string& text, platform::PromptButtons buttons,
                                       platform::PromptIcon icon) override;
    // Sends synchronously to the bound dialog; 0 and nothing sent when none is bound.
    int64_t SendToParent(uint32_t msg, uint64_t wParam, int64_t lParam) override;

  private:
    std::string m_strText;
    platform::Window* m_pParent = nullptr;
};
