#pragma once
#include <string>

// A text file known by its path; the base of the cost log and the provider
// assignments. The path is a copy, set before each use.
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
    // The first byte of the file; false when there is none.
    virtual bool ReadByte(char& byte);

  private:
    std::string m_strPath;
};
