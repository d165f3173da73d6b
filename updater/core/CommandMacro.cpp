/*
 * Turns a command text into arguments and, separately, into a line for the log. The constructor
 * splits first and fills in the path and file name afterwards, so blanks in a path can't break an
 * argument apart: %P% /s with C:\My Files\a.exe gives two arguments, not three.
 */
#include "updater/core/CommandMacro.h"

#include "platform/base/Files.h"

namespace
{
// Replaces the first `macro` in the arguments; false when none holds it.
bool ReplaceFirst(std::vector<std::string>& arguments, const std::string& macro,
                  const std::string& value)
{
    for (std::string& argument : arguments)
    {
        const size_t at = argument.find(macro);
        if (at != std::string::npos)
        {
            // Stops at the first hit, so a second %P% in the command stays as it is.
            argument.replace(at, macro.size(), value);
            return true;
        }
    }
    return false;
}

void ReplaceFirstInText(std::string& text, const std::string& macro, const std::string& value)
{
    const size_t at = text.find(macro);
    if (at != std::string::npos)
        text.replace(at, macro.size(), "\"" + value + "\"");
}
} // namespace

std::vector<std::string> SplitCommandLine(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : command)
    {
        if (c == '"')
        {
            quoted = !quoted;
            // A quote opens a word even with nothing inside, so "" yields an empty argument.
            // Quotes may also stand within a word: a"b c"d becomes the single word ab cd.
            inWord = true;
        }
        else if ((c == ' ' || c == '\t') && !quoted)
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it. A quote left open runs to the end of the text, blanks
    // included.
    if (inWord)
        words.push_back(word);
    return words;
}

std::string JoinCommandLine(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

CCommandMacro::CCommandMacro(const std::string& command, const std::string& targetPath)
    : m_arguments(SplitCommandLine(command)), m_strText(command)
{
    const std::string path = platform::NativePath(targetPath);
    const std::string name = platform::BaseName(path);
    ReplaceFirst(m_arguments, "%P%", path);
    ReplaceFirst(m_arguments, "%N%", name);
    ReplaceFirstInText(m_strText, "%P%", path);
    ReplaceFirstInText(m_strText, "%N%", name);
}
