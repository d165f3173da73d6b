#pragma once
#include "platform/base/BaseExport.h"
#include <map>
#include <string>
#include <string_view>

namespace platform
{
// A string table by number. It is kept as a UTF-8 file, one text a line:
// the number, a tab, the text; lines starting with "#" are comments. In a
// text "\n", "\r" and "\t" stand for a line feed, a carriage return and a
// tab; every other backslash stands for itself. The texts are converted to
// Windows-1252 once, when they are read.
class PLATFORM_BASE_API StringTable
{
  public:
    // False when the file cannot be read; the table is then empty.
    bool LoadFile(const std::string& path);
    // Replaces the table by the texts of a file's content.
    void Parse(std::string_view utf8);
    // The text with the number; the empty text when there is none.
    const std::string& Get(unsigned id) const;
    bool Has(unsigned id) const { return m_texts.count(id) != 0; }
    size_t Size() const { return m_texts.size(); }

  private:
    std::map<unsigned, std::string> m_texts;
};

// The main program's string table: the file "Dalvano.strings" in the
// program's folder, read on the first look-up.
constexpr const char* kProgramStringFile = "Dalvano.strings";
// Where the table is read from: the program sets its installation folder's
// file at start, a test its own. Until then, and by default, the file
// beside the running program. Setting it again reads the new file.
PLATFORM_BASE_API void SetProgramStringFile(const std::string& path);
// The text of the main program's table with the number, in Windows-1252;
// the empty text when it has none. Any thread may ask.
PLATFORM_BASE_API std::string ProgramString(unsigned id);
} // namespace platform
