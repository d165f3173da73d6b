// dalvano-dialer's command line: the input split at zero bytes into arguments.
#include "platform/ras/tool/DialerCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A field the parser filled holds its zero.
template <size_t N> void CheckField(const char (&field)[N])
{
    // strnlen stops at N, so a result of N means that there is no zero anywhere in the field.
    if (strnlen(field, N) == N)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Starts with one empty argument, so n zero bytes give n + 1 arguments: "a", 0, 0, "b" becomes
    // "a", "" and "b". Even empty input passes one argument.
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    using Action = platform::DialerCommand::Action;
    const platform::DialerCommand command = platform::ParseDialerCommand(args);
    // A reason may accompany only Usage; any other action carrying one would be accepted and
    // refused at once.
    if (command.action != Action::Usage && !command.reason.empty())
        std::abort();
    if (command.action == Action::Create)
    {
        const DvRasEntry& e = command.entry;
        CheckField(e.localNumber);
        CheckField(e.areaCode);
        CheckField(e.deviceName);
        CheckField(e.customDialDll);
        CheckField(e.autoDialDll);
        CheckField(e.autoDialFunction);
        // The user name is a string outside the entry, so its length is checked against the limit
        // here.
        if (command.user.size() > DVRAS_MAX_USER_NAME)
            std::abort();
    }
    // A connection is named by its number or by its name, never by both.
    if ((command.action == Action::HangUp || command.action == Action::Drop) &&
        command.connection != 0 && !command.name.empty())
        std::abort();
    if (command.action == Action::SetScenario && command.scenario.FinalIndex() < 0)
        std::abort();
    // a dial's own number fits the dial parameters whole
    if (command.action == Action::Dial && (command.number.size() > DVRAS_MAX_PHONE_NUMBER ||
                                           command.number.find('\0') != std::string::npos))
        std::abort();
    return 0;
}
