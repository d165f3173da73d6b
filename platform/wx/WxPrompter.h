#pragma once
#include "platform/loop/Prompter.h"

#include <map>

class wxWindow;

namespace platform
{
// The message boxes of the program: a toolkit message dialog with the
// icon asked for, for each question (platform::AskUser brings questions of other threads here).
// Views tell it which toolkit window stands for a core window, so that a
// box asked for with an owner is modal to that window.
class WxPrompter : public platform::Prompter
{
  public:
    ~WxPrompter() override;

    platform::PromptAnswer Ask(const platform::PromptRequest& request) override;

    void SetOwnerView(platform::Window* owner, wxWindow* view);
    void RemoveOwnerView(platform::Window* owner);

  private:
    std::map<platform::Window*, wxWindow*> m_views;
};

// The button texts of the boxes that the toolkit has no stock set for.
constexpr const char* kRetryLabel = "&Wiederholen";
constexpr const char* kCancelLabel = "Abbrechen";
} // namespace platform
