/*
 * Turns a command line into a call of one report command and its result into an exit code. A
 * static table holds, for each command, its name, usage line, help text and a handler. The usage
 * line is also read by the program: the number of positional arguments and the accepted option
 * groups are derived from it. Run answers help and version requests first, then looks up the
 * command, parses and counts the arguments, and calls the handler. Handlers open the input, print
 * to the given streams and report usage errors by throwing, which Run turns into a message and
 * ExitUsage.
 */
#include "programs/report/ReportCommands.h"

#include "programs/report/Report.h"
#include "programs/report/ReportDocument.h"
#include "programs/report/ReportStudy.h"
#include "routes/GpxRoute.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace report {

namespace {

// Order here is the order of the help. Each usage line must begin with the command's name,
// followed by the positional arguments as single words and then the options in brackets, because
// ArgumentCount and Options parse it. Each help text must end with a newline, or the next
// command's usage would be appended to its last line.
const TCommand CommandTable[] = {
    {"summary", "summary DATEI [--shape T] [--scale T]",
     "Eine Zeile je Messung: Routennummer, Routentitel, Messungsnummer, Messungstitel,\n"
     "Name des Fahrzeugs, mit dem sie ausgewertet wird (\"Standard\" ohne eigenes\n"
     "Fahrzeug), Zahl der Messpunkte, Fahrtdauer in s (späteste minus früheste Zeit),\n"
     "zurückgelegte Strecke in m (leer ohne Streckenkurve), Wmess und Wrech in J und die\n"
     "beiden Arbeitsanzeigen in MJ, wie das Messfenster sie zeigt. Besteht der Routentext\n"
     "die Prüfung nicht, steht seine Meldung an Stelle der Zahlen; ebenso der Fehlertext\n"
     "einer Messung, deren Auswertung scheitert.\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // positional[0] exists because Run has compared the number of arguments with the usage
         // line. The result of OpenWithWarnings is a temporary that lives until the end of this
         // statement, so a document it owns outlasts the call.
         Summary(*OpenWithWarnings(positional[0], err), options, out);
         // ExitOk even if a route or measurement failed: its message stands in the table row
         // instead of the figures, so a script has to look at the output to notice.
         return ExitOk;
     }},
    {"curves", "curves DATEI ROUTE MESSUNG [--step S] [--shape T] [--scale T] [--causes] [--csv]",
     "Die ausgewerteten Kurven einer Messung von der ersten bis zur letzten Zeit des\n"
     "Protokolls alle S Sekunden (Vorgabe 1): t/s, l/m, v/(m/s), a/(m/s²), h/m, Pmess/W,\n"
     "Prech/W. Fehlende Werte bleiben leer. ROUTE und MESSUNG zählen ab 0.\n"
     "--causes fügt die errechnete Leistung nach Ursachen an: PBeschleunigung/W,\n"
     "PSteigung/W, PRollwiderstand/W, PLuftwiderstand/W, PGrundlast/W; sie ergeben\n"
     "zusammen Prech/W.\n"
     "--csv gibt dieselbe Datei aus, die \"Exportieren…\" im Messfenster schreibt: durch\n"
     "Semikolon getrennt, mit Dezimalkomma, mit den Spalten nach Ursachen, dazu je\n"
     "Wegpunkt eine Zeile zu seiner Zeit mit seinem Namen in der letzten Spalte\n"
     "(Wegpunkt); UTF-8 mit Byte-Order-Mark am Anfang und CR LF am Zeilenende, so dass\n"
     "LibreOffice Calc und Excel mit deutschen Einstellungen sie ohne Importdialog öffnen:\n"
     "verkehrsmessung-report curves DATEI 0 1 --csv > Messung.csv\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // Both indices are converted before the document is opened, so a malformed number is
         // reported without reading the file. Whether the route and measurement exist can be
         // decided only with the document, inside Curves.
         const int32_t route = IndexArgument("der Route", positional[1]);
         const int32_t measurement = IndexArgument("der Messung", positional[2]);
         const bool analysed =
             Curves(*OpenWithWarnings(positional[0], err), route, measurement, options, out, err);
         // False means the reason is already on err, so only the exit code is left to set. An
         // index that does not exist takes the other path: Curves throws and Run returns
         // ExitUsage.
         return analysed ? ExitOk : ExitFindings;
     }},
    {"breakdown", "breakdown DATEI [--shape T] [--scale T]",
     "Eine Zeile je Messung wie bei summary bis zum Fahrzeug: Wrech in J, dann die Arbeit\n"
     "jeder Ursache (Beschleunigung, Steigung, Rollwiderstand, Luftwiderstand, Grundlast)\n"
     "in J über die Zeit des Protokolls, berechnet wie Wrech (Trapezregel, gleiche\n"
     "Schritte, mit dem Fahrzeug der Messung), und ihr Anteil an Wrech in %. Bremsen,\n"
     "Gefälle und Verzögern geben negative Anteile der Zugleistung, soweit eine Zugkraft\n"
     "bleibt; ohne Zugkraft sind alle Anteile außer der Grundlast 0. Scheitert die\n"
     "Auswertung, steht ihr Fehlertext in der Zeile.\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // As with summary, failures are printed in the rows, which is why there is no result to
         // test here.
         Breakdown(*OpenWithWarnings(positional[0], err), options, out);
         return ExitOk;
     }},
    {"fit", "fit DATEI ROUTE MESSUNG [--shape T] [--scale T]",
     "Wie gut die Streckenkurve die Wegpunkte trifft: je Wegpunkt des Protokolls sein\n"
     "Name, seine Zeit, seine Strecke laut Route, der Wert der Streckenkurve zu seiner Zeit\n"
     "und die Abweichung (Kurve minus Route) in m; danach, nach einer Leerzeile, die\n"
     "größte Abweichung (Betrag) in m, die Zahl der Geschwindigkeitswerte auf der\n"
     "Geschwindigkeitskurve und der Effektivwert ihrer Abweichungen von ihr in m/s.\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // Same order as in curves: numbers first, then the file. Both indices count from 0, so
         // "fit DATEI 0 1" means the first route and its second measurement.
         const int32_t route = IndexArgument("der Route", positional[1]);
         const int32_t measurement = IndexArgument("der Messung", positional[2]);
         const bool analysed =
             Fit(*OpenWithWarnings(positional[0], err), route, measurement, options, out, err);
         // Fit follows the contract of Curves: false for a route text or analysis that failed, an
         // exception for an index that does not exist.
         return analysed ? ExitOk : ExitFindings;
     }},
    {"counts", "counts DATEI [--intervals M] [--csv]",
     "Eine Zeile je Verkehrszählung: Route, Titel, Beginn, Dauer in s, die zehn Zähler\n"
     "(je Fahrzeugklasse mit und gegen die Fahrtrichtung der Route) und die Summe.\n"
     "--intervals M gibt stattdessen je Zählung die Tabelle des Zählfensters aus: eine\n"
     "Zeile \"Route R (Titel), Zählung Z (Titel)\", dann je Intervall von M Minuten (5, 10,\n"
     "15 oder 60) seinen Beginn als Uhrzeit, die zehn Zähler und die Summe, eine Zeile\n"
     "Summe und nach einer Leerzeile die Verkehrsstärke in Fz/h, den Beginn der\n"
     "Spitzenstunde (der stärksten vier aufeinander folgenden Viertelstunden), ihre\n"
     "Fahrzeuge, ihren Anteil an der Zählung und ihren Spitzenstundenfaktor (PHF: ihre\n"
     "Fahrzeuge durch das Vierfache ihrer stärksten Viertelstunde, mit zwei Dezimalen),\n"
     "Beginn, Fahrzeuge und PHF der Morgenspitze (der stärksten Stunde, die vor 12:00\n"
     "beginnt) und der Nachmittagsspitze (ab 12:00; leer, wo die Zählung keine solche\n"
     "Stunde umfasst), dann die Anteile von LKW und Transporter/Bus in %, auf Zehntel\n"
     "gerundet. Die Spitzen bestehen stets aus Viertelstunden ab dem Beginn der Zählung,\n"
     "wie lang die Intervalle der Tabelle auch sind. Eine Zählung ohne Zeitpunkte (von Hand\n"
     "eingegeben) hat nur eine Zeile, die das sagt; passen die Summen nicht mehr zu den\n"
     "Zeitpunkten, sagt es eine Zeile vor der Tabelle. Leerzeilen trennen die Zählungen.\n"
     "--csv gibt dieselben Zeilen als CSV aus, wie curves --csv.\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // One call serves the totals, the interval tables and the CSV form; Counts chooses
         // between them by the options, so nothing is decided here.
         Counts(*OpenWithWarnings(positional[0], err), options, out);
         return ExitOk;
     }},
    {"study", "study DATEI ROUTE [--reverse] [--runs] [--csv] [--stop KMH] [--error KMH]",
     "Die Studie einer Route in einer Richtung: ihre Messungen dieser Richtung (--reverse:\n"
     "gegen die Richtung der Route), jede ausgewertet wie bei summary (Toleranzen 0,1 und\n"
     "0,1, ihr eigenes Fahrzeug) und in Abschnitte geteilt, von einem Wegpunkt, den das\n"
     "Protokoll verzeichnet, zum nächsten. Je Abschnitt und für die ganze Route (Gesamt:\n"
     "vom ersten bis zum letzten Wegpunkt, über die Fahrten, die beide erreichten) eine\n"
     "Zeile: Abschnitt, von, bis, Länge/m, Fahrten, die Reisezeit in s (Mittel, Median,\n"
     "Min, Max, Std, P85, P95; Perzentile wie PERZENTIL.INKL), der Pufferindex in %\n"
     "((P95 - Mittel) / Mittel der Reisezeit), die mittlere Geschwindigkeit in km/h\n"
     "ebenso, die Mittel von Haltezeit/s, Halte, Fahrzeit/s (Reisezeit ohne Haltezeit)\n"
     "und Verlustzeit/s (gegen die Bezugsgeschwindigkeit des Abschnitts; leer ohne sie).\n"
     "Danach die Zeile \"Benötigte Fahrten\" mit der Zahl der Fahrten, mit der die mittlere\n"
     "Geschwindigkeit der ganzen Route bei 95 % Sicherheit auf ±E km/h genau ist\n"
     "(t-Verteilung), oder dem Grund, warum es sie noch nicht gibt. Ein Halt beginnt unter\n"
     "der Haltegrenze und endet erst 2 km/h darüber; die Haltezeit zählt jede\n"
     "Zehntelsekunde unter ihr. --runs gibt statt dessen je Fahrt und Abschnitt eine Zeile\n"
     "aus: Messung, Messtitel, Abschnitt, von, bis, Länge/m, Reisezeit/s, v/(km/h),\n"
     "Haltezeit/s, Halte, Fahrzeit/s, Verlustzeit/s, Wmess/J, Wrech/J. Ausgelassene\n"
     "Fahrten und solche ohne Wegpunkt oder mit gescheiterter Auswertung nennt die\n"
     "Fehlerausgabe mit ihrem Grund. Es gelten die Einstellungen der Studie in der Route\n"
     "(ausgelassene Fahrten, Haltegrenze, Bezugsgeschwindigkeiten, E); --stop und --error\n"
     "ersetzen Haltegrenze (Vorgabe 5 km/h) und E (Vorgabe 2 km/h). --csv wie bei curves.\n",
     [](const std::vector<std::string>& positional, const TOptions& options, std::ostream& out,
        std::ostream& err) {
         // Takes a route but no measurement: the study covers the route's measurements in one
         // direction, which the options select.
         const int32_t route = IndexArgument("der Route", positional[1]);
         const bool studied =
             Study(*OpenWithWarnings(positional[0], err), route, options, out, err);
         // ExitFindings stands for a route that could not be studied at all. Single runs that are
         // left out are named on err and do not by themselves change the exit code, according to
         // the command's help.
         return studied ? ExitOk : ExitFindings;
     }},
    {"check", "check DATEI",
     "Jede Meldung, die das Programm beim Öffnen der Datei und beim Wählen jeder Route\n"
     "zeigen würde (Syntaxfehler, ungültige Routentexte, Fehler beim Laden), und jede\n"
     "Protokollzeile ohne gültigen Zeitstempel, die dabei übergangen wird, jede Zeile\n"
     "der Zeitpunkte einer Zählung, die übergangen wird, und jede Zählung mit negativer\n"
     "Dauer; eine je Zeile.\n",
     [](const std::vector<std::string>& positional, const TOptions&, std::ostream& out,
        std::ostream&) {
         // Every syntax message is a finding of its own here, not a warning.
         const TReportDocument document(positional[0]);
         // Check returns the number of messages it wrote, so the exit code tells a script whether
         // there were findings without it having to read the output.
         return Check(document, out) == 0 ? ExitOk : ExitFindings;
     }},
    {"gpx-route", "gpx-route DATEI.gpx",
     "Der Text einer neuen Route aus einer GPX-Datei (GPX 1.0 oder 1.1), wie ihn \"Route\n"
     "aus GPX importieren…\" im Hauptfenster in den Routeneditor stellt: aus der ersten\n"
     "Spur (trk) oder, ohne Spur, der ersten Route (rte) der Datei, eine Zeile je Punkt\n"
     "mit Name, Strecke in m (geodätisch auf dem WGS84-Ellipsoid) und Höhe in m. Wegpunkte\n"
     "sind die benannten Punkte der Linie, jeder wpt der Datei bis 50 m neben ihr und ihr\n"
     "erster und letzter Punkt (\"Start\", \"Ziel\"); dazwischen unbenannte Höhenpunkte,\n"
     "so ausgedünnt, dass das Höhenprofil auf 1 m genau bleibt. Eine Datei, aus der\n"
     "keine Route wird, ergibt ihre Meldung und den Rückgabewert 2.\n",
     [](const std::vector<std::string>& positional, const TOptions&, std::ostream& out,
        std::ostream&) {
         // Declared outside the try block so that the text is still available for printing after
         // the read has succeeded.
         TGpxRoute gpx;
         try {
             // The whole route is read before the first line is written, so a file that yields no
             // route leaves out empty and a redirected output holds no partial text.
             gpx = ReadGpxRoute(positional[0]);
         } catch (const std::runtime_error& error) {
             // Rethrown as ReportError so that Run prints the message with the hint to the help,
             // like other errors in the call, instead of with the "Fehler:" prefix. Exceptions
             // that are not runtime errors, such as a failed allocation, pass through to Run's
             // general handler.
             throw ReportError(error.what());
         }
         for (const std::string& line : gpx.Text)
             out << line << '\n';
         return ExitOk;
     }},
};

// The help before the commands; the program name follows "Aufruf: ".
constexpr const char* HelpIntroduction =
    " BEFEHL DATEI [ARGUMENTE] [OPTIONEN]\n"
    "\n"
    "Liest eine Dokumentdatei von Verkehrsmessung so, wie das Programm sie öffnet, und gibt\n"
    "tabulatorgetrennte Tabellen aus (curves --csv, counts --csv: CSV für Tabellenkalkulationen).\n"
    "Es öffnet kein Fenster und schreibt nichts in die Datei. Zahlen werden mit Dezimalkomma\n"
    "ausgegeben. gpx-route liest statt dessen eine GPX-Datei. Den Bericht der Routen als PDF\n"
    "(A4, mit Diagrammen) schreibt verkehrsmessung --pdf AUSGABE.pdf DATEI [ROUTE].\n"
    "\n";

// The help after the commands, after "Optionen:".
constexpr const char* HelpOptions =
    "  --shape T   Formtoleranz der Streckenanpassung, 0 bis 1 (Vorgabe 0,1)\n"
    "  --scale T   Skalentoleranz der Streckenanpassung, 0 bis 1 (Vorgabe 0,1)\n"
    "  --step S    Schrittweite von curves in s, größer als 0 (Vorgabe 1)\n"
    "  --causes    curves: die Spalten der errechneten Leistung nach Ursachen\n"
    "  --csv       curves: CSV für Tabellenkalkulationen (mit Ursachen und Wegpunkten);\n"
    "              counts: dieselben Tabellen als CSV\n"
    "              study: die Tabelle als CSV\n"
    "  --intervals M\n"
    "              counts: die Fahrzeuge in Intervallen von M Minuten (5, 10, 15 oder 60)\n"
    "  --reverse   study: die Messungen gegen die Richtung der Route\n"
    "  --runs      study: eine Zeile je Fahrt und Abschnitt statt der Statistik\n"
    "  --stop KMH  study: Haltegrenze in km/h, größer als 0 (Vorgabe 5)\n"
    "  --error KMH study: Fehlergrenze E der benötigten Fahrten in km/h, größer als 0\n"
    "              (Vorgabe 2)\n"
    "  --help      diese Hilfe\n"
    "  --version   die Version des Programms\n"
    "  Werte dürfen mit Dezimalkomma oder -punkt geschrieben werden, auch als --shape=T.\n"
    "\n"
    "Rückgabewert:\n"
    "  0  ausgeführt; bei check: keine Meldung\n"
    "  1  check hat Meldungen gefunden, oder curves oder fit konnte die Messung nicht auswerten\n"
    "     oder study die Route nicht (ungültiger Routentext, weniger als zwei Wegpunkte)\n"
    "  2  falscher Aufruf, ungültige Nummer oder Option, Datei nicht lesbar; bei gpx-route:\n"
    "     aus der Datei wird keine Route\n";

// Compares whole names, case-sensitively; abbreviations are not accepted. The pointer refers to
// the static table, so the caller must not free it, and it is null for an unknown name, which Run
// has to check before using it.
const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& command : CommandTable)
        if (name == command.Name)
            return &command;
    return nullptr;
}

} // namespace

// Counts the words between the command's name and the first bracket of the usage line. For "curves
// DATEI ROUTE MESSUNG [--step S] ..." the name is cut off, three words are counted and the fourth,
// starting with '[', ends the loop: 3. For "check DATEI" the text simply runs out after one word:
// 1. A positional argument written after an option would not be counted.
std::size_t TCommand::ArgumentCount() const {
    std::size_t count = 0;
    std::string_view rest(Usage);
    // The min keeps the cut within the text, since remove_prefix with more characters than the
    // view holds is undefined behaviour.
    rest.remove_prefix(std::min(rest.size(), std::string_view(Name).size()));
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        // The first test covers trailing blanks, where no further word follows, and must come
        // first because rest[npos] would be out of range.
        if (start == std::string_view::npos || rest[start] == '[')
            break;
        ++count;
        const std::size_t end = rest.find(' ', start);
        // The blank found stays at the front of the rest and is skipped by the next search. Each
        // pass removes at least one word, so the loop ends.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    return count;
}

// Derives from the usage line which option groups ParseArguments is to accept, so help and parser
// cannot drift apart for these four. For curves the result is true, true, false, false; for study
// only the last is true.
TOptionSet TCommand::Options() const {
    const std::string_view usage(Usage);
    // The values are positional and must stay in the member order of TOptionSet. The opening
    // bracket and the trailing blank or closing bracket are part of the search text, so changing
    // the spelling in a usage line, for example to "[--step=S]", would silently switch the option
    // off for that command.
    return {usage.find("[--shape ") != std::string_view::npos,
            usage.find("[--step ") != std::string_view::npos,
            usage.find("[--intervals ") != std::string_view::npos,
            usage.find("[--reverse]") != std::string_view::npos};
}

// A view of the static table, valid for the whole run of the program; nothing is copied.
std::span<const TCommand> Commands() {
    return CommandTable;
}

// Builds the command section from the table, so a new entry appears in the help by itself. The sum
// starts with a std::string because two plain character pointers cannot be added.
std::string HelpText() {
    std::string text = std::string("Aufruf: ") + ProgramName + HelpIntroduction + "Befehle:\n";
    for (const TCommand& command : CommandTable) {
        text += std::string("  ") + command.Usage + "\n";
        std::string_view help(command.Help);
        // Takes one line per pass, including its newline, so that each gets the same indentation.
        // With "a\nb\n" the first pass takes two characters and the second the remaining two; the
        // empty rest then ends the loop without an extra indented line.
        while (!help.empty()) {
            const std::size_t newline = help.find('\n');
            const std::size_t end = newline == std::string_view::npos ? help.size() : newline + 1;
            text += "      ";
            text += help.substr(0, end);
            help.remove_prefix(end);
        }
    }
    // The option section is fixed text, unlike the list of commands: a new option has to be added
    // there by hand as well as in the usage line.
    return text + "\nOptionen:\n" + HelpOptions;
}

// Exceptions derived from std::exception end here as a message on err and an exit code, so a
// caller sees only the return value. The checks run from general to specific, and the handler is
// reached only with a known command and the right number of arguments.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    try {
        // Searches all arguments, not just the first, so "curves --help" prints the help instead
        // of complaining about missing arguments. Help also wins over --version if both are given.
        if (std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
                return a == "--help" || a == "-h";
            }) != arguments.end()) {
            out << HelpText();
            return ExitOk;
        }
        // Also accepted at any position, and tested before the check for an empty list, since it
        // needs no command.
        if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
            out << VersionLine() << "\n";
            return ExitOk;
        }
        if (arguments.empty())
            throw ReportError("Es fehlt ein Befehl.");

        // The command must be the first argument; an option placed before it would be taken for
        // the name. The check above guarantees that this element exists, and so also that begin()
        // + 1 below is a valid start, giving an empty list when only the command was typed.
        const std::string& name = arguments[0];
        const TCommand* command = FindCommand(name);
        // The options are checked before the name: an unknown command takes no option.
        const TArguments parsed =
            ParseArguments(name, std::vector<std::string>(arguments.begin() + 1, arguments.end()),
                           command != nullptr ? command->Options() : TOptionSet{});
        // Must come before the next check, which dereferences the pointer.
        if (command == nullptr)
            throw ReportError("Unbekannter Befehl: " + name);
        // Too many arguments are refused as well as too few. "curves DATEI 0" has two where the
        // usage line asks for three and so ends here; the handlers rely on this when they index
        // the list without a check of their own.
        if (parsed.Positional.size() != command->ArgumentCount())
            throw ReportError(std::string("Falsche Zahl von Argumenten. Aufruf: ") + ProgramName +
                              " " + command->Usage);
        // The handler's exit code is passed on unchanged. If it throws midway, whatever it has
        // already written to out remains there.
        return command->Run(parsed.Positional, parsed.Options, out, err);
    } catch (const ReportError& error) {
        // This handler stands before the general one because the first matching one is taken. It
        // serves errors the user can correct in the call, hence the pointer to the help.
        err << ProgramName << ": " << error.what() << "\n"
            << "Hilfe: " << ProgramName << " --help\n";
        return ExitUsage;
    } catch (const std::exception& error) {
        // For failures the help would not explain, so the hint is left out. The exit code is the
        // same as above; only the message tells the two cases apart.
        err << ProgramName << ": Fehler: " << error.what() << "\n";
        return ExitUsage;
    }
}

} // namespace report
