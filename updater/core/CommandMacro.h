#pragma once
#include <string>
#include <vector>

// A command of the module list made ready to run: split into its arguments
// (blanks separate, double quotes group) and then the first "%P%" replaced
// by the target path and the first "%N%" by its file name, each inside the
// argument it stands in. The program runs with these arguments as they are,
// never through a shell.
class CCommandMacro
{
  public:
    CCommandMacro(const std::string& command, const std::string& targetPath);

    const std::vector<std::string>& GetArguments() const { return m_arguments; }
    // The command as one line for the log, the replacements in double quotes.
    const std::string& GetText() const { return m_strText; }

  private:
    std::vector<std::string> m_arguments;
    std::string m_strText;
};

// Blank-separated words; double quotes group and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& command);
// The words with one blank between them, for the log.
std::string JoinCommandLine(const std::vector<std::string>& words);
