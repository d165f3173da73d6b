#pragma once
#include "platform/loop/LoopExport.h"
#include "platform/loop/Prompter.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{
// The prompter of the tests: records every question (text, caption, buttons,
// icon, owner, system-modal, and the thread that showed it) and answers from
// a script. An answer that is not a button of the asked set, or a question
// with no answer left, is answered None and counted as unscripted, so a test
// sees a box it did not expect. Installs itself on construction and puts the
// previous prompter back when destroyed.
class PLATFORM_LOOP_API ScriptedPrompter : public Prompter
{
  public:
    struct Question
    {
        PromptRequest request;
        std::thread::id thread;
    };

    explicit ScriptedPrompter(bool install = true);
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // Adds answers, given in the order the questions will come.
    void Script(std::initializer_list<PromptAnswer> answers);
    PromptAnswer Ask(const PromptRequest& request) override;

    std::vector<Question> Questions() const;
    size_t Unscripted() const;
    // Answers scripted but not asked for yet.
    size_t Left() const;

  private:
    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_script;
    std::vector<Question> m_questions;
    size_t m_unscripted = 0;
    bool m_installed;
    Prompter* m_previous = nullptr;
};
} // namespace platform
