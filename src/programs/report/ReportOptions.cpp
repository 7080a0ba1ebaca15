/*
 * Turns the words of a command line into checked values: ParseArguments sorts them into positional
 * arguments and a TOptions that starts from its defaults, and IndexArgument converts a positional
 * number. The caller passes the set of options it accepts, so one loop serves different commands
 * and rejects an option outside the set. A number has to be consumed to its last character. Bad
 * input leaves as a ReportError with a German message, so a caller gets either a complete result
 * or none.
 */
#include "programs/report/ReportOptions.h"

#include "count/CountIntervals.h"
#include "programs/Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace report {

namespace {

// A command-line number; a decimal point is taken as well as the decimal comma.
double OptionNumber(const std::string& option, const std::string& text) {
    // The comma is replaced in a copy, so the message can quote the text as typed. "0,5" is read
    // as 0.5; "1.234,5" becomes "1.234.5", where reading stops at the second point, and is
    // rejected.
    std::string normalized = text;
    std::replace(normalized.begin(), normalized.end(), ',', '.');
    double value = 0;
    const char* end = normalized.data() + normalized.size();
    const auto [stop, error] = std::from_chars(normalized.data(), end, value);
    // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own test.
    if (normalized.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        throw ReportError("Ungültiger Wert für " + option + ": \"" + text + "\"");
    return value;
}

} // namespace

TArguments ParseArguments(const std::string& command, const std::vector<std::string>& arguments,
                          TOptionSet accepted) {
    TArguments result;
    TOptions& options = result.Options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A single dash does not make an option: "-3" is positional.
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            result.Positional.push_back(argument);
            continue;
        }
        // The switches of curves and counts take no value.
        if ((accepted.CurveTable && argument == "--causes") ||
            ((accepted.CurveTable || accepted.Intervals || accepted.Study) &&
             argument == "--csv")) {
            (argument == "--causes" ? options.Causes : options.Csv) = true;
            continue;
        }
        // Nor those of study.
        if (accepted.Study && (argument == "--reverse" || argument == "--runs")) {
            (argument == "--reverse" ? options.Reverse : options.Runs) = true;
            continue;
        }
        // The value is the text after the first "=" or else the whole next word, even one that
        // begins with dashes; ++i keeps the loop from reading that word again.
        std::string value;
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw ReportError("Der Option " + argument + " fehlt ihr Wert.");
        }
        if (accepted.Tolerances && (argument == "--shape" || argument == "--scale")) {
            const double tolerance = OptionNumber(argument, value);
            if (tolerance < 0 || tolerance > 1)
                throw ReportError("Der Wert von " + argument + " muss zwischen 0 und 1 liegen: \"" +
                                  value + "\"");
            (argument == "--shape" ? options.ShapeTolerance : options.ScaleTolerance) = tolerance;
        } else if (accepted.CurveTable && argument == "--step") {
            options.Step = OptionNumber(argument, value);
            if (!(options.Step > 0))
                throw ReportError("Der Wert von --step muss größer als 0 sein: \"" + value + "\"");
        } else if (accepted.Intervals && argument == "--intervals") {
            // Only whole numbers pass: "15.0" stops at the point and is rejected like 20.
            int32_t minutes = 0;
            const char* end = value.data() + value.size();
            const auto [stop, error] = std::from_chars(value.data(), end, minutes);
            if (value.empty() || error != std::errc() || stop != end || !IsIntervalChoice(minutes))
                throw ReportError("Der Wert von --intervals muss 5, 10, 15 oder 60 sein: \"" +
                                  value + "\"");
            options.IntervalMinutes = minutes;
        } else if (accepted.Study && (argument == "--stop" || argument == "--error")) {
            const double kmh = OptionNumber(argument, value);
            if (!(kmh > 0))
                throw ReportError("Der Wert von " + argument +
                                  " muss eine positive Zahl (km/h) sein: \"" + value + "\"");
            (argument == "--stop" ? options.StopThreshold : options.ErrorMargin) = kmh;
        } else {
            // An option that exists but is not accepted here ends in this branch too, as does a
            // switch written with a value, such as --csv=1.
            throw ReportError("Unbekannte Option für " + command + ": " + argument);
        }
    }
    return result;
}

std::string VersionLine() {
    return std::string(ProgramName) + " " + VersionNumber;
}

// "2a" stops early, "3000000000" exceeds int32_t and "-1" is negative, so each throws. Whether a
// route of that number exists is for the user of the index to check, as Study does.
int32_t IndexArgument(const std::string& what, const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0)
        throw ReportError("Ungültige Nummer " + what + ": \"" + text +
                          "\" (erwartet: eine ganze Zahl ab 0)");
    return value;
}

} // namespace report
