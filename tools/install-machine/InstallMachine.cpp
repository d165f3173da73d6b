// dalvano-install-machine FOLDER [FILE...]
// Leaves on the machine of DALVANO_ROOT what the product's setup would: the
// installation folder as the machine value "PATH", and a component record
// for each FILE it installed there (given relative to FOLDER), as the
// updater records the files it installs, so that an update takes them over
// and the removal deletes them. A file of the folder that is not named
// stays unrecorded: it is not the product's. The dial-up device, the
// settings and the product's entry come from the program's first start
// (the setup wizard, then the start-up check).
#include "config/Registry.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/FileVersionInfo.h"
#include "updater/core/UpdaterRegistry.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
struct InstalledFile
{
    std::string relative; // Windows-1252, "/" between folders
    std::string folder;   // the sub folder, empty at the top
    std::string name;     // the file's Windows name
};

// The key the updater gives a module of that name: up to its last ".".
std::string ComponentKey(const std::string& windowsName)
{
    const size_t dot = windowsName.rfind('.');
    return dot == std::string::npos ? std::string() : windowsName.substr(0, dot);
}

// The version the updater reads from an installed file: its version note,
// else its size.
std::string LocalVersion(const std::string& path)
{
    CFileVersionInfo info;
    std::string version;
    if (info.Open(path))
        version = info.GetValue("FileVersion");
    version.erase(std::remove(version.begin(), version.end(), ' '), version.end());
    if (version.empty())
        version = std::to_string(platform::FileSize(path));
    return version;
}

bool IsPlainRelative(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    for (size_t start = 0;;)
    {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

std::string Base(const std::string& folder)
{
    std::string base = CComponentRegistry::kDefaultBase;
    if (!folder.empty())
    {
        std::string sub = folder;
        std::replace(sub.begin(), sub.end(), '/', '\\');
        base += "\\" + sub;
    }
    return base;
}

bool Record(const std::string& folder, const InstalledFile& file, const std::string& key)
{
    const std::string base = Base(file.folder);
    const std::string path = folder + "/" + file.relative;
    int64_t date = 0;
    platform::GetModificationTime(path, date);
    if (!CUpdaterRegistry::OpenOrCreateKey(platform::RegRoot::LocalMachine, base).IsOpen())
        return false;
    CComponentRegistry components;
    components.SetBase(base);
    // the setup's own file, whatever stood there before
    return components.AddComponent(key, LocalVersion(path), path, "", std::to_string(date)) &&
           components.SetKept(key, false);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "Aufruf: dalvano-install-machine ORDNER [DATEI...]\n");
        return 2;
    }
    std::string folder = platform::Utf8ToCp1252(argv[1]);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<InstalledFile> files;
    for (int i = 2; i < argc; ++i)
    {
        InstalledFile file;
        file.relative = platform::Utf8ToCp1252(argv[i]);
        while (file.relative.starts_with("./"))
            file.relative.erase(0, 2);
        if (!IsPlainRelative(file.relative))
        {
            std::fprintf(stderr, "%s: kein Name einer Datei im Installationsordner.\n", argv[i]);
            return 2;
        }
        const size_t slash = file.relative.rfind('/');
        file.folder = slash == std::string::npos ? "" : file.relative.substr(0, slash);
        file.name = platform::WindowsFileName(
            slash == std::string::npos ? file.relative : file.relative.substr(slash + 1));
        files.push_back(file);
    }

    if (platform::Registry::WriteText(platform::RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                      "PATH", folder) != platform::RegResult::Success)
    {
        std::fprintf(stderr, "PATH kann nicht gespeichert werden.\n");
        return 1;
    }

    // One record per file. The programs keep the keys the updater's lists
    // give them ("Dalvano.exe" is "Dalvano"); a file whose key another file
    // of its folder took ("Dalvano.strings") is recorded under its whole name.
    std::stable_partition(files.begin(), files.end(),
                          [](const InstalledFile& file)
                          { return platform::IsProductProgram(file.name); });
    std::set<std::pair<std::string, std::string>> taken;
    for (const InstalledFile& file : files)
    {
        std::string key = ComponentKey(file.name);
        if (key.empty() || !taken.insert({file.folder, platform::ToLowerAscii(key)}).second)
            key = file.name;
        taken.insert({file.folder, platform::ToLowerAscii(key)});
        if (!Record(folder, file, key))
        {
            std::fprintf(stderr, "%s: die Komponente kann nicht eingetragen werden.\n",
                         platform::Cp1252ToUtf8(file.relative).c_str());
            return 1;
        }
    }
    return 0;
}
