// dalvano-dialer: the system's own dialer on the command line, for users and
// tests that act as "a program outside Dalvano". The exit status is the
// service's error number (modulo 256, never 0 for a failure).
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "platform/ras/RasApi.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasState.h"
#include "platform/ras/RasSystemDialer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace
{
constexpr int kUsage = 2;
constexpr const char* kPasswordVariable = "DALVANO_DIALER_PASSWORD";

// Texts are Windows-1252 inside, UTF-8 on the terminal.
void Out(const std::string& text)
{
    std::fputs(Cp1252ToUtf8(text + "\n").c_str(), stdout);
}
void Err(const std::string& text)
{
    std::fputs(Cp1252ToUtf8(text + "\n").c_str(), stderr);
}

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

int Fail(uint32_t code)
{
    if (code == 0)
        return 0;
    Err(FormatC("Fehler %u: %s", code, ErrorText(code)));
    if (code == DVRAS_ERROR_CANNOT_LOAD_PHONEBOOK)
    {
        RasStateStore store(RasStateStore::Mode::Read);
        if (!store.Problem().empty())
            Err(store.Problem());
    }
    return (code & 0xff) != 0 ? static_cast<int>(code & 0xff) : 255;
}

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
        "  dial NAME [--timeout MS]     w\xe4hlen (\xfc"
        "ber die Custom-Dial-Bibliothek, wenn der "
        "Eintrag eine nennt)\n"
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

// Milliseconds or a connection number, from min on.
bool ParseCount(const std::string& text, uint32_t min, uint32_t& out)
{
    return RasParseDecimal(text, out) && out >= min;
}

// A connection number, or the newest connection of an entry.
bool ResolveConnection(const std::string& text, DvRasConn& conn, uint32_t& rc)
{
    bool isNumber = !text.empty();
    for (char c : text)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (isNumber)
    {
        rc = 0;
        return ParseCount(text, 1, conn);
    }
    conn = 0;
    for (const DvRasConnection& c : RasControl::Connections(&rc))
        if (text == c.entryName && c.handle > conn)
            conn = c.handle;
    if (rc == 0 && conn == 0)
        rc = DVRAS_ERROR_INVALID_HANDLE;
    return rc == 0;
}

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
        if (dvras_GetEntryProperties(name.name, &e, &size) != 0)
            continue;
        std::string line = FormatC("%s\t%s%s%s\t%s", name.name, e.areaCode,
                                   e.areaCode[0] ? " " : "", e.localNumber, e.deviceName);
        if (e.customDialDll[0])
            line += std::string("\tCustom-Dial: ") + e.customDialDll;
        if (e.autoDialDll[0])
            line += std::string("\tAutoDial: ") + e.autoDialDll + " " + e.autoDialFunction;
        Out(line);
    }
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
    return Fail(rc);
}

// False when the text does not fit the field: nothing is cut off unseen.
template <size_t N> bool Put(char (&field)[N], const std::string& text)
{
    if (text.size() >= N || text.find('\0') != std::string::npos)
        return false;
    std::snprintf(field, N, "%s", text.c_str());
    return true;
}

std::string TooLong(const std::string& what, size_t max)
{
    return FormatC("%s ist l\xe4nger als %zu Zeichen.", what.c_str(), max);
}

int Create(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    e.options = 0x318;
    e.countryId = 49;
    e.countryCode = 49;
    e.netProtocols = 4;
    e.framingProtocol = 1;
    if (!Put(e.localNumber, args[1]))
        return Usage(TooLong("Die Nummer", DVRAS_MAX_PHONE_NUMBER));
    std::string device, user;
    for (size_t i = 2; i < args.size(); ++i)
    {
        if (i + 1 >= args.size())
            return Usage();
        const std::string& opt = args[i];
        const std::string& value = args[++i];
        bool fits = true;
        size_t max = DVRAS_MAX_PATH;
        if (opt == "--area")
        {
            fits = Put(e.areaCode, value);
            max = DVRAS_MAX_AREA_CODE;
            e.options |= 1; // dial with the area code
        }
        else if (opt == "--device")
        {
            device = value;
            fits = value.size() <= DVRAS_MAX_DEVICE_NAME;
            max = DVRAS_MAX_DEVICE_NAME;
        }
        else if (opt == "--user")
        {
            user = value;
            fits = value.size() <= DVRAS_MAX_USER_NAME;
            max = DVRAS_MAX_USER_NAME;
        }
        else if (opt == "--custom-dial")
            fits = Put(e.customDialDll, value);
        else if (opt == "--autodial")
        {
            fits = Put(e.autoDialDll, value);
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
    if (device.empty())
    {
        uint32_t rc;
        const auto devices = RasControl::Devices(&rc);
        if (rc != 0)
            return Fail(rc);
        device = devices.empty() ? "" : devices[0].deviceName;
    }
    Put(e.deviceName, device);
    std::string password;
    const char* given = std::getenv(kPasswordVariable);
    if (given)
    {
        password = Utf8ToCp1252(given);
        if (Cp1252ToUtf8(password) != given)
            return Usage(std::string(kPasswordVariable) +
                         " enth\xe4lt Zeichen ohne Windows-1252-Form.");
        if (password.size() > DVRAS_MAX_PASSWORD)
            return Usage(TooLong(kPasswordVariable, DVRAS_MAX_PASSWORD));
    }
    const uint32_t rc = RasControl::CreateEntry(args[0], e, user, given ? &password : nullptr);
    std::fill(password.begin(), password.end(), '\0');
    if (rc != 0)
        return Fail(rc);
    Out("Eintrag " + args[0] + " angelegt.");
    return 0;
}

int Dial(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage();
    uint32_t timeoutMs = 60000;
    if (args.size() == 3 && args[1] == "--timeout")
    {
        if (!ParseCount(args[2], 1, timeoutMs))
            return Usage("--timeout braucht eine ganze Zahl von Millisekunden (1 bis 4294967295).");
    }
    else if (args.size() != 1)
        return Usage();
    DvRasConn conn = 0;
    const uint32_t rc = RasSystemDialer::Dial(
        args[0], timeoutMs,
        [](uint32_t state, uint32_t error)
        {
            if (error == 0)
                Out(FormatC("Status %u: %s", state, StateText(state)));
        },
        &conn);
    if (rc != 0)
        return Fail(rc);
    Out(FormatC("Verbunden: %s, Verbindung %u", args[0].c_str(), conn));
    return 0;
}

int Scenario(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    if (args[1] == "clear" && args.size() == 2)
        return Fail(RasControl::ClearScenario(args[0]));
    std::string text;
    for (size_t i = 1; i < args.size(); ++i)
        text += (i > 1 ? " " : "") + args[i];
    RasScenario scenario;
    if (!RasScenario::FromText(text, scenario))
        return Usage();
    if (const char* password = std::getenv(kPasswordVariable))
        scenario.passwordSha256 = RasControl::PasswordHash(Utf8ToCp1252(password));
    const uint32_t rc = RasControl::SetScenario(args[0], scenario);
    if (rc == 0)
        Out("Verhalten f\xfcr " + args[0] + ": " + scenario.ToText());
    return Fail(rc);
}

int Run(const std::string& command, const std::vector<std::string>& args)
{
    uint32_t rc = 0;
    DvRasConn conn = 0;
    if (command == "entries" && args.empty())
        return ListEntries();
    if (command == "connections" && args.empty())
        return ListConnections();
    if (command == "devices" && args.empty())
        return ListDevices();
    if (command == "create")
        return Create(args);
    if (command == "delete" && args.size() == 1)
    {
        if ((rc = dvras_DeleteEntry(args[0].c_str())) == 0)
            Out("Eintrag " + args[0] + " gel\xf6scht.");
        return Fail(rc);
    }
    if (command == "dial")
        return Dial(args);
    if (command == "autodial" && args.size() == 1)
    {
        if ((rc = RasSystemDialer::AutoDial(args[0])) == 0)
            Out("AutoDial f\xfcr " + args[0] + " erfolgreich.");
        return Fail(rc);
    }
    if ((command == "hangup" || command == "drop") && args.size() == 1)
    {
        if (!ResolveConnection(args[0], conn, rc))
            return rc != 0 ? Fail(rc)
                           : Usage("Eine Verbindungsnummer reicht von 1 bis 4294967295.");
        rc = command == "hangup" ? RasSystemDialer::HangUp(conn) : RasControl::Drop(conn);
        if (rc == 0)
            Out(FormatC("Verbindung %u %s.", conn,
                        command == "hangup" ? "aufgelegt" : "fallen gelassen"));
        return Fail(rc);
    }
    if (command == "scenario")
        return Scenario(args);
    if (command == "scenarios" && args.empty())
    {
        for (const auto& [number, scenario] : RasControl::Scenarios())
            Out(number + "\t" + scenario.ToText());
        return 0;
    }
    if (command == "timing" && args.size() == 2)
    {
        uint32_t step = 0, delay = 0;
        if (!ParseCount(args[0], 0, step) || !ParseCount(args[1], 0, delay))
            return Usage("Zeiten sind ganze Zahlen von Millisekunden (0 bis 4294967295).");
        return Fail(RasControl::SetTiming(step, delay));
    }
    if (command == "service" && args.size() == 1 && (args[0] == "on" || args[0] == "off"))
    {
        if ((rc = RasControl::SetEnabled(args[0] == "on")) == 0)
            Out(args[0] == "on" ? "DF\xdc-Dienst eingeschaltet." : "DF\xdc-Dienst ausgeschaltet.");
        return Fail(rc);
    }
    return Usage();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i)
    {
        // Two names that differ only in what has no Windows-1252 form must
        // not become the same name.
        const std::string text = Utf8ToCp1252(argv[i]);
        if (Cp1252ToUtf8(text) != argv[i])
            return Usage(FormatC("Argument %d enth\xe4lt Zeichen ohne Windows-1252-Form "
                                 "(oder ist kein g\xfcltiges UTF-8).",
                                 i - 1));
        args.push_back(text);
    }
    return Run(argv[1], args);
}
