/*
 * Tests the table that maps a number to a text, both as an object of its own and as the one the
 * process shares. A table file is UTF-8 with a number, a tab and a text on each line; lookups give
 * Windows-1252. Two tests check the shipped file against quoted texts and exact bytes, one feeds
 * Parse a small text with good and bad lines, and the last points the table behind ProgramString
 * at other files. That last test changes state of the whole process, so it ends with the shipped
 * file set.
 */
#include "platform/base/StringTable.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

namespace
{
// One expected entry. The literals are what a lookup should return, not what the file holds: \n
// here is a real line feed, which the file writes as a backslash and an n, while \\b is a
// backslash and a b that the table hands on unchanged. A number may stand here once, but two
// numbers may share a text, as 5644 and 5645 do.
struct Quoted
{
    unsigned id;
    const char* text; // UTF-8, as the program's windows and messages quote it
};

// Every text the program looks up by its number and whose words are given.
const Quoted kQuoted[] = {
    {4, "Klicken Sie hier um zur Kostenaufstellung von Gestern zu gelangen"},
    {5, "Klicken Sie hier um zur Kostenaufstellung von dieser Woche zu gelangen"},
    {6, "Klicken Sie hier um zur Kostenaufstellung von diesem Monat zu gelangen"},
    {7, "Klicken Sie hier um Ihren persönlichen Abrechnungszeitraum zu erstellen"},
    {8, "Klicken Sie hier um zur Freiminutenverwaltung zu gelangen"},
    {101, "Inf&o über Dalvano 3.0..."},
    {116, "3.00"},
    {117, ".001"},
    {123, "Wizard"},
    {126, "Einmal täglich"},
    {138, "Korvex Dalvano 3.0"},
    {146, "Der Verbindungsaufbau zum gewählten Anbieter ist fehlgeschlagen.\r\n"
          "Fehler -"},
    {147, "Es ist noch eine Verbindung aktiv!"},
    {201, "Wichtiger Hinweis bei anmeldepflichtigen Freenet Internet-Call-by-Call Zugängen !!!\r\n"
          "\r\n"
          "Bitte achten Sie unbedingt darauf, das Sie im Dalvano auch den Internet-by-Call Zugang "
          "auswählen, für den Sie sich bei Freenet registriert haben. Vergleichen Sie Ihre Auswahl "
          "bitte mit dem im Anschreiben von Freenet genannten Tarif.\n"
          "Freenet identifiziert seine User nicht über die Kombination aus Username und Passwort "
          "sondern über die Telefonnummer. Falls Sie hier den \"falschen\" Tarif wählen, verbindet "
          "Sie Dalvano trotzdem mit Freenet, berechnet allerdings den Internet-by-Call Tarif ohne "
          "Anmeldung. Dieser ist teuerer. \n"
          "Aus diesem Grund achten Sie bitte darauf, das richtige Angebot auszuwählen."},
    {5102,
     "Das DFÜ-Netzwerk ist nicht oder in der falschen Version (min. DUN 1.3) installiert. Bitte "
     "installieren Sie das DFÜ-Netzwerk nach oder wenden Sie sich an den Microsoft Support!"},
    {5104, "Dalvano 3.0"},
    {5105,
     "Die Dalvano Installation ist defekt . Der Applikationspfad kann nicht gesetzt werden. \r\n"
     "Bitte installieren sie den Dalvano neu!"},
    {5107,
     "DFÜ-Netzwerkeintrag \"Dalvano2000\" konnte nicht erzeugt werden. Programm wird beendet!"},
    {5114, "Fehler beim Lesen der Zuordnungsdaten ( Pelko.dat )!"},
    {5115, "Es ist noch eine Verbindung aktiv !\n"
           "Wenn Sie das Programm beenden, wird\n"
           "die Verbindung ebenfalls getrennt!\n"
           "Programm beenden?"},
    {5116, "Fehler beim Löschen einer Zuordnung! "},
    {5117, "Die Feiertagsliste konnte nicht gelesen werden.\n"
           "Bitte starten Sie die Reparaturroutine der Installation."},
    {5118, "Die Tarifinformationen konnten nicht korrekt gelesen werden.\n"
           "Bitte starten Sie die Reparaturroutine der Installation und\n"
           "starten danach den Download für eine aktuelle Tarifliste."},
    {5119, "Wollen sie wirklich für den von Ihnen gewählten Anbieter einen eigenen "
           "DFÜ-Netzwerkeintrag anlegen?"},
    {5120, "Dies ist ein Default-Anbieter, Verbindungspreise ohne Gewähr! "},
    {5121, "Achtung: Informationen wie Anmeldungsdaten oder spezielle DFÜ-Parametereinstellungen "
           "gehen verloren.\n"
           "Soll der registrierte bzw. individuell zugeordnete Eintrag wirklich gelöscht werden?"},
    {5122, "Achtung im Expertenmodus können Sie Änderungen im DFÜ-Netzwerk vornehmen, \n"
           "die gute Kenntnisse des DFÜ-Netzwerkes voraussetzen!\n"
           "\n"
           "Möchten Sie den Expertenmodus aktivieren?"},
    {5123, "Korvex Dalvano informiert: \n"
           "\n"
           "Es sind neue Tarifdaten vorhanden!\r\n"
           "Möchten Sie diese jetzt herunterladen?"},
    {5124, "Ihre Freiminuten sind verbraucht!"},
    {5125, "Achtung! Im Expertenmodus können Sie nicht umkehrbare Änderungen im Autostart-Menü "
           "vornehmen, \n"
           "die gute Computerkenntnisse voraussetzen!\n"
           "\n"
           "Möchten Sie den Expertenmodus aktivieren?"},
    {5126, "Fehler beim initialisieren der Windows Sockets. Wenden Sie sich bitte an den Dalvano "
           "Support!"},
    {5133, "\\bBenutzerdefinierte Rechnung\\b\n"
           "\n"
           "Hier können Sie sich ihren eigenen Abrechnungszeitraum erstellen.\n"
           "Geben Sie, wie in dem Beispiel, Tag, Monat, Jahr, Stunde und Minute an.\n"
           "Beachten Sie bei der Eingabe das Datumsformat TT.MM.JJJJ.\n"
           "Klicken Sie auf \"Anzeigen\", um eine Aufstellung der Online-Kosten von Ihrem "
           "individuell gewählten Zeitraum zu erhalten.\n"
           "\n"
           "Die Berechnung beruht auf den von Ihnen angegebenen Daten und der Tarifliste des "
           "Dalvanos. Bitte geben Sie alle Daten mit äußerster Sorgfalt an, da die Berechnung "
           "sonst keine korrekten Ergebnisse liefern kann."},
    {5136, "Sind Sie Mailvork Anwender, dann haben Sie hier die Möglichkeit, Ihren Benutzernamen "
           "und Ihr Passwort für Ihr Mailvork-Postfach einzutragen. Sie erfahren dann sofort nach "
           "der Einwahl ins Internet über den Dalvano, ob Sie Post haben.\n"
           "\n"},
    {5137, "\\bAuswahlfeld \"Bei jeder Einwahl abfragen\"\\b\n"
           "Mit der Aktivierung fragt der Dalvano Ihr Mailvork-Postfach bei jeder Neueinwahl ab, "
           "ob Sie Post haben oder nicht. Sie müssen eine gültige Kombination aus Benutzername und "
           "Passwort angeben und abspeichern, damit der Dalvano Ihr Postfach abfragen kann.\n"
           "\n"},
    {5140, "\n"
           "\n"
           "Eine ausführliche Hilfe zum Programm erhalten Sie unter: "},
    {5504, "Nur manuell"},
    {5508, "Dieser Anbieter ist nur nach Anmeldung verfügbar !\r\n"
           "Wenn Sie sich bereits angemeldet haben, können Sie\r\n"
           "hier einen neuen Eintrag im DFÜ-Netzwerk erstellen.\r\n"
           "Soll ein neuer Eintrag erstellt werden?"},
    {5510, "Bitte tragen Sie ein gültiges DFÜ-Gerät ein!"},
    {5513, "Die Datei WININET.DLL fehlt!\r\n"
           "Bitte Installieren Sie den Internet Explorer ab Version 4.0,\r\n"
           "da dieser gewisse Funktionalitäten zur Verfügung stellt,\r\n"
           "die der Dalvano benötigt!"},
    {5543, "Hier können Sie den Typ des Modems oder der ISDN-Karte wählen, mit dem Sie der Dalvano "
           "mit dem Internet verbinden soll.\n"
           "\n"
           "Bitte schauen Sie in die Herstellerunterlagen Ihres Modems oder Ihrer ISDN-Karte.\n"
           "\n"
           "\n"
           "Das Feld Wählstring kann für gewöhnlich leer bleiben. Nur in einigen wenigen Fällen "
           "müssen hier Werte eingetragen werden, die für die korrekte Verbindung über Ihr "
           "Telefonsystem notwendig sind.\n"
           "\n"
           "- Wenn Sie das Impulswahl-Verfahren (IWV) nutzen, geben Sie als erstes Zeichen ein "
           "\\b\"P\"\\b ein.\n"
           "- Wenn sie eine Telefonanalge verwenden, welche eine Ziffer zur Amtsholung benötigt, "
           "tragen Sie diese in den Wählstring ein (z.B. \"0\")\n"
           "- Sollte Ihr Modem nach der Amtsholungsziffer eine Wählpause benötigen, geben Sie "
           "bitte \\b\",w\"\\b ein.\n"
           "- Wenn Sie einen anderen Standard-Netzbetreiber als die Deutsche Telekom haben "
           "(Preselection), müssen Sie, je nach Anbieter, die Netzbetreibervorwahl \\b\"01033\"\\b "
           "für die Deutsche Telekom AG eintragen.\n"
           "\n"},
    {5548, "Der Dalvano informiert! Sie können jetzt mit einem\n"
           "billigeren Tarif noch günstiger im Internet surfen.\n"
           "Möchten Sie sich jetzt mit dem günstigsten Anbieter einwählen?"},
    {5549, "Sie haben diesem Anbieter bereits einem DFÜ-Netzwerkeintrag zugeordnet."},
    {5551, "\\bKorvex Dalvano Neue DFÜ-Verbindung anlegen\\b\n"
           "\n"
           "1. Tragen Sie in das Feld \"Benutzername\" den Benutzernamen ein, den Sie beim "
           "Anbieter angegeben haben.\n"
           "2. Tragen Sie in das Feld \"Passwort\" das Passwort ein, das Sie beim Anbieter "
           "angegeben haben.\n"
           "3. Klicken Sie das Auswahlfeld \"Passwort speichern\" an, um das Passwort für diesen "
           "Anbieter zu sichern.\n"
           "4. Tragen Sie in das Feld \"Tag der Freischaltung\" das Datum ein, an dem Ihr "
           "Internetzugang über diesen Anbieter freigeschaltet wurde. Achtung: Auf dieser Angabe "
           "basiert die Kostenberechnung.\n"
           "5. Klicken Sie auf \"OK\". Die neue DFÜ-Verbindung ist hergestellt und vom Dalvano "
           "verwaltbar.\n"
           "\n"
           "Falls es sich um einen Anbieter handelt der Ihnen Freiminuten gewährt, öffnet sich ein "
           "Dialogfenster \"Freiminuten\"."},
    {5555, "#Print {display:none;}\n"
           "#NoPrint {}"},
    {5556, "#Print {}\n"
           "#NoPrint {display:none;}"},
    {5586, "Klicken Sie hier um zur Kostenaufstellung von Heute zu gelangen"},
    {5588, "Bei der Erkennung des von Ihnen gewählten DFÜ-Devices sind Probleme aufgetreten.\n"
           "Bitte nehmen Sie diese Einstellung daher direkt über \"Expertenmodus - DFÜ "
           "Netzwerkeinstellungen\" für den Standardeintrag vor!"},
    {5593, "Achtung!\n"
           "Die Verbindung wurde ausserhalb des Dalvanos getrennt. Es besteht die Gefahr, dass "
           "sich ein 0190 bzw. 0900 Dialer Programm über Ihr DFÜ Netzwerk einwählt."},
    {5594, "Sie haben zur Zeit  %d  ungelesene E-Mail(s)!"},
    {5595, "Sie haben zur Zeit keine ungelesenen Mails!"},
    {5596, "\n"
           "Möchten Sie Ihr Mailvork Postfach öffnen?"},
    {5599,
     "\\bAnbieter-Test\\b\n"
     "Der Anbieter-Test ist eine Aktion von Korvex, die Übertragungsgeschwindigkeit von Anbietern "
     "zu testen und Ihnen, unseren Nutzern, zur Verfügung zu stellen.\n"
     "Sie haben so eine Vergleichsmöglichkeit über die jeweilig aktuelle "
     "Verbindungsgeschwindigkeit der einzelnen Internet-Anbieter.\n"
     "\n"
     "Sie müssen lediglich den Anbieter-Test aktivieren und das Test-Intervall - ob bei jeder "
     "Einwahl oder nur bei der ersten Einwahl des Tages die Geschwindigkeit getestet werden soll - "
     "angeben. Der Anbieter-Test wird dann bei der nächsten Einwahl ins Internet aktiviert.\n"
     "\n"},
    {5600,
     "Das Funktionsprinzip ist denkbar einfach. Es wird lediglich die Zeit gemessen, die Sie von "
     "Ihrem Rechner mit dem von Ihnen gewählten Internetanbieter benötigen, um eine definierte "
     "Datenmenge herunterzuladen. Diese Datenmenge ist die Tarifdatei des Dalvano, die Sie sowieso "
     "regelmäßig herunterladen sollten, um immer über die aktuellsten Tarifdaten zu verfügen.\n"
     "\n"
     "Die Zeit, die Sie zum Herunterladen benötigt haben, ist für Ihren Standort ausschlaggebend. "
     "Der Wert wird Ihnen in kbyte/s angezeigt.\n"
     "\n"},
    {5601, "\\bAuswahlfeld \"Anbieter-Test aktivieren bei\"\\b\n"
           "Klicken Sie auf das Auswahlfeld, um am Anbieter-Test teilzunehmen und damit immer "
           "aktuell über die schnellsten Internetanbieter zu verfügen.\n"
           "\n"
           "\\bTest-Intervall\\b\n"
           "Wählen Sie nun bitte noch aus dem Auswahlmenü die Häufigkeit, mit der Sie am "
           "Anbieter-Test teilnehmen möchten.\n"
           "\n"},
    {5602,
     "\\bAuswahlfeld \"Postfach öffnen\"\\b\n"
     "Diese Option wird erst nach der Aktivierung des Auswahlfeldes \"Bei jeder Einwahl abfragen\" "
     "wählbar.\n"
     "Eine Aktivierung dieser Option ermöglicht eine direkte Öffnung Ihres Mailvork-Postfaches. "
     "Sie haben dann nach der Einwahl ins Internet und der Information, ob Sie Post haben, die "
     "Möglichkeit, sich direkt mit Ihrem Mailvork-Postfach verbinden zu lassen. \n"
     "\n"},
    {5605, "Bitte beachten Sie, dass die aufgeführten Kosten nur ein Näherungswert sind\n"
           "und ausschließlich zu Ihrer Information dienen. Für die Richtigkeit der\n"
           "gemachten Angaben übernimmt die Firma Korvex AG keine Gewähr. Aus\n"
           "technischen Gründen können die tatsächlich angefallenen Gebühren von den\n"
           "hier aufgeführten abweichen.<br><br>Verb.geb.= die anfallende Verbindungsgebühr in "
           "Cent pro Minute.  Die\n"
           "ausführliche Legende der Kostenübersicht finden Sie unter\n"},
    {5614, "\\bExperten Modus\\b\n"
           "Wählen Sie den Expertenmodus, haben Sie die Möglichkeit, den Dialerschutz des Korvex "
           "Dalvanos individuell einzurichten."},
    {5620, "\\bBenutzername:\\b\n"
           "Geben Sie hier Ihren Mailvork-Benutzernamen ein. Ihr Benutzername ist der erste Teil "
           "Ihrer E-Mail-Adresse bei Mailvork. Bei der Adresse max.muster@mailvork.example zum "
           "Beispiel ist der Benutzername max.muster.\n"
           "\n"
           "\\bPasswort:\\b\n"
           "Geben Sie hier Ihr Mailvork-Passwort ein. Bitte achten Sie auf die Groß- und "
           "Kleinschreibung.\n"
           "\n"
           "\\bPasswort speichern:\\b\n"
           "Aktivieren Sie dieses Auswahlfeld, um Ihr Passwort zu speichern und somit bei jeder "
           "Einwahl freizugeben."},
    {5623, "\\bÜbernahme bereits bestehender DFÜ-Verbindungen:\\b\n"
           "Hier können Sie die von Ihnen bereits angelegten DFÜ-Verbindungen in den Dalvano "
           "übernehmen und verwalten lassen. Der Dalvano übernimmt alle ihm bekannten Einträge, "
           "die auf Ihrem System vorhanden sind.\n"
           "Klicken Sie auf \"Übernehmen\" um Ihre bestehenden Verbindungen vom Dalvano verwalten "
           "zu lassen."},
    {5626,
     "Achtung!\n"
     "Möglicherweise befindet sich eine 0190 bzw 0900 Telefon-Nr. in diesem DFÜ-Netzwerk-Eintrag.\n"
     "Wir empfehlen, diese Einträge genau zu prüfen und ggf. zu löschen. Deshalb wird die "
     "Verbindung über den Dalvano nicht hergestellt."},
    {5627, "Achtung!\n"
           "Es besteht eine 2. Verbindung, die nicht vom Dalvano hergestellt wurde.\n"
           "Möglicherweise hat sich ein 0190 bzw. 0900 Dialer-Programm eingewählt."},
    {5631, "Allgemein"},
    {5632, "Erlaubte DFÜ-Verbindungen"},
    {5633, "Erlaubte Rufnummern"},
    {5634, "Autostart-Menü"},
    {5635, "Name"},
    {5636, "Rufnummer"},
    {5637, "Nur warnen, Verbindung zulassen"},
    {5638, "Deaktiviert"},
    {5639, "Bei verdächtigen Rufnummern warnen und trennen"},
    {5640, "Bei nicht erlaubten Verbindungen warnen und trennen"},
    {5641, "Bei DFÜ-Verbindungen mit verdächtigen Rufnummern warnen"},
    {5642, "Generell bei Veränderungen der Netzwerkverbindungen warnen"},
    {5643, "Bei Veränderungen im Autostart-Menü warnen"},
    {5644, "Potentielle Dialervorwahlen"},
    {5645, "Potentielle Dialervorwahlen"},
    {5646, "Es wurde ein Einwahlversuch mit einer verdächtigen Rufnummer festgestellt. Es könnte "
           "sich dabei um einen Dialer handeln. Bitte überprüfen Sie diesen Eintrag."},
    {5647, "Es wurde eine neuee DFÜ-Verbindung festgestellt. Es könnte sich dabei um einen Dialer "
           "handeln. Bitte überprüfen Sie diesen Eintrag."},
    {5648, "Eintrag"},
    {5649, "Anwendung"},
    {5650, "Typ"},
    {5651, "\\bKonfigurieren des Dialerschutzes:\\b\n"
           "Hier stellen Sie die grundlegenden Funktionen des Dialerschutzes ein\n"
           "\n"
           "\\bDialerschutz aktivieren\\b\n"
           "Aktiviert bzw. deaktiviert generell den Dialerschutz.\n"
           "\n"
           "\\bVerbindung überwachen\\b\n"
           "Ermöglicht die Überwachung der Einwahl von DFÜ-Einträgen.\n"
           "\\b    Deaktiviert:\\b Deaktiviert die Verbindungsüberwachung\n"
           "\\b    Bei verdächtigen Rufnummern warnen und Trennen:\\b Überwachung der "
           "Internetverbindungen ohne die eingewählte Verbindung zu Trennen. Es wird über "
           "Meldungsfenster gewarnt.\n"
           "\\b    Bei verdächtigen Rufnummern warnen und Trennen:\\b Bei Interneteinwahlen mit "
           "bestimmten \"teuren\" Vorwahlen, wie 0190, 0900, wird die Verbindung sofort getrennt "
           "und der Nutzer über ein Meldungsfenster informiert\n"
           "\\b    Bei nicht erlaubten Verbindungen warnen und Trennen:\\b Bei allen nicht extra "
           "freigegebenen Verbindungen wird unabhängig von der Rufnummer die Verbindung getrennt "
           "und der Nutzer über ein Meldungsfenster informiert.\n"
           "\n"},
    {5652, "\\bNetzwerkverbindungen überwachen\\b\n"
           " Erlaubt die Überwachung der Netzwerkverbindungen. Werden neue DFÜ Verbindungen "
           "erkannt, erfolgt eine Warnung.\n"
           "\\b    Deaktiviert:\\b Deaktiviert nur dieses Feature\n"
           "\\b    Bei DFÜ-Verbindunegn mit verdächtigen Rufnummern warnen:\\b Bei Rufnummern mit "
           "Vorwahlen, die zu einem Dialer gehören könnten (0190, 0900) wird gewarnt\n"
           "\\b    Generell bei Veränderungen in den Netzwerkverbindungen warnen:\\b Es wird "
           "generell gewarnt, wenn neue DFÜ-Verbindungen entdeckt werden.\n"
           "\n"
           "\\bAutostart-Menü überwachen\\b\n"
           "Viele Dialer tragen sich nach der Installation in die Autostart ein. Der Dalvano "
           "entdeckt diese und informiert den Nutzer.\n"
           "\\b    Deaktiviert:\\b Deaktiviert dieses Feature\n"
           "\\b    Bei Veränderungen in der Autostart-Menü warnen:\\b Informiert den Nutzer bei "
           "Änderungen in der Autostart."},
    {5653, "\\bKonfigurieren der potentieller Dialervorwahlen\\b Die Liste enthält bereits viele "
           "mögliche Vorwahlen, welche Dialer benutzen. Falls Ihnen weitere bekannt sind, können "
           "Sie diese hier hinzufügen.\n"
           "\n"
           "\\bHinzufügen\\b\n"
           "Hinzufügen einer neuen Vorwahl.\n"
           "\n"
           "\\bÄndern\\b\n"
           "Ändern der vorhandenen Vorwahl\n"
           "\n"
           "\\bLöschen\\b\n"
           "Löschen der vorhandenen Vorwahl"},
    {5654, "\\bKonfigurieren der erlaubten Internetverbindungen\\b\n"
           "Die Liste enthält alle vorhandenen Internetverbindungen. Mit Klick auf den Eintrag in "
           "der Liste können Sie der Verbindung die Einwahl erlauben oder verbieten."},
    {5655,
     "\\bKonfigurieren der Rufnummern, welche sich in das Internet einwählen dürfen.\\b\n"
     "Hier können Rufnummern eingetragen werden, welche sich in das Internet einwählen dürfen.\n"
     "\n"
     "\\bHinzufügen\\b\n"
     "Hinzufügen einer neuen Rufnummer.\n"
     "\n"
     "\\bÄndern\\b\n"
     "Ändern der vorhandenen Rufnummer\n"
     "\n"
     "\\bLöschen\\b\n"
     "Löschen der vorhandenen Rufnummer"},
    {5656, "\\bEinträge des Autostart-Menüs\\b\n"
           "Hier sind alle Einträge des Autostart-Menüs dargestellt. Es wird Ihnen die Möglichkei "
           "gegeben, Einträge zu löschen.\n"
           "\n"
           "\\bDatei löschen\\b\n"
           "Ermöglicht Ihnen den Eintrag der Autostart zu löschen.\n"
           "\n"
           "\\bRegistry-Eintrag löschen\\b\n"
           "Gibt Ihnen die Möglichkeit, den Eintrag der Autostart in der Registry zu löschen."},
    {5657, "Die Verbindung %s mit der Rufnummer %s konnte nicht getrennt werden. Falls es sich um "
           "eine Dialerrufnummer handelt, trennen Sie die Verbindung bitte manuell"},
    {5658, "Beschreibung"},
    {5659, "Die gewünschte Vorwahl ist bereits registriert. Möchten Sie den vorhandenen Eintrag "
           "durch den aktuelleren ersetzen?"},
};

// Texts the program looks up by number whose content is described only:
// help texts of dialogs, and the support notice of a broken installation.
const unsigned kDescribed[] = {144, 5134, 5135, 5138, 5139, 5550, 5559, 5560, 5609, 5610};

// The copy the build lays out, not the one in the source folder, so the tests also notice when a
// build step drops or changes entries. It is built from literals and depends on no other object,
// so it is ready before the tests run.
const std::string kShipped = DALVANO_BINARY_DIR "/data/Dalvano.strings";
} // namespace

// Walks both lists against one loaded table. The quoted texts must match byte for byte, with their
// blanks at line ends, their mix of \r\n and \n and their spelling as it stands, so a correction
// in the data file fails here until the quote is changed with it. Numbers that neither list names
// are not looked at; a new entry needs a line in kQuoted to be covered.
TEST(StringTable, EveryQuotedTextIsShippedAsQuoted)
{
    StringTable table;
    ASSERT_TRUE(table.LoadFile(kShipped));
    for (const Quoted& q : kQuoted)
    {
        // Asked before Get, because Get gives an empty string for an unknown number and the
        // failure would then look like a wrong text. ASSERT leaves the whole test at the first
        // missing number, while a differing text in the next check lets the loop go on.
        ASSERT_TRUE(table.Has(q.id)) << q.id;
        // The quote is UTF-8 and the table holds one byte for a character, so the quote is
        // converted first. In entry 7 the "ö" is C3 B6 in the quote and F6 in the comparison. The
        // compiler has to keep the literals as UTF-8 for this to work.
        EXPECT_EQ(table.Get(q.id), Utf8ToCp1252(q.text)) << q.id;
    }
    // There is no wording to compare with here, so an entry just has to say something. One check
    // covers two cases: an absent number and one with nothing after its tab both give an empty
    // string.
    for (unsigned id : kDescribed)
        EXPECT_FALSE(table.Get(id).empty()) << id;
}

// Guards the encoding of the data file, also for entries that the quoted texts leave out. The
// source file is read as raw UTF-8 for the round trip, and the built file is then loaded for two
// spot checks on exact bytes.
TEST(StringTable, ShippedTableIsWholeAndIn1252)
{
    std::string utf8;
    ASSERT_TRUE(ReadWholeFile(DALVANO_SOURCE_DIR "/data/Dalvano.strings", utf8));
    // A character that Windows-1252 lacks is lost on the way there and cannot come back as it was.
    // The euro sign survives, E2 82 AC becoming 80 and then E2 82 AC again; a letter such as "ł"
    // would not. The whole file goes through at once, so its comment lines have to meet the rule
    // too.
    EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(utf8)), utf8) << "every character has a Windows-1252 form";
    StringTable table;
    ASSERT_TRUE(table.LoadFile(kShipped));
    // The expected bytes are spelled out, so this does not lean on Utf8ToCp1252 as the quoted
    // texts do; an error that the loader shares with that function would show here. DC is "Ü", and
    // the hyphen after it ends the hex escape, which would otherwise take in a following hex
    // digit.
    EXPECT_EQ(table.Get(5107), "DF\xDC-Netzwerkeintrag \"Dalvano2000\" konnte nicht erzeugt "
                               "werden. Programm wird beendet!");
    // An editor or parser that trims line ends would remove this blank.
    EXPECT_EQ(table.Get(5116).back(), ' ') << "a blank at the end is kept";
}

// Pins down the file format from a string, so no file is needed. Lines that do not have the form
// are skipped and the good ones around them still count. Order matters near the end, where each
// Parse or load replaces what the one before it stored.
TEST(StringTable, FileForm)
{
    StringTable table;
    // In the literals a doubled backslash is one backslash of input, so \\n reaches Parse as two
    // characters and \n as the end of a line. Line ends are mixed: \r\n after the first two lines,
    // \n after the next ones and nothing after the last.
    table.Parse("# a comment\r\n"
                "1\tzwei\\nZeilen\\r\\nund\\tTab\r\n"
                "2\t\\bFett\\b C:\\Pfad\\neu \\\\ \\x\n"
                "\n"
                "no number\there\n"
                "3 without tab\n"
                "-4\tnegative\n"
                "5\tM\xC3\xBCnchen \xE2\x82\xAC \n"
                "6\t\n"
                "7\tlast line without end");
    // Entries 1, 2, 5, 6 and 7 stay. The comment, the empty line, the line that starts with words
    // although it has a tab, the 3 without a tab and the -4 are dropped.
    EXPECT_EQ(table.Size(), 5u);
    EXPECT_EQ(table.Get(1), "zwei\nZeilen\r\nund\tTab");
    // Just the pair \n changes here. \b, \P, \x and the double backslash stay as written, so
    // doubling does not shorten to one backslash. The folder \neu shows what follows: its first
    // two characters become a line feed, so a path whose folder name begins with n, r or t cannot
    // be written plainly in a text.
    EXPECT_EQ(table.Get(2), "\\bFett\\b C:\\Pfad\neu \\\\ \\x");
    // Parse converts as well as splits: "ü" goes from C3 BC to FC and the euro sign from E2 82 AC
    // to 80. The blank before the line end belongs to the text and stays.
    EXPECT_EQ(table.Get(5), "M\xFCnchen \x80 ");
    // A number with a tab and nothing after it is an entry with an empty text. Get gives the same
    // empty string for the unknown 999 further down, so a caller that must tell the two apart has
    // to ask Has.
    EXPECT_TRUE(table.Has(6));
    EXPECT_EQ(table.Get(6), "");
    EXPECT_EQ(table.Get(7), "last line without end");
    EXPECT_FALSE(table.Has(3));
    EXPECT_EQ(table.Get(999), "");
    // The five earlier entries must be gone; a Parse that added to them would give 6.
    table.Parse("8\tnew");
    EXPECT_EQ(table.Size(), 1u) << "a parse replaces the table";
    // A failed load does not leave the old table in place: entry 8 is dropped and the size goes to
    // 0. A caller that wants to keep its texts when a file is missing has to load into a second
    // table first.
    EXPECT_FALSE(table.LoadFile(JoinPath(RootDir(), "missing.strings")));
    EXPECT_EQ(table.Size(), 0u);
}

// Follows the table behind ProgramString through changes of its file. Once read, the texts are
// kept, and a change on disk alone is not noticed; setting a path again, even the same one, makes
// the next lookup give the file's present content. The steps depend on each other, since each
// lookup sees what the last SetProgramStringFile left.
TEST(StringTable, ProgramTableIsReadOnceAndCanBePointedElsewhere)
{
    const std::string own = JoinPath(RootDir(), "own.strings");
    ASSERT_TRUE(AtomicReplace(own, "5104\tEigener Titel\n"));
    SetProgramStringFile(own);
    EXPECT_EQ(ProgramString(5104), "Eigener Titel");
    ASSERT_TRUE(AtomicReplace(own, "5104\tGe\xC3\xA4ndert\n"));
    EXPECT_EQ(ProgramString(5104), "Eigener Titel") << "read once";
    SetProgramStringFile(own);
    EXPECT_EQ(ProgramString(5104), "Ge\xE4ndert");

    // No lookup comes between this call and the threads, so theirs are the first ones after the
    // switch and may run at the same time. The path outlives the test, so this also leaves the
    // shipped file set for whatever runs later in the process.
    SetProgramStringFile(kShipped);
    std::vector<std::thread> threads;
    // Sized before the first thread starts, so that no element moves while threads write. Each
    // thread has its own element, which needs no lock.
    std::vector<std::string> captions(8);
    // The index is captured by value because the loop changes it while threads already run;
    // captions is captured by reference so that the results arrive in this vector.
    for (size_t i = 0; i < captions.size(); ++i)
        threads.emplace_back([&captions, i] { captions[i] = ProgramString(138); });
    // Reading a caption before its thread is joined would race with the write. The joins must also
    // come before the vector of threads is destroyed, because destroying a joinable thread ends
    // the process; an ASSERT placed between start and join could return early and cause just that.
    for (auto& t : threads)
        t.join();
    for (const std::string& caption : captions)
        EXPECT_EQ(caption, "Korvex Dalvano 3.0");
    // An unknown number gives an empty string here too, as Get does, and no error.
    EXPECT_EQ(ProgramString(4711), "");
}
