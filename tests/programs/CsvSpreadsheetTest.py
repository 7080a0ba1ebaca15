#!/usr/bin/env python3
"""The CSV of `verkehrsmessung-report curves --csv` read back the way a spreadsheet reads it.

Python's csv module with ';' as the separator stands in for LibreOffice Calc and Excel with
German settings: the byte order mark is taken off (UTF-8), quoted cells are undone, and every
number cell is read with the decimal comma. The numbers must come back as the tab-separated
table of `curves --causes` gives them, the names of the waypoints exactly as the document holds
them, and the five causes must add up to Prech.

Run by CTest: CsvSpreadsheetTest.py REPORT_PROGRAM EXAMPLES_DIR
"""

import csv
import io
import os
import re
import subprocess
import sys
import tempfile

HEADER = ["t/s", "l/m", "v/(m/s)", "a/(m/s²)", "h/m", "Pmess/W", "Prech/W", "PBeschleunigung/W",
          "PSteigung/W", "PRollwiderstand/W", "PLuftwiderstand/W", "PGrundlast/W", "Wegpunkt"]
# A number as the system writes it: decimal comma, E for the exponent, never a point, which a
# spreadsheet with German settings would take for a thousands separator or a date.
GERMAN_NUMBER = re.compile(r"^-?[0-9]+(,[0-9]+)?(E-?[0-9]+)?$")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(report, *arguments):
    result = subprocess.run([report, *arguments], capture_output=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{' '.join(arguments)}: status {result.returncode}: {result.stderr!r}")
    return result.stdout


def german_number(cell, where):
    if cell == "":
        return None
    check(GERMAN_NUMBER.match(cell) is not None, f"{where}: {cell!r} is no German number")
    return float(cell.replace(",", "."))


def read_csv(raw, where):
    """The rows of the CSV as a spreadsheet reads them, the numbers as floats."""
    check(raw.startswith(b"\xef\xbb\xbf"), f"{where}: no byte order mark")
    text = raw.decode("utf-8-sig")
    # Every line ends in CR LF; no bare LF or CR outside a quoted cell.
    check(text.endswith("\r\n"), f"{where}: the last line does not end in CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))
    check(rows[0] == HEADER, f"{where}: header {rows[0]}")
    table = []
    for number, row in enumerate(rows[1:], start=2):
        check(len(row) == len(HEADER), f"{where} line {number}: {len(row)} cells")
        values = [german_number(cell, f"{where} line {number}") for cell in row[:-1]]
        table.append((values, row[-1]))
    return table


def read_tabs(raw):
    lines = raw.decode("utf-8").splitlines()
    table = {}
    for line in lines[1:]:
        cells = line.split("\t")
        values = [None if c == "" else float(c.replace(",", ".")) for c in cells]
        table[values[0]] = values
    return table


def check_against_tabs(report, document, route, measurement, waypoint_names=None):
    where = f"{os.path.basename(document)} {route} {measurement}"
    table = read_csv(run(report, "curves", document, route, measurement, "--csv"), where)
    tabs = read_tabs(run(report, "curves", document, route, measurement, "--causes"))
    times = [values[0] for values, _ in table]
    check(times == sorted(times), f"{where}: times not in order")
    names = []
    for values, name in table:
        t = values[0]
        if name:
            names.append(name)
        else:
            # A sampling row is a row of the tab-separated table, number for number.
            check(tabs.get(t) == values, f"{where} t={t}: {values} != {tabs.get(t)}")
        if values[6] is not None:
            causes = sum(v for v in values[7:12] if v is not None)
            check(abs(causes - values[6]) <= 1e-6 * max(1.0, abs(values[6])),
                  f"{where} t={t}: the causes add up to {causes}, not {values[6]}")
    # Every row of the tab-separated table is in the CSV, as a sampling or a waypoint row.
    check(set(tabs) <= set(times), f"{where}: rows missing from the CSV")
    if waypoint_names is not None:
        check(names == waypoint_names, f"{where}: waypoint names {names}")
    return names


def document_with_awkward_names():
    names = ['Kreuzung "Alte Post"; Nord', "Brücke", 'Ärger;"', "Ende"]
    route = [f"{names[0]}\t0\t100", "\t400\t104", f"{names[1]}\t800\t110",
             f"{names[2]}\t1500\t105", f"{names[3]}\t2000\t102"]
    log = [f"0\t9\t\t{names[0]}\t0\t100", "20\t11\t\t\t\t", "40\t12\t21000\t\t\t",
           f"70,5\t10\t\t{names[1]}\t800\t110", "90\t13\t25000\t\t\t", "110\t12\t\t\t\t",
           f"128,25\t11\t\t{names[2]}\t1500\t105", "150\t11,5\t\t\t\t",
           f"173\t10\t\t{names[3]}\t2000\t102"]
    lines = ['<ROUTEDATA title="Namen">', " <ROUTE>"] + ["  " + l for l in route] + \
        [" </ROUTE>", " <MESSUNGEN>",
         '  <MESSUNG title="2024.05.14 08:12" start="45426,34166666667" reverse="false">'] + \
        ["   " + l for l in log] + ["  </MESSUNG>", " </MESSUNGEN>", " <ZAEHLUNGEN>",
                                   " </ZAEHLUNGEN>", "</ROUTEDATA>"]
    return "".join(l + "\r\n" for l in lines).encode("utf-8"), names


def main():
    report, examples = sys.argv[1], sys.argv[2]
    example = os.path.join(examples, "Beispiel.xml")
    for route, measurement in [("0", "0"), ("0", "1"), ("0", "2"), ("1", "0")]:
        names = check_against_tabs(report, example, route, measurement)
        check(len(names) >= 2, f"Beispiel {route} {measurement}: waypoints {names}")

    content, names = document_with_awkward_names()
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "Namen.xml")
        with open(path, "wb") as file:
            file.write(content)
        check_against_tabs(report, path, "0", "0", names)

    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("CSV read back as a spreadsheet reads it")


if __name__ == "__main__":
    main()
