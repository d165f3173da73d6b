#pragma once
#include <string>
#include <vector>

// File operations left for the end of a run, in place of batch files: the
// updater itself carries them out once its install has finished, by rename
// and delete, never through a shell. On this system a file that a running
// program holds can be replaced or removed all the same; the program keeps
// the old file until it ends. Kept as a small file "_<id>.ops" in the
// updater's temporary folder: one operation per line, its fields separated
// by tabs ("move", source, target / "delete", path).
class CDeferredFileOps
{
  public:
    static std::string FileFor(const std::string& tempFolder, const std::string& id);

    void Move(const std::string& source, const std::string& target);
    void Delete(const std::string& path);
    // False when the file cannot be written (or a path holds a tab or line break).
    bool Write(const std::string& file) const;

    // Carries out the operations of the file in order and removes it; false
    // when the file cannot be read or an operation failed (the rest still run).
    static bool Execute(const std::string& file, std::string* error = nullptr);

  private:
    struct Op
    {
        std::string kind;
        std::string source;
        std::string target;
    };
    std::vector<Op> m_ops;
};
