/*
 * Answers questions from a queue of prepared answers and records each question asked. The
 * constructor remembers the current prompter before replacing it, and the destructor restores it.
 * One mutex guards the script, the record and the count, so a test may read them while another
 * thread asks.
 */
#include "platform/loop/ScriptedPrompter.h"

namespace platform
{
ScriptedPrompter::ScriptedPrompter(bool install) : m_installed(install)
{
    if (install)
    {
        m_previous = GetPrompter();
        SetPrompter(this);
    }
}

ScriptedPrompter::~ScriptedPrompter()
{
    // If another prompter was installed meanwhile, it stays.
    if (m_installed && GetPrompter() == this)
        SetPrompter(m_previous);
}

void ScriptedPrompter::Script(std::initializer_list<PromptAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    m_script.insert(m_script.end(), answers.begin(), answers.end());
}

PromptAnswer ScriptedPrompter::Ask(const PromptRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_questions.push_back({request, std::this_thread::get_id()});
    if (m_script.empty())
    {
        ++m_unscripted;
        return PromptAnswer::None;
    }
    const PromptAnswer answer = m_script.front();
    m_script.pop_front();
    // The unfitting answer is already used up: Cancel scripted for a YesNo box gives None and adds
    // one to the count, and the next question takes the answer after it.
    if (!IsAnswerOf(request.buttons, answer))
    {
        ++m_unscripted;
        return PromptAnswer::None;
    }
    return answer;
}

std::vector<ScriptedPrompter::Question> ScriptedPrompter::Questions() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, which later questions do not change.
    return m_questions;
}

size_t ScriptedPrompter::Unscripted() const
{
    std::lock_guard lock(m_mutex);
    return m_unscripted;
}

size_t ScriptedPrompter::Left() const
{
    std::lock_guard lock(m_mutex);
    return m_script.size();
}
} // namespace platform
