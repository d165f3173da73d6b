// The updater's command line: the input split at zero bytes into arguments.
#include "updater/core/UpdaterCommandLineInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Element 0 takes the place of the program name.
    std::vector<std::string> args{"TolviUpd"};
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            args.push_back(current);
            current.clear();
        }
        else
            current += static_cast<char>(data[i]);
    }
    // The tail after the last zero byte is an argument even when empty: no input at all still
    // gives two arguments.
    args.push_back(current);
    // Collected only once args is complete, since a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    CUpdaterCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    return 0;
}
