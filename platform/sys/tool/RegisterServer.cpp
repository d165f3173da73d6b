// dalvano-regsvr [/u] [/s] FILE: registers the servers of a library, or with
// "/u" takes them out again, by calling the library's own entry point (see
// platform/sys/ServerRegistration.h).
#include "platform/sys/ServerRegistration.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace
{
// Exit codes of main, one for each step that can fail. 0 means that the entry point returned a
// result that was not negative.
constexpr int kWrongArguments = 1;
constexpr int kCannotLoad = 3;
constexpr int kNoEntry = 4;
constexpr int kEntryFailed = 5;

// Takes the letter in either case, since ASCII capitals lie 32 below the small letters ('u' is
// 117, 'U' is 85); letter itself must be small. The tests stop at the first mismatch, so a shorter
// word is not read past its end.
bool IsFlag(const char* word, char letter)
{
    return (word[0] == '/' || word[0] == '-') && (word[1] == letter || word[1] == letter - 32) &&
           word[2] == '\0';
}
} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    const char* file = nullptr;
    // Flags may stand before or after the file. An empty argument or a second file clears file and
    // ends the loop, which leads to the usage text.
    for (int i = 1; i < argc; ++i)
    {
        if (IsFlag(argv[i], 'u'))
            unregister = true;
        else if (IsFlag(argv[i], 's'))
            silent = true;
        else if (!file && argv[i][0] != '\0')
            file = argv[i];
        else
            file = nullptr, i = argc; // a second file: wrong
    }
    const auto say = [silent](const std::string& text)
    {
        if (!silent)
            std::fprintf(stderr, "dalvano-regsvr: %s\n", text.c_str());
    };
    if (!file)
    {
        say("Aufruf: dalvano-regsvr [/u] [/s] DATEI");
        return kWrongArguments;
    }
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* why = ::dlerror();
        say(std::string("Die Bibliothek kann nicht geladen werden: ") + (why ? why : file));
        return kCannotLoad;
    }
    const char* entry = unregister ? platform::kUnregisterEntry : platform::kRegisterEntry;
    using Entry = long (*)();
    const Entry call = reinterpret_cast<Entry>(::dlsym(library, entry));
    if (!call)
    {
        say(std::string(entry) + " fehlt in " + file + ".");
        ::dlclose(library);
        return kNoEntry;
    }
    // The library stays loaded until the call returns, because dlclose may unmap the code that
    // call points to.
    const long result = call();
    ::dlclose(library);
    if (result < 0)
    {
        char code[32];
        // Where long has 64 bits the mask cuts off the sign extension, so -1 prints as 0xffffffff.
        std::snprintf(code, sizeof code, "0x%08lx",
                      static_cast<unsigned long>(result) & 0xFFFFFFFFul);
        say(std::string(entry) + " in " + file + " ist fehlgeschlagen (" + code + ").");
        return kEntryFailed;
    }
    say(std::string(entry) + " in " + file + " war erfolgreich.");
    return 0;
}
