/*
 * Turns the argument list into a DialerCommand without touching the service. ParseDialerCommand
 * first converts the arguments to Windows-1252, then picks the command by its name and argument
 * count; commands with options or number checks go on to their own function. Any mismatch ends in
 * a command with the action Usage, with a reason where a specific one is known. The result is
 * therefore either complete or a request for the usage text, and callers need only look at the
 * action.
 */
#include "platform/ras/tool/DialerCommand.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <cstdio>

namespace platform
{
namespace
{
using Action = DialerCommand::Action;

// The action is left at its default, which is Usage.
DialerCommand Usage(const std::string& reason = "")
{
    DialerCommand command;
    command.reason = reason;
    return command;
}

DialerCommand Plain(Action action, const std::string& name = "")
{
    DialerCommand command;
    command.action = action;
    command.name = name;
    return command;
}

// Milliseconds or a connection number, from min on.
bool ParseCount(const std::string& text, uint32_t min, uint32_t& out)
{
    // out may already hold the parsed value when the result is false, so callers must drop the
    // command in that case.
    return RasParseDecimal(text, out) && out >= min;
}

// False when the text does not fit the field: nothing is cut off unseen.
template <size_t N> bool Put(char (&field)[N], const std::string& text)
{
    // One character is reserved for the terminator: a field of 4 takes at most 3 characters. A
    // zero byte is refused because it would end the C string early.
    if (text.size() >= N || text.find('\0') != std::string::npos)
        return false;
    std::snprintf(field, N, "%s", text.c_str());
    return true;
}

std::string TooLong(const std::string& what, size_t max)
{
    return FormatC("%s ist l\xe4nger als %zu Zeichen.", what.c_str(), max);
}

// Fills the entry record from NAME NUMMER and option pairs. A repeated option overwrites the
// earlier value, unlike in Dial.
DialerCommand Create(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    DialerCommand command = Plain(Action::Create, args[0]);
    DvRasEntry& e = command.entry;
    e.size = DVRAS_SIZE_ENTRY;
    e.options = 0x318;
    e.countryId = 49;
    e.countryCode = 49;
    e.netProtocols = 4;
    e.framingProtocol = 1;
    if (!Put(e.localNumber, args[1]))
        return Usage(TooLong("Die Nummer", DVRAS_MAX_PHONE_NUMBER));
    for (size_t i = 2; i < args.size(); ++i)
    {
        // Each option needs a value; a trailing option without one is an error.
        if (i + 1 >= args.size())
            return Usage();
        const std::string& opt = args[i];
        // This increment steps over the value, and the loop's own moves on to the next option.
        const std::string& value = args[++i];
        bool fits = true;
        // Used only for the message; the check itself goes by the size of the field.
        size_t max = DVRAS_MAX_PATH;
        if (opt == "--area")
        {
            fits = Put(e.areaCode, value);
            max = DVRAS_MAX_AREA_CODE;
            e.options |= 1; // dial with the area code
        }
        else if (opt == "--device")
        {
            command.device = value;
            fits = Put(e.deviceName, value);
            max = DVRAS_MAX_DEVICE_NAME;
        }
        else if (opt == "--user")
        {
            command.user = value;
            // The user name is not part of the entry record, so its length is checked here instead
            // of by Put.
            fits = value.size() <= DVRAS_MAX_USER_NAME;
            max = DVRAS_MAX_USER_NAME;
        }
        else if (opt == "--custom-dial")
            fits = Put(e.customDialDll, value);
        else if (opt == "--autodial")
        {
            fits = Put(e.autoDialDll, value);
            // The default name is filled in only while none is set, so the two AutoDial options
            // work in either order: a name given earlier is kept, one given later replaces the
            // default.
            if (!e.autoDialFunction[0])
                Put(e.autoDialFunction, "AutoDialFunc");
        }
        else if (opt == "--autodial-function")
            fits = Put(e.autoDialFunction, value);
        else
            return Usage();
        if (!fits)
            return Usage(TooLong(opt, max));
    }
    return command;
}

DialerCommand Dial(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage();
    DialerCommand command = Plain(Action::Dial, args[0]);
    bool timeoutGiven = false, numberGiven = false;
    // Options come in pairs, hence the step of 2. With `x --timeout 500`, i is 1 and the value is
    // args[2].
    for (size_t i = 1; i < args.size(); i += 2)
    {
        if (i + 1 >= args.size())
            return Usage();
        const std::string& opt = args[i];
        const std::string& value = args[i + 1];
        // A second --timeout fails this condition, matches no other branch and ends in Usage;
        // --number works the same way.
        if (opt == "--timeout" && !timeoutGiven)
        {
            timeoutGiven = true;
            if (!ParseCount(value, 1, command.timeoutMs))
                return Usage(
                    "--timeout braucht eine ganze Zahl von Millisekunden (1 bis 4294967295).");
        }
        else if (opt == "--number" && !numberGiven)
        {
            numberGiven = true;
            // an empty number would dial the entry's own
            if (value.empty())
                return Usage("--number braucht eine Rufnummer.");
            // one that would be cut in the dial parameters, at its end or a zero byte
            if (value.size() > DVRAS_MAX_PHONE_NUMBER || value.find('\0') != std::string::npos)
                return Usage(TooLong("Die Nummer", DVRAS_MAX_PHONE_NUMBER));
            command.number = value;
        }
        else
            return Usage();
    }
    return command;
}

// A connection number, or the name of an entry whose newest connection is meant.
DialerCommand Line(Action action, const std::string& text)
{
    DialerCommand command = Plain(action);
    bool isNumber = !text.empty();
    // A single character that is not a digit makes the whole text a name: `12` is a connection,
    // `12a` an entry. An entry whose name is all digits can thus not be addressed by name here.
    for (char c : text)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (!isNumber)
        command.name = text;
    else if (!ParseCount(text, 1, command.connection))
        return Usage("Eine Verbindungsnummer reicht von 1 bis 4294967295.");
    return command;
}

DialerCommand Scenario(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    // Only a lone `clear` resets; with further words the text goes to the scenario parser.
    if (args[1] == "clear" && args.size() == 2)
        return Plain(Action::ClearScenario, args[0]);
    DialerCommand command = Plain(Action::SetScenario, args[0]);
    std::string text;
    for (size_t i = 1; i < args.size(); ++i)
        text += (i > 1 ? " " : "") + args[i];
    if (!RasScenario::FromText(text, command.scenario))
        return Usage();
    return command;
}

// Reads args[0] and args[1] unchecked; the caller makes sure there are exactly two.
DialerCommand Timing(const std::vector<std::string>& args)
{
    DialerCommand command = Plain(Action::Timing);
    // 0 is allowed for both times, unlike for the dial timeout.
    if (!ParseCount(args[0], 0, command.stepMs) ||
        !ParseCount(args[1], 0, command.disconnectDelayMs))
        return Usage("Zeiten sind ganze Zahlen von Millisekunden (0 bis 4294967295).");
    return command;
}
} // namespace

DialerCommand ParseDialerCommand(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return Usage();
    const std::string& name = arguments[0];
    std::vector<std::string> args;
    // Starts after the command word, so the number in the message counts the arguments from 1.
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        // Two names that differ only in what has no Windows-1252 form must
        // not become the same name.
        const std::string text = Utf8ToCp1252(arguments[i]);
        if (Cp1252ToUtf8(text) != arguments[i])
            return Usage(FormatC("Argument %zu enth\xe4lt Zeichen ohne Windows-1252-Form "
                                 "(oder ist kein g\xfcltiges UTF-8).",
                                 i));
        args.push_back(text);
    }
    const size_t count = args.size();
    // A known command with the wrong number of arguments matches none of these tests and reaches
    // the plain Usage at the end. create, dial and scenario check their own counts because theirs
    // vary.
    if (name == "entries" && count == 0)
        return Plain(Action::Entries);
    if (name == "connections" && count == 0)
        return Plain(Action::Connections);
    if (name == "devices" && count == 0)
        return Plain(Action::Devices);
    if (name == "create")
        return Create(args);
    if (name == "delete" && count == 1)
        return Plain(Action::Delete, args[0]);
    if (name == "dial")
        return Dial(args);
    if (name == "autodial" && count == 1)
        return Plain(Action::AutoDial, args[0]);
    if (name == "hangup" && count == 1)
        return Line(Action::HangUp, args[0]);
    if (name == "drop" && count == 1)
        return Line(Action::Drop, args[0]);
    if (name == "scenario")
        return Scenario(args);
    if (name == "scenarios" && count == 0)
        return Plain(Action::Scenarios);
    if (name == "timing" && count == 2)
        return Timing(args);
    if (name == "service" && count == 1 && (args[0] == "on" || args[0] == "off"))
    {
        DialerCommand command = Plain(Action::Service);
        command.enable = args[0] == "on";
        return command;
    }
    return Usage();
}
} // namespace platform
