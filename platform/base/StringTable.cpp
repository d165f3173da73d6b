/*
 * Parses numbered texts into a map and serves one such table to the whole process. ProgramString
 * loads that table on demand under a mutex, and SetProgramStringFile only drops it, so the next
 * look-up reads the new path. Parsing unescapes first and converts to Windows-1252 afterwards.
 */
#include "platform/base/StringTable.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <unistd.h>

#include <memory>
#include <mutex>

namespace platform
{
namespace
{
// Works left to right without pairing backslashes: in "\\n" the first backslash is copied as it
// is, and the second one then forms a line feed with the "n".
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            const char c = text[i + 1];
            if (c == 'n' || c == 'r' || c == 't')
            {
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : '\t';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string BesideTheProgram()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // Without a readable link the bare file name is used, which resolves against the current
    // folder. readlink writes no terminating zero, so the string is built from n.
    if (n <= 0)
        return kProgramStringFile;
    return JoinPath(DirName(std::string(buf, static_cast<size_t>(n))), kProgramStringFile);
}

struct ProgramTable
{
    std::mutex mutex;
    std::string path;
    std::shared_ptr<const StringTable> table;
};

ProgramTable& Program()
{
    static ProgramTable* program =
        new ProgramTable; // looked up from threads that may outlive main()
    return *program;
}
} // namespace

bool StringTable::LoadFile(const std::string& path)
{
    std::string data;
    if (!ReadWholeFile(path, data, 16u << 20))
    {
        m_texts.clear();
        return false;
    }
    Parse(data);
    return true;
}

void StringTable::Parse(std::string_view utf8)
{
    m_texts.clear();
    size_t pos = 0;
    while (pos < utf8.size())
    {
        size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t tab = line.find('\t');
        // Lines without a tab are skipped silently, as are those whose number is malformed or
        // negative; a repeated number keeps the last text.
        if (line.empty() || line[0] == '#' || tab == std::string_view::npos)
            continue;
        bool ok = false;
        const int id = ParseInt(line.substr(0, tab), &ok);
        if (ok && id >= 0)
            m_texts[static_cast<unsigned>(id)] = Utf8ToCp1252(Unescape(line.substr(tab + 1)));
    }
}

const std::string& StringTable::Get(unsigned id) const
{
    static const std::string empty;
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? empty : it->second;
}

void SetProgramStringFile(const std::string& path)
{
    ProgramTable& program = Program();
    std::lock_guard lock(program.mutex);
    program.path = path;
    program.table.reset();
}

std::string ProgramString(unsigned id)
{
    ProgramTable& program = Program();
    std::shared_ptr<const StringTable> table;
    {
        std::lock_guard lock(program.mutex);
        if (!program.table)
        {
            auto loaded = std::make_shared<StringTable>();
            loaded->LoadFile(program.path.empty() ? BesideTheProgram() : program.path);
            // A table that failed to load is stored too, so a missing file is not tried again
            // until the path is set.
            program.table = std::move(loaded);
        }
        // This copy keeps the table alive for the look-up outside the lock, even if another thread
        // resets it meanwhile.
        table = program.table;
    }
    return table->Get(id);
}
} // namespace platform
