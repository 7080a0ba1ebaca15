#!/usr/bin/env python3
"""Checks the route text that the program makes from a GPX track against an independent
geodesic computation with the Python package geographiclib.

Usage: gpx_geodesic_check.py GPX_ROUTE_PRINT FILE.gpx

The track's cumulative distances are recomputed on WGS84 from the file itself. The route text
must agree within 0.1 m per kilometre: the length at "Ziel", and every altitude point at the
distance of the track point whose elevation it carries (the thinning keeps points of the
track). The wpts of the file that lie clearly within 50 m of the track must be waypoints of
the text, those clearly beyond must not; a wpt that lands within 10 m along the track of a
waypoint placed before it merges into it and gives its name, even to "Start" and "Ziel".
"""

import subprocess
import sys
import xml.etree.ElementTree as ET

from geographiclib.geodesic import Geodesic

TOLERANCE_PER_KM = 0.1  # metres
MERGE = 10  # metres along the track
REACH = 50.0  # metres


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(node, name):
    return [c for c in node if local(c.tag) == name]


def child_text(node, name):
    found = children(node, name)
    return found[0].text.strip() if found and found[0].text else None


def distance(a, b):
    return Geodesic.WGS84.Inverse(a[0], a[1], b[0], b[1])["s12"]


def read_track(path):
    root = ET.parse(path).getroot()
    for trk in children(root, "trk"):
        points = [p for seg in children(trk, "trkseg") for p in children(seg, "trkpt")]
        if len(points) >= 2:
            break
    else:
        sys.exit(f"{path}: keine Spur mit zwei Punkten")
    track = []
    for p in points:
        ele = child_text(p, "ele")
        track.append((float(p.get("lat")), float(p.get("lon")), None if ele is None else float(ele)))
    wpts = [(float(w.get("lat")), float(w.get("lon")), child_text(w, "name"))
            for w in children(root, "wpt")]
    return track, wpts


def number(text):
    return float(text.replace(",", "."))


def main():
    printer, gpx = sys.argv[1], sys.argv[2]
    output = subprocess.run([printer, gpx], check=True, capture_output=True, text=True).stdout
    lines = output.splitlines()[1:]  # the first line is the route's name
    text = []
    for line in lines:
        name, dist, alt = line.split("\t")
        text.append((name, number(dist), number(alt)))

    track, wpts = read_track(gpx)
    cumulative = [0.0]
    for a, b in zip(track, track[1:]):
        cumulative.append(cumulative[-1] + distance(a, b))

    def tolerance(d):
        # At least the resolution of the 32-bit numbers of the text.
        return max(TOLERANCE_PER_KM * d / 1000.0, 0.01)

    failures = []
    checks = 0

    def check(ok, message):
        nonlocal checks
        checks += 1
        if not ok:
            failures.append(message)

    check(all(a[1] < b[1] for a, b in zip(text, text[1:])), "distances do not grow strictly")
    total = cumulative[-1]

    def wpts_near(d):
        """The names of the wpts whose nearest track point lies within MERGE of d."""
        near = set()
        for lat, lon, name in wpts:
            offsets = [distance((lat, lon), p) for p in track]
            nearest = min(range(len(track)), key=offsets.__getitem__)
            if abs(cumulative[nearest] - d) <= MERGE + 2 * offsets[nearest]:
                near.add(name)
        return near

    def end_named(point, placeholder, d):
        return any(n in ({placeholder} | wpts_near(d)) for n in point[0].split(" / "))

    check(end_named(text[0], "Start", 0) and text[0][1] == 0.0, f"first point {text[0]}")
    check(end_named(text[-1], "Ziel", total) and abs(text[-1][1] - total) <= tolerance(total),
          f"last point {text[-1]}, track length {total:.3f} m")

    for name, d, h in text:
        if name:
            continue
        matches = [c for c, p in zip(cumulative, track)
                   if p[2] is not None and abs(p[2] - h) <= 1e-3 and abs(c - d) <= tolerance(d)]
        check(matches, f"altitude point at {d} m, {h} m matches no track point")

    names = {name: d for name, d, _ in text if name}
    for lat, lon, name in wpts:
        offsets = [distance((lat, lon), p) for p in track]
        nearest = min(range(len(track)), key=offsets.__getitem__)
        # No point of a segment of length L is nearer than (dA + dB - L) / 2.
        lower = min((offsets[i] + offsets[i + 1] - (cumulative[i + 1] - cumulative[i])) / 2
                    for i in range(len(track) - 1))
        if offsets[nearest] <= REACH - 1:
            present = [d for n, d in names.items() if name in n.split(" / ")]
            check(present, f"wpt {name} ({offsets[nearest]:.1f} m from the track) is missing")
            if present:
                check(abs(present[0] - cumulative[nearest])
                      <= 2 * offsets[nearest] + MERGE + tolerance(present[0]),
                      f"wpt {name} at {present[0]} m, nearest track point at {cumulative[nearest]:.3f} m")
        elif lower > REACH + 1:
            check(all(name not in n.split(" / ") for n in names),
                  f"wpt {name} ({lower:.1f} m from the track) is a waypoint")

    for message in failures:
        print("FAILED:", message)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
