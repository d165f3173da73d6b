/*
 * Turns an error number of the dial-up service into a display text in Windows-1252. The texts sit
 * in UTF-8 in a table ordered by number; a binary search finds the row, and the row's position
 * then picks the converted copy from a list that is made on the first hit. Table and list
 * therefore have to keep the same order and length. Numbers without a row get one general text.
 * The lookup uses neither the loaded library nor InitCheck, so it also works on an object that is
 * not initialised.
 */
#include "rasdial/UT_RAS.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// One row of the table. Rows must stay in ascending order of code, with no number twice, since the
// lookup is a binary search and compares just the one row it lands on. A row for 759 would belong
// between 758 and 760; appended after 781 it would not be found, because the search would stop at
// 760 and give the general text.
struct ErrorText
{
    // The sort key, and the only field the search compares. It is unsigned and 32 bits wide like
    // m_dwDialError and m_dwLastRasError, so the comparison mixes no signs. The number stands a
    // second time inside text, for display, and nothing derives one from the other: a row that
    // changes its number needs both places edited.
    uint32_t code;
    const char* text; // UTF-8 here, Windows-1252 once loaded
};

// The dial-up service's error numbers 600 to 781 (759 and 762 have none).
constexpr ErrorText kErrorTexts[] = {
    {600, "600 Ein Vorgang wird noch ausgeführt. "},
    {601, "601 Die Portkennung ist ungültig. "},
    {602, "602 Der Port ist bereits geöffnet. "},
    {603, "603 Der Puffer des Aufrufers ist zu klein. "},
    {604, "604 Es wurden falsche Informationen angegeben. "},
    {605, "605 Die Portinformationen können nicht festgelegt werden. "},
    {606, "606 Der Port ist nicht verbunden. "},
    {607, "607 Es wurde ein ungültiges Ereignis erkannt. "},
    {608, "608 Ein angegebenes Gerät ist nicht vorhanden. "},
    {609, "609 Ein angegebener Gerätetyp ist nicht vorhanden. "},
    {610, "610 Ein angegebener Puffer ist ungültig. "},
    {611, "611 Die Route ist nicht verfügbar. "},
    {612, "612 Die Route ist nicht zugeordnet. "},
    {613, "613 Es wurde eine ungültige Komprimierung angegeben. "},
    {614, "614 Es sind nicht genügend Puffer verfügbar. "},
    {615, "615 Der Port wurde nicht gefunden. "},
    {616, "616 Eine asynchrone Anforderung steht noch aus. "},
    {617, "617 Der Port oder das Gerät wird bereits getrennt. "},
    {618, "618 Der Port ist nicht geöffnet. "},
    {619, "619 Der Port ist getrennt. "},
    {620, "620 Es sind keine Endpunkte vorhanden. "},
    {621, "621 Die Telefonbuchdatei kann nicht geöffnet werden. "},
    {622, "622 Die Telefonbuchdatei kann nicht geladen werden. "},
    {623, "623 Der Telefonbucheintrag wurde nicht gefunden. "},
    {624, "624 Die Telefonbuchdatei kann nicht geschrieben werden. "},
    {625, "625 Die Telefonbuchdatei enthält ungültige Informationen. "},
    {626, "626 Eine Zeichenfolge kann nicht geladen werden. "},
    {627, "627 Ein Schlüssel wurde nicht gefunden. "},
    {628, "628 Die Verbindung wurde getrennt. "},
    {629, "629 Die Verbindung wurde durch den Remotecomputer geschlossen. "},
    {630, "630 Die Verbindung wurde aufgrund eines Hardwarefehlers getrennt. "},
    {631, "631 Die Verbindung wurde vom Benutzer getrennt. "},
    {632, "632 Die Strukturgröße ist falsch. "},
    {633, "633 Das Modem wird bereits verwendet oder ist nicht für Hinauswählen über RAS "
          "konfiguriert. "},
    {634, "634 Ihr Computer konnte im Remotenetzwerk nicht registriert werden. "},
    {635, "635 Es ist ein unbekannter Fehler aufgetreten. "},
    {636, "636 Das an den Port angeschlossene Gerät ist nicht das erwartete Gerät. "},
    {637, "637 Eine Zeichenfolge konnte nicht umgewandelt werden. "},
    {638, "638 Die Anforderung hat das Zeitlimit überschritten. "},
    {639, "639 Es ist keine asynchrone Netzwerkverbindung verfügbar. "},
    {640, "640 Es ist ein NetBIOS-Fehler aufgetreten. "},
    {641, "641 Der Server kann keine NetBIOS-Ressourcen für den Client zuordnen. "},
    {642,
     "642 Einer der NetBIOS-Namen Ihres Computers ist im Remotenetzwerk bereits registriert. "},
    {643, "643 Ein Netzwerkadapter auf dem Server ist fehlerhaft. "},
    {644, "644 Sie erhalten keine Popup-Meldungen aus dem Netzwerk. "},
    {645, "645 Bei der Authentifizierung ist ein interner Fehler aufgetreten. "},
    {646, "646 Das Konto ist zu dieser Tageszeit nicht zur Anmeldung berechtigt. "},
    {647, "647 Das Konto ist deaktiviert. "},
    {648, "648 Das Kennwort für dieses Konto ist abgelaufen. "},
    {649, "649 Das Konto ist nicht zur Einwahl berechtigt. "},
    {650, "650 Der RAS-Server antwortet nicht. "},
    {651, "651 Das Modem (oder ein anderes Gerät) hat einen Fehler gemeldet. "},
    {652, "652 Vom Gerät kam eine unbekannte Antwort. "},
    {653, "653 Ein vom Gerät benötigtes Makro wurde im Abschnitt der INF-Datei nicht gefunden. "},
    {654, "654 Ein Befehl oder eine Antwort im Abschnitt der INF-Datei verweist auf ein nicht "
          "definiertes Makro. "},
    {655, "655 Das Makro <message> wurde im Abschnitt der INF-Datei des Geräts nicht gefunden. "},
    {656,
     "656 Das Makro <defaultoff> im Abschnitt der INF-Datei enthält ein nicht definiertes Makro. "},
    {657, "657 Die INF-Datei des Geräts konnte nicht geöffnet werden. "},
    {658,
     "658 Der Gerätename in der INF-Datei des Geräts oder in der Medien-INI-Datei ist zu lang. "},
    {659, "659 Die Medien-INI-Datei verweist auf einen unbekannten Gerätenamen. "},
    {660, "660 Die INF-Datei des Geräts enthält keine Antworten für den Befehl. "},
    {661, "661 In der INF-Datei des Geräts fehlt ein Befehl. "},
    {662, "662 Es wurde versucht, ein Makro festzulegen, das nicht im Abschnitt der INF-Datei des "
          "Geräts aufgeführt ist. "},
    {663, "663 Die Medien-INI-Datei verweist auf einen unbekannten Gerätetyp. "},
    {664, "664 Es ist nicht genügend Speicher vorhanden. "},
    {665, "665 Der Port ist nicht für RAS konfiguriert. "},
    {666, "666 Das Modem (oder ein anderes Gerät) ist nicht betriebsbereit. "},
    {667, "667 Die Medien-INI-Datei kann nicht gelesen werden. "},
    {668, "668 Die Verbindung wurde getrennt. "},
    {669, "669 Die Verwendungsangabe in der Medien-INI-Datei ist ungültig. "},
    {670, "670 Der Abschnittsname kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {671, "671 Der Gerätetyp kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {672, "672 Der Gerätename kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {673, "673 Die Verwendung kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {674, "674 Die maximale Übertragungsrate kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {675, "675 Die maximale Trägerrate kann nicht aus der Medien-INI-Datei gelesen werden. "},
    {676, "676 Die Telefonleitung ist besetzt. "},
    {677, "677 Statt eines Modems hat eine Person geantwortet. "},
    {678, "678 Keine Antwort. "},
    {679, "679 Der Träger konnte nicht ermittelt werden. "},
    {680, "680 Kein Freizeichen. "},
    {681, "681 Das Modem (oder ein anderes Gerät) hat einen allgemeinen Fehler gemeldet. "},
    {682, "682 ERROR_WRITING_SECTIONNAME "},
    {683, "683 ERROR_WRITING_DEVICETYPE "},
    {684, "684 ERROR_WRITING_DEVICENAME "},
    {685, "685 ERROR_WRITING_MAXCONNECTBPS "},
    {686, "686 ERROR_WRITING_MAXCARRIERBPS "},
    {687, "687 ERROR WRITING USAGE "},
    {688, "688 ERROR_WRITING_DEFAULTOFF "},
    {689, "689 ERROR_READING_DEFAULTOFF "},
    {690, "690 ERROR_EMPTY_INI_FILE "},
    {691, "691 Der Zugriff wurde verweigert, weil der Benutzername bzw. das Kennwort für die "
          "Domäne ungültig ist. "},
    {692, "692 Hardwarefehler im Modem (oder einem anderen angeschlosssenen Gerät). "},
    {693, "693 ERROR_NOT_BINARY_MACRO "},
    {694, "694 ERROR_DCB_NOT_FOUND "},
    {695, "695 Die Zustandsautomaten wurden nicht gestartet. "},
    {696, "696 Die Zustandsautomaten wurden bereits gestartet. "},
    {697, "697 Die Schleife der Teilantworten wurde nicht beendet. "},
    {698, "698 A response keyname in the device .INF file is not in the expected format. "},
    {699, "699 Die Antwort des Geräts hat einen Pufferüberlauf verursacht. "},
    {700, "700 Der erweiterte Befehl in der INF-Datei des Geräts ist zu lang. "},
    {701, "701 Das Gerät hat eine Übertragungsrate angefordert, die vom COM-Treiber nicht "
          "unterstützt wird. "},
    {702, "702 Device response received when none expected. "},
    {703, "703 Die Verbindung benötigt Angaben von Ihnen, aber die Anwendung erlaubt keine "
          "Benutzereingaben. "},
    {704, "704 Die Rückrufnummer ist ungültig. "},
    {705, "705 Der Autorisierungsstatus ist ungültig. "},
    {706, "706 ERROR_WRITING_INITBPS "},
    {707, "707 Es ist ein Fehler im Zusammenhang mit dem X.25-Protokoll aufgetreten. "},
    {708, "708 Das Konto ist abgelaufen. "},
    {709, "709 Beim Ändern des Kennworts in der Domäne ist ein Fehler aufgetreten. "},
    {710, "710 Bei der Kommunikation mit dem Modem wurden serielle Überlauffehler erkannt. "},
    {711, "711 Die RAS-Verwaltung konnte nicht gestartet werden. Weitere Informationen finden Sie "
          "im Ereignisprotokoll. "},
    {712,
     "712 Der Biplex-Port wird initialisiert. Warten Sie einige Sekunden, und wählen Sie erneut. "},
    {713, "713 Es sind keine aktiven ISDN-Leitungen verfügbar. "},
    {714, "714 Es sind keine ISDN-Kanäle für den Anruf verfügbar. "},
    {715, "715 Aufgrund schlechter Leitungsqualität sind zu viele Fehler aufgetreten. "},
    {716, "716 Die IP-Konfiguration für RAS ist nicht verwendbar. "},
    {717, "717 Im statischen IP-Adresspool für RAS sind keine IP-Adressen verfügbar. "},
    {718, "718 Beim Warten auf eine gültige Antwort vom Remotecomputer wurde das Zeitlimit "
          "überschritten. "},
    {719, "719 Die Verbindung wurde vom Remotecomputer beendet. "},
    {720, "720 Der Verbindungsversuch ist fehlgeschlagen, da keine PPP-Steuerungsprotokolle "
          "zwischem diesem und dem Remotecomputer ausgehandelt werden konnten. "},
    {721, "721 Der Remotecomputer antwortet nicht. "},
    {722, "722 Vom Remotecomputer wurden ungültige Daten empfangen. "},
    {723, "723 Die Rufnummer einschließlich Präfix und Suffix ist zu lang. "},
    {724,
     " 724 The IPX protocol cannot dial-out on the port because the machine is an IPX router. "},
    {725,
     "725 The IPX protocol cannot dial-in on the port because the IPX router is not installed. "},
    {726, "726 Das IPX-Protokoll kann nicht für mehr als einen Port gleichzeitig zum Hinauswählen "
          "verwendet werden. "},
    {727, "727 Cannot access TCPCFG.DLL. "},
    {728, "728 Es wurde kein IP-Adapter für RAS gefunden. "},
    {729, "729 SLIP kann erst verwendet werden, wenn das IP-Protokoll installiert ist. "},
    {730, "730 Die Registrierung des Computers ist noch nicht abgeschlossen. "},
    {731, "731 Das Protokoll ist nicht konfiguriert. "},
    {732, "732 Die PPP-Aushandlung konvergiert nicht. "},
    {733, "733 Das PPP-Steuerungsprotokoll für dieses Netzwerkprotokoll ist auf dem Server nicht "
          "verfügbar. "},
    {734, "734 PPP-Verbindungssteuerungsprotokoll wurde beendet. "},
    {735, "735 Die angeforderte Adresse wurde vom Server abgelehnt. "},
    {736, "736 Der Remotecomputer hat das Steuerungsprotokoll beendet. "},
    {737, "737 Es wurde eine Schleife erkannt. "},
    {738, "738 Der Server hat keine Adresse zugewiesen. "},
    {739, "739 Das vom Remoteserver verlangte Authentifizierungsprotokoll kann das gespeicherte "
          "Kennwort nicht verwenden. Wählen Sie erneut, und geben Sie das Kennwort ein. "},
    {740, "740 Es wurde eine ungültige Wählregel erkannt. "},
    {741, "741 Der lokale Computer unterstützt den angeforderten Verschlüsselungstyp nicht. "},
    {742, "742 Der Remotecomputer unterstützt den angeforderten Verschlüsselungstyp nicht. "},
    {743, "743 Der Remoteserver verlangt eine Verschlüsselung. "},
    {744,
     "744 Cannot use the IPX network number assigned by the remote server. Check the event log. "},
    {745, "745 ERROR_INVALID_SMM "},
    {746, "746 ERROR_SMM_UNINITIALIZED "},
    {747, "747 ERROR_NO_MAC_FOR_PORT "},
    {748, "748 ERROR_SMM_TIMEOUT "},
    {749, "749 ERROR_BAD_PHONE_NUMBER "},
    {750, "750 ERROR_WRONG_MODULE "},
    {751, "751 Die Rückrufnummer enthält ein ungültiges Zeichen. Erlaubt sind nur die Ziffern 0 "
          "bis 9, T, P, W, (, ), -, @ und das Leerzeichen. "},
    {752, "752 Beim Verarbeiten eines Skripts ist ein Syntaxfehler aufgetreten. "},
    {753, "753 Die Verbindung konnte nicht getrennt werden, da sie vom Multiprotokoll-Router "
          "erstellt wurde. "},
    {754, "754 Das System hat das Mehrfachverbindungsbündel nicht gefunden. "},
    {755, "755 Das System kann den automatischen Wählvorgang nicht ausführen, da für diese "
          "Verbindung eine benutzerdefinierte Wählhilfe angegeben ist. "},
    {756, "756 Diese Verbindung wird bereits gewählt. "},
    {757, "757 Die RAS-Dienste konnten nicht automatisch gestartet werden. Weitere Informationen "
          "finden Sie im Ereignisprotokoll. "},
    {758, "758 Die gemeinsame Nutzung der Internetverbindung ist für diese Verbindung bereits "
          "aktiviert. "},
    {760, "760 Beim Aktivieren der Routingfunktionen ist ein Fehler aufgetreten. "},
    {761, "761 Beim Aktivieren der gemeinsamen Nutzung der Internetverbindung für diese Verbindung "
          "ist ein Fehler aufgetreten. "},
    {763, "763 Die gemeinsame Nutzung der Internetverbindung kann nicht aktiviert werden. Es sind "
          "mehr als zwei LAN-Verbindungen vorhanden, die gemeinsam genutzt werden können. "},
    {764, "764 Es ist kein Smartcardleser installiert. "},
    {765,
     "765 Die gemeinsame Nutzung der Internetverbindung kann nicht aktiviert werden. Im LAN ist "
     "bereits eine Adresse konfiguriert, die für die automatische IP-Adressierung benötigt wird. "},
    {766, "766 Es wurde kein Zertifikat gefunden. Für Verbindungen mit dem L2TP-Protokoll über "
          "IPSec ist ein Computerzertifikat für IPSec erforderlich. "},
    {767, "767 Die gemeinsame Nutzung der Internetverbindung kann nicht aktiviert werden. Für die "
          "für das private Netzwerk ausgewählte LAN-Verbindung sind mehrere IP-Adressen "
          "konfiguriert. Konfigurieren Sie die LAN-Verbindung mit einer einzelnen IP-Adresse, "
          "bevor Sie die gemeinsame Nutzung der Internetverbindung erneut aktivieren. "},
    {768, "768 Der Verbindungsversuch ist fehlgeschlagen, da die Daten nicht verschlüsselt werden "
          "konnten. "},
    {769, "769 Das angegebene Ziel ist nicht erreichbar. "},
    {770, "770 Der Remotecomputer hat den Verbindungsversuch abgelehnt. "},
    {771, "771 Der Verbindungsversuch ist fehlgeschlagen, da das Netzwerk ausgelastet ist. "},
    {772, "772 Die Netzwerkhardware des Remotecomputers ist nicht mit der angeforderten Anrufart "
          "kompatibel. "},
    {773, "773 Der Verbindungsversuch ist fehlgeschlagen, da sich die Zielnummer geändert hat. "},
    {774, "774 Der Verbindungsversuch ist aufgrund eines vorübergehenden Fehlers fehlgeschlagen. "
          "Wählen Sie erneut. "},
    {775, "775 Der Anruf wurde vom Remotecomputer blockiert. "},
    {776, "776 Der Anruf konnte nicht verbunden werden, da der Remotecomputer die Funktion \"Nicht "
          "stören\" aktiviert hat. "},
    {777, "777 Der Verbindungsversuch ist fehlgeschlagen, da das Modem (oder ein anderes Gerät) "
          "auf dem Remotecomputer nicht betriebsbereit ist. "},
    {778, "778 Die Identität des Servers konnte nicht überprüft werden. "},
    {779, "779 Für Anrufe über diese Verbindung ist eine Smartcard erforderlich. "},
    {780, "780 Die versuchte Funktion ist für diese Verbindung ungültig. "},
    {781, "781 Der Verschlüsselungsversuch ist fehlgeschlagen, da kein gültiges Zertifikat "
          "gefunden wurde. "},
};

// Given for numbers without a row, such as 0, 759 or 800. Unlike the rows it carries no number, so
// a caller who wants the user to see the code must show it separately. It holds only ASCII
// characters, which are the same bytes in UTF-8 and Windows-1252, and is therefore copied without
// conversion; an umlaut added here would reach the caller as two UTF-8 bytes. With its zero it
// takes 50 bytes.
constexpr const char* kUnknownError = "Unbekannter Fehler. Bitte versuchen sie es erneut";

// The texts in the program's own code page, converted once.
const std::vector<std::string>& Texts()
{
    // A function-local static is built when control first arrives here, and the language makes
    // other threads wait until it is ready, so concurrent first calls share one finished list that
    // is only read afterwards. If the building throws, for instance for lack of memory, the list
    // counts as not built and the next call tries again. A process that never looks up a listed
    // number never pays for the conversion.
    static const std::vector<std::string> texts = []
    {
        std::vector<std::string> t;
        // Makes room for all 180 rows at once: the numbers 600 to 781 are 182, less the two gaps.
        // push_back then never has to move the strings to a larger block.
        t.reserve(std::size(kErrorTexts));
        // Adds exactly one string per row, front to back, so that t[i] belongs to kErrorTexts[i].
        // The lookup relies on this: 760 has index 159, not 160, because 759 is absent, and its
        // text must stand at 159 here too. Leaving out a row in this loop would shift every later
        // text to a wrong number.
        for (const ErrorText& e : kErrorTexts)
            t.push_back(platform::Utf8ToCp1252(e.text));
        return t;
    }();
    // Handed out by reference, so a lookup copies one text into the caller's buffer and not the
    // whole list.
    return texts;
}
} // namespace

// Writes the text with its terminating zero to out and returns 0 in each case, so the result does
// not tell whether a row was found. No length is passed, hence the 323 bytes the header asks for:
// the longest text, that of 767, has 322 characters, one byte each in Windows-1252, plus the zero.
// In UTF-8 its three umlauts would take three bytes more. Whoever adds a longer row must raise
// that figure and enlarge the callers' buffers.
int CUT_RAS::GetRASErrorString(uint32_t code, char* out)
{
    // A null buffer ends the call before the search. Nothing is written and OnError is not called,
    // unlike in the null checks of the phonebook methods, which report RASR_NULL_ARGUMENT.
    if (!out)
        return 0;
    // lower_bound gives the first row whose code is not less than the wanted one, which need not
    // be a hit. For 676 that is index 76 and the codes match. For 759 it is the row of 760 and for
    // 0 the row of 600, so the codes differ and the general text is taken. For 800 it is the end
    // position, which has no row; the end test therefore has to stand before it->code is read. The
    // distance from the start of the table is then the index into Texts().
    const auto it = std::lower_bound(std::begin(kErrorTexts), std::end(kErrorTexts), code,
                                     [](const ErrorText& e, uint32_t c) { return e.code < c; });
    // There is no system message table here: other codes get the general text.
    if (it == std::end(kErrorTexts) || it->code != code)
        std::strcpy(out, kUnknownError);
    else
        std::strcpy(out, Texts()[static_cast<size_t>(it - std::begin(kErrorTexts))].c_str());
    return 0;
}

// Gives the text for the number in m_dwDialError, not for m_dwLastRasError, so a failure of a
// phonebook method does not show up here; such a number has to go to GetRASErrorString directly.
// The field starts at 0, which has no row, so as long as no error is recorded the caller gets the
// general text and not an empty string. The buffer needs the same 323 bytes.
int CUT_RAS::GetRASDialErrorString(char* out)
{
    // The atomic is read once, into a parameter passed by value. If its value changes on another
    // thread during the lookup, search and comparison still work on the one number they started
    // with. Two calls in a row may give different texts.
    return GetRASErrorString(m_dwDialError, out);
}
