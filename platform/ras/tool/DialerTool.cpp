// dalvano-dialer: the system's own dialer on the command line, for users and
// tests that act as "a program outside Dalvano". The exit status is the
// service's error number (modulo 256, never 0 for a failure).
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "platform/ras/RasApi.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasState.h"
#include "platform/ras/RasSystemDialer.h"
#include "platform/ras/tool/DialerCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Exit status for a command line that was not accepted; other failures get theirs from Fail.
constexpr int kUsage = 2;
// Read from the environment, so the password does not appear among the arguments.
constexpr const char* kPasswordVariable = "DALVANO_DIALER_PASSWORD";

// Texts are Windows-1252 inside, UTF-8 on the terminal.
void Out(const std::string& text)
{
    // The text must be Windows-1252 here; passing UTF-8 would convert it twice and garble the
    // umlauts.
    std::fputs(Cp1252ToUtf8(text + "\n").c_str(), stdout);
}
void Err(const std::string& text)
{
    std::fputs(Cp1252ToUtf8(text + "\n").c_str(), stderr);
}

// An unlisted code still reaches the user, since Fail prints the number in front of this text.
const char* ErrorText(uint32_t code)
{
    switch (code)
    {
    case 6:
        return "Die Verbindung gibt es nicht (mehr).";
    case 87:
        return "Ung\xfcltiger Parameter (Ger\xe4t, Land oder Bibliothek unbekannt).";
    case 123:
        return "Der Name ist ung\xfcltig.";
    case 183:
        return "Ein Eintrag mit diesem Namen existiert bereits.";
    case 603:
        return "Der Puffer ist zu klein.";
    case 622:
        return "Das Telefonbuch kann nicht geladen werden.";
    case 623:
        return "Der Eintrag wurde nicht gefunden.";
    case 629:
        return "Die Verbindung wurde durch den Remotecomputer geschlossen.";
    case 631:
        return "Die Verbindung wurde vom Benutzer getrennt.";
    case 632:
        // The literal is split because a \x escape takes in all hex digits that follow: \xdf
        // directly before an e would be read as one longer number. The other split strings have
        // the same reason, so keep the breaks when editing them.
        return "Ung\xfcltige Strukturgr\xf6\xdf"
               "e.";
    case 633:
        return "Das Modem wird bereits verwendet oder ist nicht konfiguriert.";
    case 676:
        return "Die Telefonleitung ist besetzt.";
    case 678:
        return "Keine Antwort.";
    case 691:
        return "Zugriff verweigert: Benutzername oder Kennwort ung\xfcltig.";
    case 711:
        return "Der DF\xdc-Dienst ist ausgeschaltet.";
    case 718:
        return "Zeit\xfc"
               "berschreitung beim Verbindungsaufbau.";
    default:
        return "Unbekannter Fehler.";
    }
}

// Returns Windows-1252 text for Out. The question mark stands for a state without a name here, and
// ListConnections prints the same sign when it gets no status.
const char* StateText(uint32_t state)
{
    switch (state)
    {
    case DVRAS_STATE_OPEN_PORT:
        return "Ger\xe4t wird ge\xf6"
               "ffnet";
    case DVRAS_STATE_PORT_OPENED:
        return "Ger\xe4t ge\xf6"
               "ffnet";
    case DVRAS_STATE_CONNECT_DEVICE:
        return "W\xe4hlen";
    case DVRAS_STATE_DEVICE_CONNECTED:
        return "Gegenstelle antwortet";
    case DVRAS_STATE_AUTHENTICATE:
        return "Anmeldung";
    case DVRAS_STATE_AUTHENTICATED:
        return "Angemeldet";
    case DVRAS_STATE_CONNECTED:
        return "Verbunden";
    case DVRAS_STATE_DISCONNECTED:
        return "Getrennt";
    default:
        return "?";
    }
}

// Prints the error and turns it into an exit status. Code 0 prints nothing and returns 0, so
// callers can end with it whether or not their call succeeded.
int Fail(uint32_t code)
{
    if (code == 0)
        return 0;
    Err(FormatC("Fehler %u: %s", code, ErrorText(code)));
    if (code == DVRAS_ERROR_CANNOT_LOAD_PHONEBOOK)
    {
        // The error number alone does not say what is wrong with the phone book, so the state is
        // opened for reading and its own description of the problem is added.
        RasStateStore store(RasStateStore::Mode::Read);
        if (!store.Problem().empty())
            Err(store.Problem());
    }
    // An exit status holds only 8 bits: 629 becomes 117 and 691 becomes 179. A code such as 768,
    // whose low byte is 0, would look like success and becomes 255 instead.
    return (code & 0xff) != 0 ? static_cast<int>(code & 0xff) : 255;
}

// Goes to stderr, with the reason before the usage text, so stdout stays free for results.
int Usage(const std::string& reason = "")
{
    if (!reason.empty())
        Err(reason);
    Err("Aufruf: dalvano-dialer BEFEHL ...\n"
        "  entries                      Eintr\xe4ge des Telefonbuchs\n"
        "  connections                  bestehende Verbindungen\n"
        "  devices                      Ger\xe4te\n"
        "  create NAME NUMMER [--area VORWAHL] [--device GER\xc4T] [--user NAME]\n"
        "         [--custom-dial PFAD] [--autodial PFAD] [--autodial-function NAME]\n"
        "                               Eintrag anlegen (Kennwort aus DALVANO_DIALER_PASSWORD)\n"
        "  delete NAME                  Eintrag l\xf6schen\n"
        "  dial NAME [--timeout MS] [--number NUMMER]\n"
        "                               w\xe4hlen (\xfc"
        "ber die Custom-Dial-Bibliothek, wenn der\n"
        "                               Eintrag eine nennt), mit --number eine eigene Nummer\n"
        "                               statt der des Eintrags\n"
        "  autodial NAME                die AutoDial-Funktion des Eintrags aufrufen\n"
        "  hangup VERBINDUNG|NAME       auflegen\n"
        "  drop VERBINDUNG|NAME         Leitung fallen lassen (Fehler 629)\n"
        "  scenario NUMMER connect|fail ZUSTAND FEHLER|hang [ZUSTAND]|drop MS [step=MS] "
        "[user=NAME]\n"
        "                               Verhalten der Leitung f\xfcr eine Nummer (erwartetes\n"
        "                               Kennwort aus DALVANO_DIALER_PASSWORD)\n"
        "  scenario NUMMER clear        Verhalten zur\xfc"
        "cksetzen\n"
        "  scenarios                    alle Verhalten\n"
        "  timing SCHRITT_MS TRENNEN_MS Zeit zwischen zwei W\xe4hlzust\xe4nden und vom Auflegen\n"
        "                               bis zur getrennten Leitung\n"
        "  service on|off               DF\xdc-Dienst ein- oder ausschalten");
    return kUsage;
}

// The newest connection of an entry, when no number was given.
uint32_t ResolveConnection(const DialerCommand& command, DvRasConn& conn)
{
    uint32_t rc = 0;
    conn = command.connection;
    // A number given by the user is passed on without a lookup; the call that uses it reports a
    // connection that does not exist.
    if (conn != 0)
        return 0;
    // conn starts at 0 here and ends as the highest handle with a matching name, which is taken as
    // the newest: handles 3 and 7 for the same entry give 7.
    for (const DvRasConnection& c : RasControl::Connections(&rc))
        if (command.name == c.entryName && c.handle > conn)
            conn = c.handle;
    // An error from reading the list takes precedence; only a list that was read without a match
    // counts as an invalid handle.
    if (rc == 0 && conn == 0)
        rc = DVRAS_ERROR_INVALID_HANDLE;
    return rc;
}

// Prints one line per entry: name, number and device separated by tabs, then the custom-dial and
// AutoDial libraries where the entry has them.
int ListEntries()
{
    uint32_t rc;
    const auto names = RasControl::Entries(&rc);
    if (rc != 0)
        return Fail(rc);
    for (const DvRasEntryName& name : names)
    {
        DvRasEntry e{};
        e.size = DVRAS_SIZE_ENTRY;
        uint32_t size = sizeof e;
        // An entry whose properties cannot be read is left out, and the rest are still listed.
        if (dvras_GetEntryProperties(name.name, &e, &size) != 0)
            continue;
        // The space belongs to the area code: with none set, the local number stands alone without
        // a leading blank.
        std::string line = FormatC("%s\t%s%s%s\t%s", name.name, e.areaCode,
                                   e.areaCode[0] ? " " : "", e.localNumber, e.deviceName);
        if (e.customDialDll[0])
            line += "\tCustom-Dial: " + NativePath(e.customDialDll);
        if (e.autoDialDll[0])
            line += "\tAutoDial: " + NativePath(e.autoDialDll) + " " + e.autoDialFunction;
        Out(line);
    }
    // Tests the list itself and not the lines printed, so entries that were skipped do not lead to
    // this message.
    if (names.empty())
        Out("Keine Eintr\xe4ge.");
    return 0;
}

int ListConnections()
{
    uint32_t rc;
    const auto list = RasControl::Connections(&rc);
    if (rc != 0)
        return Fail(rc);
    for (const DvRasConnection& c : list)
    {
        DvRasConnStatus st{};
        st.size = DVRAS_SIZE_CONN_STATUS;
        // The line can go down between listing and query. It is then still printed, with a
        // question mark as its state.
        const bool known = dvras_GetConnectStatus(c.handle, &st) == 0;
        Out(FormatC("%u\t%s\t%s\t%s\t%s", c.handle, c.entryName, known ? StateText(st.state) : "?",
                    st.phoneNumber, c.deviceName));
    }
    if (list.empty())
        Out("Keine Verbindungen.");
    return 0;
}

int ListDevices()
{
    uint32_t rc;
    for (const DvRasDevice& d : RasControl::Devices(&rc))
        Out(FormatC("%s\t%s", d.deviceType, d.deviceName));
    // Also ends the successful case, where rc is 0 and nothing more is printed.
    return Fail(rc);
}

// Completes the parsed entry with what only the running system knows, the default device and the
// password, and then has the service store it. The command is not const because the device name is
// written into its record.
int Create(DialerCommand& command)
{
    DvRasEntry& e = command.entry;
    if (command.device.empty())
    {
        uint32_t rc;
        const auto devices = RasControl::Devices(&rc);
        if (rc != 0)
            return Fail(rc);
        // Without any device the name stays empty, and whether such an entry is accepted is left
        // to CreateEntry.
        if (!devices.empty())
            std::snprintf(e.deviceName, sizeof e.deviceName, "%s", devices[0].deviceName);
    }
    std::string password;
    const char* given = std::getenv(kPasswordVariable);
    if (given)
    {
        password = Utf8ToCp1252(given);
        // The environment does not pass through ParseDialerCommand, so the round trip is repeated
        // here. Otherwise a character without a Windows-1252 form would silently store a different
        // password from the one given.
        if (Cp1252ToUtf8(password) != given)
            return Usage(std::string(kPasswordVariable) +
                         " enth\xe4lt Zeichen ohne Windows-1252-Form.");
        if (password.size() > DVRAS_MAX_PASSWORD)
            return Usage(
                FormatC("%s ist l\xe4nger als %d Zeichen.", kPasswordVariable, DVRAS_MAX_PASSWORD));
    }
    const uint32_t rc =
        RasControl::CreateEntry(command.name, e, command.user, given ? &password : nullptr);
    std::fill(password.begin(), password.end(), '\0');
    if (rc != 0)
        return Fail(rc);
    Out("Eintrag " + command.name + " angelegt.");
    return 0;
}

// Blocks until the dialer reports success or failure, printing each state on the way.
int Dial(const DialerCommand& command)
{
    DvRasConn conn = 0;
    const uint32_t rc = RasSystemDialer::Dial(
        command.name, command.timeoutMs,
        [](uint32_t state, uint32_t error)
        {
            // Notices with an error are not printed here, because Fail reports the returned code
            // and the message would appear twice.
            if (error == 0)
                Out(FormatC("Status %u: %s", state, StateText(state)));
        },
        &conn, command.number);
    if (rc != 0)
        return Fail(rc);
    Out(FormatC("Verbunden: %s, Verbindung %u", command.name.c_str(), conn));
    return 0;
}

int SetScenario(DialerCommand& command)
{
    // The scenario receives a hash of the expected password and not its text. If the variable is
    // not set, the field stays as the parser left it.
    if (const char* password = std::getenv(kPasswordVariable))
        command.scenario.passwordSha256 = RasControl::PasswordHash(Utf8ToCp1252(password));
    const uint32_t rc = RasControl::SetScenario(command.name, command.scenario);
    // Echoes the scenario as ToText writes it, so the user sees how the arguments were understood.
    if (rc == 0)
        Out("Verhalten f\xfcr " + command.name + ": " + command.scenario.ToText());
    return Fail(rc);
}

// Carries out a parsed command and returns the exit status. Every case returns by itself, so none
// falls through except HangUp, which shares its block with Drop.
int Run(DialerCommand& command)
{
    using Action = DialerCommand::Action;
    uint32_t rc = 0;
    DvRasConn conn = 0;
    switch (command.action)
    {
    case Action::Usage:
        return Usage(command.reason);
    case Action::Entries:
        return ListEntries();
    case Action::Connections:
        return ListConnections();
    case Action::Devices:
        return ListDevices();
    case Action::Create:
        return Create(command);
    case Action::Delete:
        // The assignment inside the condition keeps the code for Fail below, which is silent when
        // it is 0.
        if ((rc = dvras_DeleteEntry(command.name.c_str())) == 0)
            Out("Eintrag " + command.name + " gel\xf6scht.");
        return Fail(rc);
    case Action::Dial:
        return Dial(command);
    case Action::AutoDial:
        if ((rc = RasSystemDialer::AutoDial(command.name)) == 0)
            Out("AutoDial f\xfcr " + command.name + " erfolgreich.");
        return Fail(rc);
    case Action::HangUp:
    case Action::Drop:
    {
        const bool hangUp = command.action == Action::HangUp;
        // Both commands accept a number or an entry name, so the handle is settled first and
        // nothing is hung up when the lookup fails.
        if ((rc = ResolveConnection(command, conn)) != 0)
            return Fail(rc);
        // Hanging up goes through the system dialer as a user's action would, while Drop tells the
        // service to lose the line, which the usage text lists as error 629.
        rc = hangUp ? RasSystemDialer::HangUp(conn) : RasControl::Drop(conn);
        if (rc == 0)
            Out(FormatC("Verbindung %u %s.", conn, hangUp ? "aufgelegt" : "fallen gelassen"));
        return Fail(rc);
    }
    case Action::SetScenario:
        return SetScenario(command);
    case Action::ClearScenario:
        return Fail(RasControl::ClearScenario(command.name));
    case Action::Scenarios:
        // Prints number and behaviour in a form whose second part follows the scenario command's
        // own syntax. No error code is requested, so the status is 0 even for an empty list.
        for (const auto& [number, scenario] : RasControl::Scenarios())
            Out(number + "\t" + scenario.ToText());
        return 0;
    case Action::Timing:
        return Fail(RasControl::SetTiming(command.stepMs, command.disconnectDelayMs));
    case Action::Service:
        if ((rc = RasControl::SetEnabled(command.enable)) == 0)
            Out(command.enable ? "DF\xdc-Dienst eingeschaltet." : "DF\xdc-Dienst ausgeschaltet.");
        return Fail(rc);
    }
    // Reached only if the action holds a value outside the enumeration.
    return Usage();
}
} // namespace

int main(int argc, char** argv)
{
    // The program name is dropped, so index 0 is the command word. With no arguments the list is
    // empty and the parser answers with Usage.
    DialerCommand command = ParseDialerCommand(std::vector<std::string>(argv + 1, argv + argc));
    return Run(command);
}
