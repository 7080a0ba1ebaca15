#!/usr/bin/env python3
"""Writes examples/Beispiel.xml, the example document of Verkehrsmessung.

Four routes, the first with unnamed altitude points, the third imported from the GPX track in
examples/gpx (gpxpy's test data, Apache License 2.0; its unnamed points are the thinned
altitude profile) and not travelled yet, the fourth a commuter road travelled six times in the
same direction for a study of its runs (each trip with its own random numbers, and red lights
that stop some of them); ten speed measurements (one of them driven in the
reverse direction, one with measured power values) and four traffic counts, the
last of them counted in the counting window with the moment of every vehicle (a morning peak
through the village, simulated with its own random numbers, so that the rest of the document
stays as it was).
The trips are simulated: a car of 1400 kg follows a speed target per road section with limited
acceleration and braking, passes the waypoints at the times the simulation gives, and the
driver types a speed reading (whole km/h, off by up to 2 km/h) every 7 to 12 seconds. Power
values come from a plain driving-resistance estimate with some scatter.

The document layout is the program's own: one tag per line, one space of indentation per level,
number texts with the decimal comma, CR LF line ends.

Run from anywhere: python3 examples/make_beispiel.py
"""

import datetime
import decimal
import math
import os
import random
import struct

KMH = 0.2777777777777777  # km/h to m/s, as the program converts typed speeds


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def number32(x):
    """The shortest decimal-comma text that reads back to the same 32-bit float."""
    x = f32(x)
    for digits in range(1, 10):
        text = "%.*g" % (digits, x)
        if f32(float(text)) == x:
            break
    # Fixed notation, as the program writes numbers of this size.
    return format(decimal.Decimal(text), "f").replace(".", ",")


def number64(x):
    return repr(float(x)).replace(".", ",")


def date_time(year, month, day, hour, minute, second=0):
    """Days since 1899-12-30, the fraction being the time of day."""
    moment = datetime.datetime(year, month, day, hour, minute, second)
    delta = moment - datetime.datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def title(year, month, day, hour, minute):
    return "%04d.%02d.%02d %02d:%02d" % (year, month, day, hour, minute)


# Route 1: a hilly road with waypoints and unnamed altitude points (name empty).
HILL_ROUTE = [
    ("Parkplatz", 0, 245), ("", 350, 252), ("Mühle", 800, 262), ("", 1250, 275),
    ("", 1700, 289), ("Kreuzung Eiche", 2100, 298), ("", 2600, 306), ("Sattel", 3050, 311),
    ("", 3500, 303), ("", 3950, 291), ("Brücke", 4400, 280), ("", 4900, 268),
    ("Dorfplatz", 5400, 259),
]
# Speed targets in km/h by distance from the start (in the forward direction).
HILL_TARGETS = [(0, 40), (300, 70), (1950, 25), (2200, 60), (3050, 80), (4250, 50),
                (4600, 50), (5400, 50)]

# Route 2: through a village, waypoints only.
VILLAGE_ROUTE = [
    ("Ortsschild West", 0, 180), ("Kirche", 650, 183), ("Schule", 1200, 185),
    ("Ampel", 1750, 182), ("Ortsschild Ost", 2400, 179),
]
VILLAGE_TARGETS = [(0, 50), (1100, 30), (1350, 50), (1700, 15), (1800, 50), (2400, 50)]

# Route 4: a commuter road with two traffic lights, travelled on six mornings for a study.
COMMUTER_ROUTE = [
    ("Bahnhof", 0, 204), ("Rathaus", 750, 207), ("Ampel Marktstraße", 1400, 209),
    ("Krankenhaus", 2250, 214), ("Ampel Gewerbegebiet", 3100, 211), ("Ortsausgang", 3900, 208),
]
COMMUTER_TARGETS = [(0, 50), (600, 30), (900, 50), (2300, 60), (3000, 50), (3200, 70),
                    (3900, 70)]
# The mornings of the study: the day, the hour and minute of the start, and how long each
# trip stood at the two lights (s; 0 is green).
COMMUTER_TRIPS = [((2024, 6, 3), (7, 30), (0, 28)), ((2024, 6, 4), (7, 35), (35, 0)),
                  ((2024, 6, 5), (7, 28), (12, 41)), ((2024, 6, 6), (7, 40), (0, 0)),
                  ((2024, 6, 7), (7, 32), (44, 18)), ((2024, 6, 10), (7, 31), (20, 0))]
COMMUTER_LIGHTS = [1400, 3100]


def altitude_at(route, d):
    for (_, d0, h0), (_, d1, h1) in zip(route, route[1:]):
        if d0 <= d <= d1:
            return h0 + (h1 - h0) * (d - d0) / (d1 - d0)
    return route[-1][2]


def target_at(targets, d):
    speed = targets[0][1]
    for start, kmh in targets:
        if d >= start:
            speed = kmh
    return speed * KMH


def simulate(route, targets, reverse, start_speed_kmh, rng, with_power, red_lights=()):
    """The log lines of one trip: waypoint lines and speed readings in time order. Each red
    light (distance, seconds) stops the car just before it for that long."""
    length = route[-1][1]
    points = route if not reverse else [(n, length - d, h) for n, d, h in reversed(route)]
    named = [(n, d, h) for n, d, h in points if n]

    def forward(d):  # distance along the route's own direction
        return length - d if reverse else d

    dt = 0.01
    t, s, v = 0.0, 0.0, start_speed_kmh * KMH
    next_waypoint = 0
    next_reading = rng.uniform(2, 5)
    lines = []
    power_every = 2 if with_power else None
    readings = 0
    lights = [(d - 3, wait) for d, wait in red_lights if wait > 0]
    waiting_until = None
    while next_waypoint < len(named):
        name, d, h = named[next_waypoint]
        if s >= d:
            lines.append((t, None, None, name, d, h))
            next_waypoint += 1
            continue
        target = target_at(targets, forward(s))
        # Look ahead: brake in time for a slower section.
        for ahead in range(10, 160, 10):
            sa = s + ahead
            if sa <= length:
                slower = target_at(targets, forward(sa))
                if slower < v and v * v - slower * slower > 2 * 1.8 * ahead:
                    target = min(target, slower)
        a = max(-2.5, min(1.4, (target - v) * 0.6))
        if waiting_until is not None:
            a, v = 0.0, 0.0
            if t >= waiting_until:
                waiting_until = None
                lights.pop(0)
        elif lights:
            gap = lights[0][0] - s
            if gap <= 0.5 or v * v >= 2 * 1.8 * gap:
                # Braking evenly to stand at the line.
                a = -v * v / (2 * max(gap, 0.05))
                if gap <= 0.5 or v < 0.3:
                    a, v = 0.0, 0.0
                    waiting_until = t + lights[0][1]
        v = max(0.0, v + a * dt)
        s += v * dt
        t += dt
        if t >= next_reading:
            kmh = max(0, round(v / KMH + rng.uniform(-2, 2)))
            power = None
            if power_every and readings % power_every == 0:
                slope = (altitude_at(points, s + 5) - altitude_at(points, s - 5)) / 10
                force = 1400 * a + 1400 * 9.81 * slope + 33 + 0.45 * v * v
                power = 11000 + max(0.0, force) * v / 0.28 + rng.uniform(-600, 600)
                power = round(power / 10) * 10
            lines.append((t, f32(kmh * KMH), power, "", None, None))
            readings += 1
            next_reading = t + rng.uniform(7, 12)
    return lines


def log_text(lines):
    text = []
    for t, speed, power, name, d, h in lines:
        fields = [number32(round(t, 2)),
                  "" if speed is None else number32(speed),
                  "" if power is None else number32(power),
                  name,
                  "" if d is None else number32(d),
                  "" if h is None else number32(h)]
        text.append("\t".join(fields))
    return text


def measurement(lines, when, reverse):
    year, month, day, hour, minute = when
    head = '  <MESSUNG title="%s" start="%s" reverse="%s">' % (
        title(*when), number64(date_time(year, month, day, hour, minute)),
        "true" if reverse else "false")
    return [head] + ["   " + line for line in log_text(lines)] + ["  </MESSUNG>"]


def count(when, duration, numbers):
    year, month, day, hour, minute = when
    words = ["Motorrad", "PKW", "Jeep", "Transporter", "LKW"]
    out = ['  <ZAEHLUNG title="%s" start="%s" duration="%d">' % (
        title(*when), number64(date_time(year, month, day, hour, minute)), duration)]
    for word, (with_route, against) in zip(words, numbers):
        out.append("   %s\t%d\t%d" % (word, with_route, against))
    out.append("  </ZAEHLUNG>")
    return out


# The classes of the counted morning: their shares of the traffic, in class order.
CLASS_SHARES = [0.01, 0.78, 0.08, 0.08, 0.05]


def timed_count(when, duration, rng):
    """A count with the moment of every vehicle: arrivals of a Poisson stream whose rate rises
    to a peak an hour after the start (found by thinning), each of a class drawn by its share,
    towards the village (with the route) mostly during the peak."""
    year, month, day, hour, minute = when
    words = ["Motorrad", "PKW", "Jeep", "Transporter", "LKW"]
    base, peak, peak_at, width = 220.0, 380.0, 3600.0, 1700.0  # vehicles per hour, s

    def rate(t):
        return base + peak * math.exp(-((t - peak_at) / width) ** 2)

    most = base + peak
    moments = []
    t = 0.0
    while True:
        t += rng.expovariate(most / 3600.0)
        if t >= duration:
            break
        if rng.random() * most > rate(t):
            continue
        k = rng.choices(range(5), weights=CLASS_SHARES)[0]
        towards = 0.5 + 0.2 * (rate(t) - base) / peak
        moments.append((int(t), k, rng.random() < towards))
    counts = [[0, 0] for _ in words]
    for _, k, with_route in moments:
        counts[k][0 if with_route else 1] += 1
    out = ['  <ZAEHLUNG title="%s" start="%s" duration="%d">' % (
        title(*when), number64(date_time(year, month, day, hour, minute)), duration)]
    for word, (with_route, against) in zip(words, counts):
        out.append("   %s\t%d\t%d" % (word, with_route, against))
    out.append("   <ZEITPUNKTE>")
    for second, k, with_route in moments:
        out.append("    %d\t%s\t%s" % (second, words[k], "mit" if with_route else "gegen"))
    out.append("   </ZEITPUNKTE>")
    out.append("  </ZAEHLUNG>")
    return out


def route_element(name, route, measurements, counts):
    out = ['<ROUTEDATA title="%s">' % name, " <ROUTE>"]
    for n, d, h in route:
        out.append("  %s\t%s\t%s" % (n, number32(d), number32(h)))
    out += [" </ROUTE>", " <MESSUNGEN>"]
    for m in measurements:
        out += m
    out += [" </MESSUNGEN>", " <ZAEHLUNGEN>"]
    for c in counts:
        out += c
    out += [" </ZAEHLUNGEN>", "</ROUTEDATA>"]
    return out


def gpx_route_element(name, text_path):
    """A route as "Route aus GPX importieren…" makes it (the text that `verkehrsmessung-report
    gpx-route` printed for the file), renamed by the user, without measurements or counts yet."""
    out = ['<ROUTEDATA title="%s">' % name, " <ROUTE>"]
    with open(text_path, encoding="utf-8") as text:
        for line in text.read().splitlines():
            out.append("  " + line)
    out += [" </ROUTE>", " <MESSUNGEN>", " </MESSUNGEN>", " <ZAEHLUNGEN>", " </ZAEHLUNGEN>",
            "</ROUTEDATA>"]
    return out


def main():
    rng = random.Random(20240514)
    hill = route_element(
        "Hügelrunde Waldweg", HILL_ROUTE,
        [measurement(simulate(HILL_ROUTE, HILL_TARGETS, False, 0, rng, False),
                     (2024, 5, 14, 8, 12), False),
         measurement(simulate(HILL_ROUTE, HILL_TARGETS, False, 0, rng, True),
                     (2024, 5, 14, 9, 40), False),
         measurement(simulate(HILL_ROUTE, HILL_TARGETS, True, 0, rng, False),
                     (2024, 5, 14, 10, 5), True)],
        [count((2024, 5, 14, 7, 30), 900,
               [(3, 1), (112, 97), (14, 9), (21, 18), (6, 11)]),
         count((2024, 5, 15, 16, 45), 1800,
               [(7, 5), (240, 263), (31, 22), (35, 41), (9, 8)])])
    village = route_element(
        "Ortsdurchfahrt Süd", VILLAGE_ROUTE,
        [measurement(simulate(VILLAGE_ROUTE, VILLAGE_TARGETS, False, 50, rng, False),
                     (2024, 5, 16, 17, 20), False)],
        [count((2024, 5, 16, 17, 0), 600, [(2, 4), (88, 91), (7, 6), (12, 15), (3, 2)]),
         timed_count((2024, 5, 17, 6, 30), 7200, random.Random(20240517))])
    here = os.path.dirname(os.path.abspath(__file__))
    gpx = gpx_route_element("Cerkniško jezero (GPX)",
                            os.path.join(here, "gpx", "cerknicko-jezero.txt"))
    commuter_trips = []
    for k, (day, clock, waits) in enumerate(COMMUTER_TRIPS):
        trip_rng = random.Random(20240603 + k)
        # Each morning the traffic allows its own pace, up to a tenth off the targets.
        pace = trip_rng.uniform(0.9, 1.1)
        targets = [(d, kmh * pace) for d, kmh in COMMUTER_TARGETS]
        lines = simulate(COMMUTER_ROUTE, targets, False, 0, trip_rng, False,
                         list(zip(COMMUTER_LIGHTS, waits)))
        commuter_trips.append(measurement(lines, day + clock, False))
    commuter = route_element("Stadtring Nord", COMMUTER_ROUTE, commuter_trips, [])
    path = os.path.join(here, "Beispiel.xml")
    with open(path, "wb") as out:
        for line in hill + village + gpx + commuter:
            out.write(line.encode("utf-8") + b"\r\n")


if __name__ == "__main__":
    main()
