/*
 * Puts a prompt on the terminal and turns a typed line into an answer. Ask gets the accepted words
 * from ChoicesOf and, when there are some, prints the question and reads lines through ReadLine
 * until one matches, the input ends or the tries run out.
 */
#include "updater/core/ConsolePrompter.h"

#include "platform/base/Text.h"

#include <string>
#include <unistd.h>
#include <vector>

using platform::PromptAnswer;
using platform::PromptButtons;

namespace
{
constexpr int kTries = 3;

struct Choice
{
    PromptAnswer answer;
    const char* keys[2];
};

std::vector<Choice> ChoicesOf(PromptButtons buttons)
{
    const Choice yes{PromptAnswer::Yes, {"j", "ja"}};
    const Choice no{PromptAnswer::No, {"n", "nein"}};
    const Choice ok{PromptAnswer::Ok, {"o", "ok"}};
    const Choice cancel{PromptAnswer::Cancel, {"a", "abbrechen"}};
    const Choice retry{PromptAnswer::Retry, {"w", "wiederholen"}};
    switch (buttons)
    {
    case PromptButtons::Ok:
        return {};
    case PromptButtons::OkCancel:
        return {ok, cancel};
    case PromptButtons::YesNo:
        return {yes, no};
    case PromptButtons::YesNoCancel:
        return {yes, no, cancel};
    case PromptButtons::RetryCancel:
        return {retry, cancel};
    }
    return {};
}

bool ReadLine(std::FILE* in, std::string& line)
{
    line.clear();
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
    {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    // A last line without a line break still counts; false means the input ended with nothing
    // read. An empty line before that returns true and costs a try.
    return !line.empty();
}
} // namespace

PromptAnswer CConsolePrompter::Ask(const platform::PromptRequest& request)
{
    const std::vector<Choice> choices = ChoicesOf(request.buttons);
    std::string keys;
    // Only the short words are shown: YesNo gives "j/n", RetryCancel gives "w/a".
    for (const Choice& choice : choices)
        keys += (keys.empty() ? "" : "/") + std::string(choice.keys[0]);
    const std::string question =
        platform::Cp1252ToUtf8(request.caption) + ": " + platform::Cp1252ToUtf8(request.text);
    // An empty list means there is nothing to choose, so the input is not touched.
    if (choices.empty())
    {
        std::fprintf(m_out, "%s\n", question.c_str());
        std::fflush(m_out);
        return PromptAnswer::Ok;
    }
    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        std::fprintf(m_out, "%s [%s] ", question.c_str(), keys.c_str());
        // The prompt has no line break, so a buffered stream could hold it back while the read
        // waits.
        std::fflush(m_out);
        std::string line;
        if (!ReadLine(m_in, line))
            break;
        if (!::isatty(::fileno(m_in))) // nobody typed it: shown as if typed
            std::fprintf(m_out, "%s\n", line.c_str());
        line = platform::Trim(line);
        for (const Choice& choice : choices)
            for (const char* key : choice.keys)
                if (platform::EqualsNoCase(line, key))
                    return choice.answer;
    }
    std::fprintf(m_out, "\n");
    return PromptAnswer::None;
}
