#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A text file known by its path; the base of the cost log and the provider
// assignments. The path is a copy, set before each use.
//
// Appends, rewrites and emptying take the file's lock, which every process
// shares, so that no append of another process is lost or cut in two while
// the file is rewritten.
class CLogFile
{
  public:
    CLogFile() = default;
    virtual ~CLogFile() = default;

    void SetPath(const std::string& path) { m_strPath = path; }
    const std::string& GetPath() const { return m_strPath; }

    // Creates the file, or empties it under the lock when it exists.
    bool Create();
    // Creates the file empty unless it exists; an existing file is left alone.
    bool CreateIfMissing();
    // Appends the bytes to an existing file and flushes them. When the file
    // cannot be opened or the bytes cannot all be written, the user is told
    // and the file is left as it was.
    virtual bool AppendText(const std::string& text);

    // Reads the file from `offset` to its end into `bytes`.
    using ReadFrom = std::function<bool(uint64_t offset, std::string& bytes)>;
    // The length up to which a file of `size` bytes holds whole entries.
    using WholeLength = std::function<uint64_t(uint64_t size, const ReadFrom& read)>;
    // Appends as AppendText does, but first cuts what follows the last whole
    // entry (a write that broke off), so that no entry lands behind a torn one.
    bool AppendEntry(const std::string& text, const WholeLength& wholeLength);

    // Replaces the whole text by what `rewrite` makes of it, atomically and
    // under the lock; when it makes nothing, the file stays as it is. A
    // missing file stays missing and counts as done; one that is no plain
    // file, holds more than maxBytes or cannot be replaced stays as it was
    // and gives false.
    bool Rewrite(uint64_t maxBytes,
                 const std::function<std::optional<std::string>(const std::string&)>& rewrite);
    // The first byte of the file; false when there is none.
    virtual bool ReadByte(char& byte);

    // The message box of a file that cannot be written.
    static void TellWriteFailed();

  private:
    std::string m_strPath;
};
