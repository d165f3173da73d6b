#pragma once
#include <cstdint>
#include <functional>
#include <string>

// A text file known by its path; the base of the cost log and the provider
// assignments. The path is a copy, set before each use.
//
// Appends and rewrites take the file's lock, which every process shares, so
// that no append of another process is lost while the file is rewritten.
class CLogFile
{
  public:
    CLogFile() = default;
    virtual ~CLogFile() = default;

    void SetPath(const std::string& path) { m_strPath = path; }
    const std::string& GetPath() const { return m_strPath; }

    // Creates the file, or empties it when it exists.
    bool Create();
    // Creates the file empty unless it exists; an existing file is left alone.
    bool CreateIfMissing();
    // Appends the bytes to an existing file and flushes them. When the file
    // cannot be opened the user is told and nothing is written.
    virtual bool AppendText(const std::string& text);
    // Replaces the whole text by what `rewrite` makes of it, atomically and
    // under the lock. A missing file stays missing and counts as done; one
    // that is no plain file, holds more than maxBytes or cannot be replaced
    // stays as it was and gives false.
    bool Rewrite(uint64_t maxBytes, const std::function<std::string(const std::string&)>& rewrite);
    // The first byte of the file; false when there is none.
    virtual bool ReadByte(char& byte);

  private:
    std::string m_strPath;
};
