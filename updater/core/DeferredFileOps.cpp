/*
 * Collects moves and deletes in m_ops, writes them to a text file, and later carries them out from
 * that file alone. Write and Execute share the line format, so a change to one needs the same
 * change in the other.
 */
#include "updater/core/DeferredFileOps.h"

#include "platform/base/Files.h"

#include <sstream>

namespace
{
bool Clean(const std::string& text)
{
    return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}
} // namespace

std::string CDeferredFileOps::FileFor(const std::string& tempFolder, const std::string& id)
{
    return platform::NativePath(tempFolder) + "_" + id + ".ops";
}

void CDeferredFileOps::Move(const std::string& source, const std::string& target)
{
    m_ops.push_back({"move", platform::NativePath(source), platform::NativePath(target)});
}

void CDeferredFileOps::Delete(const std::string& path)
{
    m_ops.push_back({"delete", platform::NativePath(path), {}});
}

bool CDeferredFileOps::Write(const std::string& file) const
{
    std::string text;
    for (const Op& op : m_ops)
    {
        // Tabs and line breaks separate fields and operations, so one path that holds them refuses
        // the whole list before anything is written.
        if (!Clean(op.source) || (op.kind == "move" && !Clean(op.target)))
            return false;
        text += op.kind + "\t" + op.source + (op.kind == "move" ? "\t" + op.target : "") + "\n";
    }
    return platform::AtomicReplace(platform::NativePath(file), text, 0600);
}

bool CDeferredFileOps::Execute(const std::string& file, std::string* error)
{
    std::string text;
    const std::string path = platform::NativePath(file);
    if (!platform::ReadWholeFile(path, text, 1u << 20))
    {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    bool ok = true;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t'))
            fields.push_back(field);
        bool done = false;
        if (fields.size() == 3 && fields[0] == "move")
        {
            platform::MakeDirectories(platform::DirName(fields[2]));
            done = platform::RenameFile(fields[1], fields[2]);
        }
        else if (fields.size() == 2 && fields[0] == "delete")
            done = platform::RemoveFile(fields[1]) || !platform::FileExists(fields[1]);
        // A delete whose file is already gone counts as done. A line of unknown form or field
        // count does not, and the loop goes on after it.
        if (!done)
        {
            ok = false;
            if (error)
                *error += (error->empty() ? "" : "; ") + line;
        }
    }
    // Removed even after failures, so a list runs once and a failed operation is not tried again
    // from it.
    platform::RemoveFile(path);
    return ok;
}
