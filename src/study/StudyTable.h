#pragma once

// The study's figures as tables of texts: the statistics (a row per segment and the whole route
// last) and the runs (a row per included run and segment), as the report prints them and the
// window exports them. Numbers are number texts (decimal comma) of their 32-bit values, which
// keeps seven digits; a figure that does not exist is an empty cell.
//
// The CSV is that of the curve export (CurveTable.h): semicolons, the decimal comma, UTF-8 with a
// byte order mark, lines ending in CR LF, for spreadsheets with German settings.

#include "files/LineList.h"
#include "study/Study.h"

#include <string>
#include <vector>

using TStudyCells = std::vector<std::string>;

// The header, then a row per segment and the row "Gesamt". The header begins "Abschnitt", "von",
// "bis", "Länge/m", "Fahrten", "Reisezeit/s Mittel", "Reisezeit/s Median", ...; tools may rely
// on its names (StudyStatisticsHeader).
std::vector<TStudyCells> StudyStatisticsRows(const TStudyFigures& figures);
// The header, then one row per included run and segment, in the order of the runs and of their
// passes.
std::vector<TStudyCells> StudyRunRows(const TStudyFigures& figures);
// The row after the statistics: "Benötigte Fahrten" and the number, or why there is none.
TStudyCells RunsNeededRow(const TStudyFigures& figures);

TStudyCells StudyStatisticsHeader();
TStudyCells StudyRunHeader();

// Rows as lines without line ends: tab-separated (tabs and line breaks in a cell become
// blanks), or as CSV (CsvCell, semicolons, the byte order mark before the first line).
TLineList StudyTableLines(const std::vector<TStudyCells>& rows, bool csv);

// The figure text of a cell: "" for NaN, otherwise the number text of the 32-bit value of the
// figure rounded to six significant digits.
std::string StudyNumber(double value);

// Writes the CSV lines of the rows to `fileName` through the safe save, as the curve export does;
// the window's logic chooses the file.
void WriteStudyTable(const std::string& fileName, const std::vector<TStudyCells>& rows);
