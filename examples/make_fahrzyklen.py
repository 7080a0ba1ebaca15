#!/usr/bin/env python3
"""Writes examples/Fahrzyklen.xml, an example document of real trips, and its accuracy table.

The trips are four standard drive cycles (1 Hz speed traces in examples/drive-cycles; source
and licence in its README.md and LICENSE: EPA UDDS, HWFET and US06 and WLTC class 3b, as
published with NREL's FASTSim under the Apache License 2.0).

The true distance of a cycle is the time integral of its speed by the trapezoid rule over the
1 Hz samples; between two samples the speed is taken as the straight line between them, which
is exactly what the trapezoid rule integrates, so the distance there is a quadratic in time.

Per cycle the document holds one route and two measurements of the same trip:

- The route has a named waypoint every 800 m of the true distance ("Start", "km 0,8",
  "km 1,6", ..., "km 4", ...), up to the last multiple of 800 m the cycle reaches; the recording stops at
  the last waypoint, as the program does, so the last few hundred metres of a cycle are not
  part of the measurement. The road is a gentle made-up profile: altitude
  250 m + 15 m * sin(2 pi * d / 6000 m), at most 1,6 % slope, rounded to 0,1 m.
- Measurement "10 s" is recorded as a traveller would record it: a waypoint line at the true
  moment each waypoint is passed, to 0,01 s as the button press gives it, and every 10 s the
  speedometer reading typed in whole km/h. At the first and the last waypoint the traveller
  also types the reading before pressing the button, so those waypoint lines carry a speed, as
  the program records a speed that stands in the field when the button is pressed (without
  them the fitted curve would start only at the first typed reading and end at the last one).
- Measurement "1 s" has the true speed of every second (narrowed to 32 bits), the same
  waypoint lines, and the true speed at the moments of the first and the last waypoint.
A reading that falls on the moment of a waypoint line goes into that line. The two
measurements of a cycle start 90 minutes apart only so that the list tells them apart (a
measurement's title is its start time).

The layout is the program's own: one tag per line, one space of indentation per level, number
texts with the decimal comma in the program's shortest form, CR LF line ends.

Usage, from the repository's root:

    python3 examples/make_fahrzyklen.py
        writes examples/Fahrzyklen.xml
    python3 examples/make_fahrzyklen.py --table build/src/programs/verkehrsmessung-report
        also computes the accuracy table with the built report program and prints it
        as Markdown
    python3 examples/make_fahrzyklen.py --table REPORT --guide docs/Anleitung.md
        also writes the table into the guide between its two marker comments

The table comes from the analysis as it is: `curves --step 1` and `summary` at the default
tolerances (0,1 and 0,1). For each row of `curves` at a whole second of the trip, the fitted
distance and speed are compared with the true ones at that moment.
"""

import argparse
import csv
import datetime
import decimal
import fractions
import math
import os
import struct
import subprocess
import sys

KMH = 0.2777777777777777  # km/h to m/s, as the program converts typed speeds
WAYPOINT_SPACING = 800.0  # m
READING_INTERVAL = 10  # s, the traveller's speedometer readings

HERE = os.path.dirname(os.path.abspath(__file__))
CYCLE_DIR = os.path.join(HERE, "drive-cycles")
DOCUMENT = os.path.join(HERE, "Fahrzyklen.xml")

# File, route title, start of the 10-s measurement (year, month, day, hour, minute); the 1-s
# measurement starts 90 minutes later. Whole and half hours are exact binary fractions of a day.
CYCLES = [
    ("udds.csv", "UDDS Stadtverkehr (EPA)", (2024, 6, 10, 9, 0)),
    ("hwfet.csv", "HWFET Überland (EPA)", (2024, 6, 11, 9, 0)),
    ("us06.csv", "US06 sportlich (EPA)", (2024, 6, 12, 9, 0)),
    ("wltc_3b.csv", "WLTC Klasse 3b (UNECE)", (2024, 6, 13, 9, 0)),
]
LOG_NAMES = ["10 s", "1 s"]

GUIDE_BEGIN = "<!-- Genauigkeitstabelle: Anfang (von examples/make_fahrzyklen.py geschrieben) -->"
GUIDE_END = "<!-- Genauigkeitstabelle: Ende -->"


# ---------------------------------------------------------------------------------------------
# Number texts as the program writes them

def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_neighbours(x):
    """x (a 32-bit value) and the 32-bit values next to it."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    out = [x]
    for step in (-1, 1):
        b = bits + step
        if 0 <= b < 0xFFFFFFFF:
            value = struct.unpack("<f", struct.pack("<I", b))[0]
            if math.isfinite(value):
                out.append(value)
    return out


def nearest_f32(text):
    """The 32-bit float nearest to the decimal text (ties to even), without double rounding."""
    exact = fractions.Fraction(decimal.Decimal(text))
    best = None
    for candidate in f32_neighbours(f32(float(exact))):
        distance = abs(fractions.Fraction(candidate) - exact)
        even = struct.unpack("<I", struct.pack("<f", candidate))[0] % 2 == 0
        key = (distance, not even)
        if best is None or key < best[0]:
            best = (key, candidate)
    return best[1]


def scientific(value, significant):
    """Digits and decimal exponent of |value| rounded to `significant` digits."""
    text = "%.*e" % (significant - 1, abs(value))
    mantissa, exponent = text.split("e")
    return mantissa.replace(".", ""), int(exponent)


def layout(negative, digits, exponent):
    """Fixed notation for decimal exponents -4 to 14, else exponent notation: 1,5E20, 1E-7."""
    text = "-" if negative else ""
    if exponent < -4 or exponent > 14:
        text += digits[0]
        if len(digits) > 1:
            text += "," + digits[1:]
        return text + "E" + str(exponent)
    if exponent >= 0:
        whole = exponent + 1
        if len(digits) <= whole:
            return text + digits + "0" * (whole - len(digits))
        return text + digits[:whole] + "," + digits[whole:]
    return text + "0," + "0" * (-exponent - 1) + digits


def number32(x):
    """The program's text of a 32-bit value: the shortest digits that read back to it."""
    x = f32(x)
    if x == 0:
        return "-0" if math.copysign(1, x) < 0 else "0"
    for significant in range(1, 10):
        digits, exponent = scientific(x, significant)
        text = digits[0] + "." + digits[1:] + "e" + str(exponent)
        if nearest_f32(text) == abs(x):
            break
    # The number parser reads through the nearest 64-bit value; where that rounds elsewhere,
    # more digits are taken.
    while f32(float(digits + "e" + str(exponent - len(digits) + 1))) != abs(x):
        digits, exponent = scientific(x, len(digits) + 1)
    return layout(x < 0, digits, exponent)


def number64(x):
    """The program's text of a 64-bit value: the shortest digits that read back to it."""
    if x == 0:
        return "0"
    sign, digit_tuple, exp = decimal.Decimal(repr(float(x))).as_tuple()
    digits = "".join(map(str, digit_tuple)).rstrip("0") or "0"
    exponent = exp + len(digit_tuple) - 1
    return layout(sign == 1, digits, exponent)


def parse_number(text):
    """A number text of the report program; None for an empty field."""
    return float(text.replace(",", ".")) if text else None


def german(x, places):
    return ("%.*f" % (places, x)).replace(".", ",")


# ---------------------------------------------------------------------------------------------
# The true trip

class Cycle:
    """A 1 Hz speed trace, its true distance and the moments of passing given distances."""

    def __init__(self, path):
        with open(path, newline="") as source:
            rows = list(csv.DictReader(source))
        self.speed = [float(row["cycMps"]) for row in rows]
        for second, row in enumerate(rows):
            if float(row["cycSecs"]) != second:
                raise ValueError("%s: the samples are not 1 s apart" % path)
        # Trapezoid rule, summed in time order.
        self.distance = [0.0]
        for i in range(1, len(self.speed)):
            self.distance.append(self.distance[-1] + (self.speed[i - 1] + self.speed[i]) / 2)

    @property
    def length(self):
        return self.distance[-1]

    def speed_at(self, t):
        i = min(int(math.floor(t)), len(self.speed) - 2)
        s = t - i
        return self.speed[i] + (self.speed[i + 1] - self.speed[i]) * s

    def distance_at(self, t):
        i = min(int(math.floor(t)), len(self.speed) - 2)
        s = t - i
        v0, v1 = self.speed[i], self.speed[i + 1]
        return self.distance[i] + v0 * s + (v1 - v0) * s * s / 2

    def passing_time(self, d):
        """The first moment at which the true distance reaches d."""
        if d <= 0:
            return 0.0
        for i in range(1, len(self.distance)):
            if self.distance[i] >= d:
                v0, v1 = self.speed[i - 1], self.speed[i]
                a = (v1 - v0) / 2
                e = d - self.distance[i - 1]
                # a s^2 + v0 s = e, in the form without cancellation.
                s = 2 * e / (v0 + math.sqrt(v0 * v0 + 4 * a * e))
                return i - 1 + min(1.0, max(0.0, s))
        raise ValueError("distance %g is not reached" % d)


def altitude(d):
    """The made-up road: gentle waves around 250 m, rounded to 0,1 m."""
    return round(250 + 15 * math.sin(2 * math.pi * d / 6000), 1)


def waypoint_name(k):
    if k == 0:
        return "Start"
    kilometres = german(k * WAYPOINT_SPACING / 1000, 1)
    return "km " + (kilometres[:-2] if kilometres.endswith(",0") else kilometres)


def route_points(cycle):
    count = int(cycle.length // WAYPOINT_SPACING) + 1
    return [(waypoint_name(k), k * WAYPOINT_SPACING, altitude(k * WAYPOINT_SPACING))
            for k in range(count)]


def speedometer(speed):
    """A speed in m/s as the traveller types it: whole km/h, back in m/s as the program
    converts it, narrowed to 32 bits."""
    return f32(math.floor(speed * 3.6 + 0.5) * KMH)


def log_lines(cycle, points, reading_interval, reading):
    """The lines (time, speed, name, distance, altitude) of one measurement in time order.

    Waypoint times are the true moments to 0,01 s; readings at every `reading_interval` s up to
    the last waypoint, each the value `reading` gives for the true speed. The first and the
    last waypoint line carry the reading at their moment.
    """
    waypoints = []
    for k, (name, d, h) in enumerate(points):
        moment = cycle.passing_time(d)
        speed = reading(cycle.speed_at(moment)) if k in (0, len(points) - 1) else None
        waypoints.append([f32(round(moment, 2)), speed, name, d, h])
    end = waypoints[-1][0]
    by_time = {w[0]: w for w in waypoints}
    lines = list(waypoints)
    second = 0
    while second <= end:
        speed = reading(cycle.speed[second])
        time = f32(second)
        if time in by_time:
            by_time[time][1] = speed
        else:
            lines.append([time, speed, "", None, None])
        second += reading_interval
    lines.sort(key=lambda line: line[0])
    return lines


# ---------------------------------------------------------------------------------------------
# The document

def date_time(year, month, day, hour, minute):
    """Days since 1899-12-30, the fraction being the time of day."""
    moment = datetime.datetime(year, month, day, hour, minute)
    delta = moment - datetime.datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def shifted(when, minutes):
    moment = datetime.datetime(*when) + datetime.timedelta(minutes=minutes)
    return (moment.year, moment.month, moment.day, moment.hour, moment.minute)


def title(year, month, day, hour, minute):
    return "%04d.%02d.%02d %02d:%02d" % (year, month, day, hour, minute)


def measurement_element(lines, when):
    head = '  <MESSUNG title="%s" start="%s" reverse="false">' % (
        title(*when), number64(date_time(*when)))
    out = [head]
    for time, speed, name, d, h in lines:
        fields = [number32(time),
                  "" if speed is None else number32(speed),
                  "",  # no power values
                  name,
                  "" if d is None else number32(d),
                  "" if h is None else number32(h)]
        out.append("   " + "\t".join(fields))
    out.append("  </MESSUNG>")
    return out


def route_element(route_title, points, measurements):
    out = ['<ROUTEDATA title="%s">' % route_title, " <ROUTE>"]
    for name, d, h in points:
        out.append("  %s\t%s\t%s" % (name, number32(d), number32(h)))
    out += [" </ROUTE>", " <MESSUNGEN>"]
    for m in measurements:
        out += m
    out += [" </MESSUNGEN>", " <ZAEHLUNGEN>", " </ZAEHLUNGEN>", "</ROUTEDATA>"]
    return out


def load_cycles():
    return [Cycle(os.path.join(CYCLE_DIR, name)) for name, _, _ in CYCLES]


def write_document(cycles):
    lines = []
    for (_, route_title, when), cycle in zip(CYCLES, cycles):
        points = route_points(cycle)
        traveller = log_lines(cycle, points, READING_INTERVAL, speedometer)
        logger = log_lines(cycle, points, 1, f32)
        lines += route_element(route_title, points,
                               [measurement_element(traveller, when),
                                measurement_element(logger, shifted(when, 90))])
    with open(DOCUMENT, "wb") as out:
        for line in lines:
            out.write(line.encode("utf-8") + b"\r\n")


# ---------------------------------------------------------------------------------------------
# The accuracy table

def run_report(report, *arguments):
    result = subprocess.run([report] + list(arguments), capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        sys.exit("%s %s: status %d\n%s" % (report, " ".join(arguments), result.returncode,
                                           result.stderr))
    return result.stdout


def rows(text):
    return [line.split("\t") for line in text.splitlines()[1:]]


def curve_errors(report, cycle, route, measurement):
    """Largest and RMS distance difference (m) and RMS speed difference (m/s) over the whole
    seconds of the trip."""
    largest = 0.0
    sum_distance = sum_speed = 0.0
    count = 0
    for fields in rows(run_report(report, "curves", DOCUMENT, str(route), str(measurement),
                                  "--step", "1")):
        t = parse_number(fields[0])
        if t != math.floor(t):
            continue  # the last log time, between two seconds
        distance, speed = parse_number(fields[1]), parse_number(fields[2])
        if distance is None or speed is None:
            sys.exit("route %d, measurement %d: no fitted value at %g s" % (route, measurement, t))
        dl = distance - cycle.distance_at(t)
        dv = speed - cycle.speed_at(t)
        largest = max(largest, abs(dl))
        sum_distance += dl * dl
        sum_speed += dv * dv
        count += 1
    return largest, math.sqrt(sum_distance / count), math.sqrt(sum_speed / count)


def accuracy_table(report, cycles):
    if run_report(report, "check", DOCUMENT):
        sys.exit("check finds problems in %s" % DOCUMENT)
    work = {}
    for fields in rows(run_report(report, "summary", DOCUMENT)):
        work[(int(fields[0]), int(fields[2]))] = (parse_number(fields[5]), parse_number(fields[6]),
                                                  parse_number(fields[8]))
    fit = ["| Zyklus | Protokoll | Strecke | Dauer | größte Abweichung Weg | "
           "mittlere Abweichung Weg (RMS) | mittlere Abweichung Tempo (RMS) |",
           "|---|---|---:|---:|---:|---:|---:|"]
    energy = ["| Zyklus | Wrech 10-s-Protokoll | Wrech 1-s-Protokoll | Unterschied 10 s zu 1 s |",
              "|---|---:|---:|---:|"]
    for route, ((_, route_title, _), cycle) in enumerate(zip(CYCLES, cycles)):
        wrech = []
        for measurement, log_name in enumerate(LOG_NAMES):
            duration, distance, w = work[(route, measurement)]
            wrech.append(w)
            largest, rms_distance, rms_speed = curve_errors(report, cycle, route, measurement)
            fit.append("| %s | %s | %s km | %s s | %s m | %s m | %s km/h |" % (
                route_title, log_name, german(distance / 1000, 1), german(duration, 0),
                german(largest, 1), german(rms_distance, 1), german(rms_speed * 3.6, 2)))
        energy.append("| %s | %s MJ | %s MJ | %s %% |" % (
            route_title, german(wrech[0] / 1e6, 2), german(wrech[1] / 1e6, 2),
            german((wrech[0] - wrech[1]) / wrech[1] * 100, 1)))
    return "\n".join(fit) + "\n\n" + "\n".join(energy) + "\n"


def write_into_guide(guide, table):
    with open(guide, encoding="utf-8") as source:
        text = source.read()
    begin, end = text.find(GUIDE_BEGIN), text.find(GUIDE_END)
    if begin < 0 or end < begin:
        sys.exit("%s has no marker comments for the table" % guide)
    text = text[:begin + len(GUIDE_BEGIN)] + "\n\n" + table + "\n" + text[end:]
    with open(guide, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--table", metavar="REPORT",
                        help="the built verkehrsmessung-report: compute the accuracy table")
    parser.add_argument("--guide", metavar="FILE",
                        help="write the table into FILE between its marker comments")
    arguments = parser.parse_args()
    if arguments.guide and not arguments.table:
        parser.error("--guide needs --table")
    cycles = load_cycles()
    write_document(cycles)
    if arguments.table:
        table = accuracy_table(arguments.table, cycles)
        print(table, end="")
        if arguments.guide:
            write_into_guide(arguments.guide, table)


if __name__ == "__main__":
    main()
