#include "routes/GpxRoute.h"

#include "numerics/NumberText.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Gnomonic.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The thinning keeps a little below the promised tolerance: distances and altitudes are written
// as 32-bit numbers, and their rounding (below a millimetre for routes of a few hundred
// kilometres) must not carry the written profile past the promise.
constexpr double ThinningTolerance = GpxProfileTolerance - 0.01;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Tells the caller of ReadGpxRoute how far the reading has come: one step for each point of the
// line and each wpt, reported at every hundredth of them.
class TProgress {
public:
    TProgress(const TGpxProgress& onProgress, std::size_t steps)
        : onProgress_(onProgress), steps_(std::max<std::size_t>(steps, 1)),
          stride_(std::max<std::size_t>(steps_ / 100, 1)) {
        if (onProgress_)
            onProgress_(0);
    }
    void Step() {
        ++done_;
        if (onProgress_ && done_ % stride_ == 0 && done_ < steps_)
            onProgress_(static_cast<double>(done_) / static_cast<double>(steps_));
    }
    void Finish() {
        if (onProgress_)
            onProgress_(1);
    }

private:
    const TGpxProgress& onProgress_;
    std::size_t steps_;
    std::size_t stride_;
    std::size_t done_ = 0;
};

// --- XML access ---------------------------------------------------------------------------

// Element names without a namespace prefix: GPX files usually put their elements into the
// default namespace, some into a prefixed one ("gpx:trkpt").
std::string_view LocalName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::vector<pugi::xml_node> Children(const pugi::xml_node& node, std::string_view name) {
    std::vector<pugi::xml_node> children;
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element && LocalName(child) == name)
            children.push_back(child);
    return children;
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
    for (const pugi::xml_node& child : node.children())
        if (child.type() == pugi::node_element && LocalName(child) == name)
            return child;
    return {};
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text of a name element as one line: a tab or a line break would split the route text's
// fields or lines, so every run of white space becomes one blank.
std::string NameText(const pugi::xml_node& node) {
    const pugi::xml_node nameNode = Child(node, "name");
    if (!nameNode)
        return {};
    std::string name;
    bool pendingSpace = false;
    for (const char c : Trimmed(nameNode.text().get())) {
        if (IsSpace(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace)
            name.push_back(' ');
        pendingSpace = false;
        name.push_back(c);
    }
    return name;
}

// A number of the XML file (xsd:decimal, with a decimal point); nullopt when the text is none.
std::optional<double> XmlNumber(std::string_view text) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whether the number stays finite as a 32-bit number, as the route text stores it: from half a
// unit above the largest float (2^128 - 2^103) on it rounds to infinity, which no route takes.
bool FitsSingle(double value) {
    return std::abs(value) < 0x1.ffffffp127;
}

// --- Points -------------------------------------------------------------------------------

struct TGeoPoint {
    double Lat = 0;
    double Lon = 0;
};

// One coordinate of a point, checked against its range; the description names what is wrong.
std::optional<double> Coordinate(const pugi::xml_node& node, const char* attribute,
                                 const char* label, double limit, std::string& fault) {
    const pugi::xml_attribute value = node.attribute(attribute);
    if (!value) {
        fault = std::string("keine ") + label;
        return std::nullopt;
    }
    const std::optional<double> number = XmlNumber(value.value());
    if (!number) {
        fault = std::string(label) + " " + Quoted(value.value());
        return std::nullopt;
    }
    if (std::abs(*number) > limit) {
        fault = std::string(label) + " " + FormatFloat(*number);
        return std::nullopt;
    }
    return number;
}

// The coordinates of a trkpt, rtept or wpt; `what` names the point in the message.
TGeoPoint ReadCoordinates(const pugi::xml_node& node, const std::string& what) {
    std::string fault;
    const std::optional<double> lat = Coordinate(node, "lat", "Breite", 90, fault);
    std::optional<double> lon;
    if (lat)
        lon = Coordinate(node, "lon", "Länge", 180, fault);
    if (!lat || !lon)
        Fail(what + " hat ungültige Koordinaten (" + fault + ").");
    return {*lat, *lon};
}

struct TLinePoint {
    TGeoPoint Position;
    std::optional<double> Elevation;
    std::string Name;
    double Distance = 0; // along the line from its first point, in metres
};

const GeographicLib::Geodesic& Earth() {
    return GeographicLib::Geodesic::WGS84();
}

double GeodesicDistance(const TGeoPoint& a, const TGeoPoint& b) {
    double distance = 0;
    Earth().Inverse(a.Lat, a.Lon, b.Lat, b.Lon, distance);
    return distance;
}

std::vector<pugi::xml_node> LinePointNodes(const pugi::xml_node& line, bool isTrack) {
    if (!isTrack)
        return Children(line, "rtept");
    std::vector<pugi::xml_node> points;
    for (const pugi::xml_node& segment : Children(line, "trkseg"))
        for (const pugi::xml_node& point : Children(segment, "trkpt"))
            points.push_back(point);
    return points;
}

// The points of the line with their distances. A point recorded twice at the same place (a GPS
// standing still) adds no length; it is merged into its predecessor, since the route text
// cannot hold two points at one distance: the elevations are averaged, the names joined.
std::vector<TLinePoint> ReadLine(const std::vector<pugi::xml_node>& nodes,
                                 const std::string& lineName, TProgress& progress) {
    std::vector<TLinePoint> points;
    std::vector<int> elevationCounts;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        progress.Step();
        const std::string what = "Der Punkt " + std::to_string(i + 1) + " " + lineName;
        TLinePoint point;
        point.Position = ReadCoordinates(nodes[i], what);
        if (const pugi::xml_node ele = Child(nodes[i], "ele")) {
            point.Elevation = XmlNumber(ele.text().get());
            if (!point.Elevation || !FitsSingle(*point.Elevation))
                Fail(what + " hat eine ungültige Höhe (" + Quoted(ele.text().get()) + ").");
        }
        point.Name = NameText(nodes[i]);
        if (!points.empty()) {
            const double step = GeodesicDistance(points.back().Position, point.Position);
            if (step == 0) {
                TLinePoint& previous = points.back();
                if (point.Elevation) {
                    int& count = elevationCounts.back();
                    previous.Elevation =
                        (previous.Elevation.value_or(0) * count + *point.Elevation) / (count + 1);
                    ++count;
                }
                if (!point.Name.empty() && point.Name != previous.Name)
                    previous.Name += previous.Name.empty() ? point.Name : " / " + point.Name;
                continue;
            }
            point.Distance = points.back().Distance + step;
        }
        elevationCounts.push_back(point.Elevation ? 1 : 0);
        points.push_back(std::move(point));
    }
    return points;
}

// --- The profile --------------------------------------------------------------------------

struct TProfileSample {
    double Distance = 0;
    double Altitude = 0;
};

// The full profile: the elevations of the line, linear between them. Before the first and
// after the last elevation it holds that elevation's value.
class TProfile {
public:
    explicit TProfile(std::vector<TProfileSample> samples) : samples_(std::move(samples)) {}

    double At(double distance) const {
        const auto after =
            std::upper_bound(samples_.begin(), samples_.end(), distance,
                             [](double d, const TProfileSample& s) { return d < s.Distance; });
        if (after == samples_.begin())
            return samples_.front().Altitude;
        if (after == samples_.end())
            return samples_.back().Altitude;
        const TProfileSample& a = *(after - 1);
        const TProfileSample& b = *after;
        return a.Altitude +
               (b.Altitude - a.Altitude) * (distance - a.Distance) / (b.Distance - a.Distance);
    }
    const std::vector<TProfileSample>& Samples() const { return samples_; }

private:
    std::vector<TProfileSample> samples_; // distances strictly increasing, not empty
};

// Douglas–Peucker on (distance, altitude) with the vertical deviation as measure: between two
// kept samples the chord stays within the tolerance of every sample it passes over. Fixed
// samples (the waypoints) are always kept, and the thinning runs between each two of them, so
// the profile through waypoints and altitude points together keeps the promise.
std::vector<bool> ThinProfile(const std::vector<TProfileSample>& samples,
                              const std::vector<bool>& fixed, double tolerance) {
    std::vector<bool> keep = fixed;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t last = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (fixed[i]) {
            spans.emplace_back(last, i);
            last = i;
        }
    while (!spans.empty()) {
        const auto [first, end] = spans.back();
        spans.pop_back();
        const TProfileSample& a = samples[first];
        const TProfileSample& b = samples[end];
        const double slope = (b.Altitude - a.Altitude) / (b.Distance - a.Distance);
        double worst = tolerance;
        std::size_t worstIndex = first;
        for (std::size_t k = first + 1; k < end; ++k) {
            const double chord = a.Altitude + slope * (samples[k].Distance - a.Distance);
            const double deviation = std::abs(samples[k].Altitude - chord);
            if (deviation > worst) {
                worst = deviation;
                worstIndex = k;
            }
        }
        if (worstIndex != first) {
            keep[worstIndex] = true;
            spans.emplace_back(first, worstIndex);
            spans.emplace_back(worstIndex, end);
        }
    }
    return keep;
}

// --- Waypoints ----------------------------------------------------------------------------

struct TMark {
    double Distance = 0;
    std::string Name;
    // "Start", "Ziel" or "Wegpunkt N", given only for want of a name
    bool Placeholder = false;
};

std::vector<TMark> CollectMarks(const std::vector<pugi::xml_node>& wpts,
                                const std::vector<TLinePoint>& line, const std::string& file,
                                TProgress& progress) {
    std::vector<TMark> marks;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!line[i].Name.empty())
            marks.push_back({line[i].Distance, line[i].Name, false});
        else if (i == 0)
            marks.push_back({line[i].Distance, "Start", true});
        else if (i + 1 == line.size())
            marks.push_back({line[i].Distance, "Ziel", true});
    }
    std::vector<TGpxLinePoint> searchLine;
    searchLine.reserve(line.size());
    for (const TLinePoint& point : line)
        searchLine.push_back({point.Position.Lat, point.Position.Lon, point.Distance});
    const TGpxNearestSearch search(std::move(searchLine));
    // The marks placed so far by distance, for the wpts that land on one of them.
    std::multimap<double, std::size_t> placed;
    for (std::size_t m = 0; m < marks.size(); ++m)
        placed.emplace(marks[m].Distance, m);
    for (std::size_t i = 0; i < wpts.size(); ++i) {
        progress.Step();
        const std::string number = std::to_string(i + 1);
        const TGeoPoint position = ReadCoordinates(
            wpts[i], "Der Wegpunkt " + number + " (wpt) der GPX-Datei " + Quoted(file));
        const TGpxNearest nearest = search.Nearest(position.Lat, position.Lon, GpxWaypointReach);
        if (nearest.Offset > GpxWaypointReach)
            continue;
        std::string name = NameText(wpts[i]);
        // The nearest mark within GpxWaypointMerge along the line, the first one on a tie.
        std::size_t near = marks.size();
        double nearGap = GpxWaypointMerge;
        for (auto it = placed.lower_bound(nearest.Distance - GpxWaypointMerge);
             it != placed.end() && it->first <= nearest.Distance + GpxWaypointMerge; ++it) {
            const double gap = std::abs(it->first - nearest.Distance);
            if (gap < nearGap || (gap == nearGap && near == marks.size())) {
                near = it->second;
                nearGap = gap;
            }
        }
        if (near < marks.size()) {
            if (name.empty())
                continue;
            if (marks[near].Placeholder) {
                marks[near].Name = std::move(name);
                marks[near].Placeholder = false;
            } else {
                // At the same distance: the route text joins the names (JoinedName).
                marks.push_back({marks[near].Distance, std::move(name), false});
            }
            continue;
        }
        // A waypoint needs a name: an unnamed line in the route text is an altitude point.
        const bool placeholder = name.empty();
        if (placeholder)
            name = "Wegpunkt " + number;
        placed.emplace(nearest.Distance, marks.size());
        marks.push_back({nearest.Distance, std::move(name), placeholder});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const TMark& a, const TMark& b) { return a.Distance < b.Distance; });
    return marks;
}

// --- The route text -----------------------------------------------------------------------

struct TTextPoint {
    double Distance = 0;
    double Altitude = 0;
    std::vector<const TMark*> Marks; // empty: an altitude point
};

// The name of points that fall on one distance: the names of all waypoints there, each once,
// in their order along the line; those given for want of a name ("Start", "Ziel", "Wegpunkt N")
// only when nothing else names the place.
std::string JoinedName(const std::vector<const TMark*>& marks) {
    std::vector<std::string> names;
    for (const bool placeholders : {false, true}) {
        for (const TMark* mark : marks)
            if (mark->Placeholder == placeholders &&
                std::find(names.begin(), names.end(), mark->Name) == names.end())
                names.push_back(mark->Name);
        if (!names.empty())
            break;
    }
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " / ") + name;
    return joined;
}

// Writes the points in order of distance. Distances are written as 32-bit numbers, so points
// that lie less than their resolution apart (a named point of the line and a wpt at the same
// place, an altitude point next to a waypoint) would repeat a distance, which the route text
// forbids: they become one point. A waypoint there takes every name (see JoinedName) and its
// altitude from the profile; an altitude point beside a waypoint is dropped, the waypoint
// stands for it; of several altitude points the first is kept.
TLineList BuildRouteText(std::vector<TTextPoint> points) {
    std::stable_sort(points.begin(), points.end(), [](const TTextPoint& a, const TTextPoint& b) {
        return a.Distance < b.Distance;
    });
    TLineList lines;
    std::size_t i = 0;
    while (i < points.size()) {
        const float distance = static_cast<float>(points[i].Distance);
        std::vector<const TMark*> marks;
        const TTextPoint* chosen = nullptr;
        for (; i < points.size() && static_cast<float>(points[i].Distance) == distance; ++i) {
            if (!points[i].Marks.empty() && (!chosen || chosen->Marks.empty()))
                chosen = &points[i];
            else if (!chosen)
                chosen = &points[i];
            marks.insert(marks.end(), points[i].Marks.begin(), points[i].Marks.end());
        }
        lines.push_back(JoinedName(marks) + "\t" + FormatFloat(distance) + "\t" +
                        FormatFloat(static_cast<float>(chosen->Altitude)));
    }
    return lines;
}

std::string RouteName(const pugi::xml_node& gpx, const pugi::xml_node& line,
                      const std::string& path) {
    std::string name = NameText(line);
    if (name.empty())
        name = NameText(Child(gpx, "metadata")); // GPX 1.1
    if (name.empty())
        name = NameText(gpx); // GPX 1.0
    if (name.empty())
        name = std::filesystem::path(path).stem().string();
    return name;
}

} // namespace

namespace {

// A line of the file that GpxTracks lists.
struct TLineNode {
    pugi::xml_node Node;
    bool IsTrack = true;
    std::size_t Number = 0; // among the file's tracks (routes), from 1
    std::vector<pugi::xml_node> Points;
};

// Loads the file into `document` and returns its gpx element.
pugi::xml_node LoadGpx(const std::string& path, pugi::xml_document& document) {
    const std::string file = Quoted(path);
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error ||
        parsed.status == pugi::status_out_of_memory)
        Fail("Die Datei " + file + " kann nicht gelesen werden.");
    if (!parsed)
        Fail("Die Datei " + file + " ist keine gültige XML-Datei (Fehler bei Byte " +
             std::to_string(parsed.offset) + ").");
    const pugi::xml_node gpx = document.document_element();
    if (LocalName(gpx) != "gpx")
        Fail("Die Datei " + file + " ist keine GPX-Datei (ihr Wurzelelement ist nicht gpx).");
    return gpx;
}

// The tracks with two points or more, else the routes with two points or more: GPS units often
// write an empty track (their active log) before the recorded ones.
std::vector<TLineNode> UsableLines(const pugi::xml_node& gpx, const std::string& path) {
    const std::string file = Quoted(path);
    std::vector<TLineNode> lines;
    bool anyLine = false;
    for (const bool track : {true, false}) {
        std::size_t number = 0;
        for (const pugi::xml_node& candidate : Children(gpx, track ? "trk" : "rte")) {
            anyLine = true;
            ++number;
            std::vector<pugi::xml_node> nodes = LinePointNodes(candidate, track);
            if (nodes.size() >= 2)
                lines.push_back({candidate, track, number, std::move(nodes)});
        }
        if (!lines.empty())
            break;
    }
    if (!anyLine)
        Fail("Die GPX-Datei " + file + " enthält weder eine Spur (trk) noch eine Route (rte).");
    if (lines.empty())
        Fail("Die GPX-Datei " + file +
             " enthält keine Spur und keine Route mit mindestens zwei Punkten.");
    return lines;
}

std::string LineName(const TLineNode& line, const std::string& path) {
    return std::string(line.IsTrack ? "der Spur" : "der Route") + " in der GPX-Datei " +
           Quoted(path);
}

} // namespace

std::vector<TGpxTrack> GpxTracks(const std::string& path) {
    pugi::xml_document document;
    const pugi::xml_node gpx = LoadGpx(path, document);
    std::vector<TGpxTrack> tracks;
    for (const TLineNode& line : UsableLines(gpx, path)) {
        TGpxTrack track{NameText(line.Node), line.Number, line.IsTrack, line.Points.size(), 0};
        // A point that cannot be read leaves the length unknown; reading the line says why.
        try {
            const TGpxProgress none;
            TProgress silent(none, line.Points.size());
            track.Length = ReadLine(line.Points, LineName(line, path), silent).back().Distance;
        } catch (const std::runtime_error&) {
            track.Length = std::numeric_limits<double>::quiet_NaN();
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

TGpxRoute ReadGpxRoute(const std::string& path, const TGpxProgress& onProgress, std::size_t track) {
    pugi::xml_document document;
    const pugi::xml_node gpx = LoadGpx(path, document);
    const std::vector<TLineNode> lines = UsableLines(gpx, path);
    if (track >= lines.size())
        Fail("Die GPX-Datei " + Quoted(path) + " enthält keine " + std::to_string(track + 1) +
             ". Spur.");
    const pugi::xml_node line = lines[track].Node;
    const std::vector<pugi::xml_node>& nodes = lines[track].Points;
    const std::string lineName = LineName(lines[track], path);

    const std::vector<pugi::xml_node> wpts = Children(gpx, "wpt");
    TProgress progress(onProgress, nodes.size() + wpts.size());
    const std::vector<TLinePoint> linePoints = ReadLine(nodes, lineName, progress);
    if (linePoints.size() < 2)
        Fail("Alle Punkte " + lineName +
             " liegen an derselben Stelle: die Streckenangaben wachsen nicht.");

    std::vector<TProfileSample> elevations;
    for (const TLinePoint& point : linePoints)
        if (point.Elevation)
            elevations.push_back({point.Distance, *point.Elevation});
    if (elevations.empty())
        Fail("Die Punkte " + lineName + " haben keine Höhenangaben (ele).");
    const TProfile profile(std::move(elevations));

    const std::vector<TMark> marks = CollectMarks(wpts, linePoints, path, progress);

    // The profile samples for the thinning: the elevations of the line and the waypoints (fixed)
    // with their altitudes from the profile, in order of distance. A waypoint on a point of the
    // line replaces that sample; its altitude is the same.
    std::vector<TProfileSample> samples;
    std::vector<bool> fixed;
    std::vector<std::vector<const TMark*>> sampleMarks;
    {
        const std::vector<TProfileSample>& full = profile.Samples();
        std::size_t k = 0;
        std::size_t m = 0;
        while (k < full.size() || m < marks.size()) {
            const bool takeMark =
                m < marks.size() && (k == full.size() || marks[m].Distance <= full[k].Distance);
            const double distance = takeMark ? marks[m].Distance : full[k].Distance;
            if (samples.empty() || samples.back().Distance != distance) {
                samples.push_back({distance, takeMark ? profile.At(distance) : full[k].Altitude});
                fixed.push_back(false);
                sampleMarks.emplace_back();
            }
            if (takeMark) {
                fixed.back() = true;
                sampleMarks.back().push_back(&marks[m++]);
            } else {
                ++k;
            }
        }
    }
    // Start and Ziel are marks, so the first and the last sample are fixed.
    const std::vector<bool> keep = ThinProfile(samples, fixed, ThinningTolerance);

    std::vector<TTextPoint> textPoints;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (keep[i])
            textPoints.push_back({samples[i].Distance, samples[i].Altitude, sampleMarks[i]});

    TGpxRoute route{RouteName(gpx, line, path), BuildRouteText(std::move(textPoints))};
    progress.Finish();
    return route;
}

// --- The search for the nearest place on the line ------------------------------------------
//
// Each segment is searched in the gnomonic projection centred on the point: there geodesics are
// (very nearly) straight and distances from the centre grow with the projected ones, so the foot
// of the perpendicular from the centre onto the projected segment is the segment's nearest
// point. Segments that cannot come within reach (by the triangle inequality: no point of a
// segment of length L is nearer than (dA + dB - L) / 2, with dA and dB the geodesics to its
// ends) are skipped, and so are those that cannot come nearer than the nearest place found so
// far. On a tie the first place along the line wins.
//
// That skipping rule alone needs a geodesic to every point of the line. The straight line through
// space between two points of the ellipsoid is never longer than the geodesic between them, so
// with straight distances in place of dA and dB the rule skips no segment that the full rule
// would look at: a block of segments whose bounding box lies too far, or a segment whose ends
// lie too far, is passed over before any geodesic. SkipMargin covers the rounding of the
// straight distances (micrometres on the Earth's scale) many times over. The segments that are
// looked at are searched exactly as before and in the same order, and a segment the full rule
// skips never changes the result, so the place found is the same to the last bit.

namespace {

constexpr std::size_t BlockSegments = 32;
constexpr double SkipMargin = 1; // metres

} // namespace

TGpxNearestSearch::TVector TGpxNearestSearch::InSpace(double lat, double lon) {
    TVector v;
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, 0, v.X, v.Y, v.Z);
    return v;
}

double TGpxNearestSearch::SpaceDistance(const TVector& a, const TVector& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double TGpxNearestSearch::SpaceDistance(const TVector& a, const TBlock& block) {
    const auto outside = [](double x, double low, double high) {
        return x < low ? low - x : (x > high ? x - high : 0.0);
    };
    const double dx = outside(a.X, block.Low.X, block.High.X);
    const double dy = outside(a.Y, block.Low.Y, block.High.Y);
    const double dz = outside(a.Z, block.Low.Z, block.High.Z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TGpxNearestSearch::TGpxNearestSearch(std::vector<TGpxLinePoint> line) : line_(std::move(line)) {
    spacePoints_.reserve(line_.size());
    for (const TGpxLinePoint& point : line_)
        spacePoints_.push_back(InSpace(point.Lat, point.Lon));
    const auto extend = [this](TBlock& block, std::size_t vertex) {
        const TVector& v = spacePoints_[vertex];
        block.Low = {std::min(block.Low.X, v.X), std::min(block.Low.Y, v.Y),
                     std::min(block.Low.Z, v.Z)};
        block.High = {std::max(block.High.X, v.X), std::max(block.High.Y, v.Y),
                      std::max(block.High.Z, v.Z)};
    };
    const auto start = [this](std::size_t vertex) {
        return TBlock{spacePoints_[vertex], spacePoints_[vertex], 0};
    };
    if (line_.empty())
        return;
    whole_ = start(0);
    for (std::size_t first = 0; first + 1 < line_.size(); first += BlockSegments) {
        TBlock block = start(first);
        const std::size_t end = std::min(first + BlockSegments, line_.size() - 1);
        for (std::size_t i = first; i < end; ++i) {
            extend(block, i + 1);
            block.LongestSegment =
                std::max(block.LongestSegment, line_[i + 1].Distance - line_[i].Distance);
        }
        extend(whole_, first);
        extend(whole_, end);
        whole_.Low = {std::min(whole_.Low.X, block.Low.X), std::min(whole_.Low.Y, block.Low.Y),
                      std::min(whole_.Low.Z, block.Low.Z)};
        whole_.High = {std::max(whole_.High.X, block.High.X), std::max(whole_.High.Y, block.High.Y),
                       std::max(whole_.High.Z, block.High.Z)};
        whole_.LongestSegment = std::max(whole_.LongestSegment, block.LongestSegment);
        blocks_.push_back(block);
    }
}

TGpxNearest TGpxNearestSearch::Nearest(double lat, double lon, double reach) const {
    TGpxNearest best;
    const TVector p = InSpace(lat, lon);
    // Every point of a segment of length L whose ends lie at least r away is at least r - L / 2
    // away by the rule of the triangle.
    const auto farAway = [&](const TBlock& block, double limit) {
        return SpaceDistance(p, block) - block.LongestSegment / 2 > limit + SkipMargin;
    };
    if (blocks_.empty() || farAway(whole_, reach))
        return best;

    const GeographicLib::Gnomonic gnomonic(Earth());
    const TGeoPoint centre{lat, lon};
    // The geodesic to the end of the segment looked at last, which the next segment starts from.
    std::size_t knownVertex = line_.size();
    double knownOffset = 0;
    const auto offset = [&](std::size_t vertex) {
        if (vertex != knownVertex) {
            knownVertex = vertex;
            knownOffset = GeodesicDistance(centre, {line_[vertex].Lat, line_[vertex].Lon});
            ++best.Geodesics;
        }
        return knownOffset;
    };

    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        if (farAway(blocks_[k], std::min(best.Offset, reach)))
            continue;
        const std::size_t first = k * BlockSegments;
        const std::size_t end = std::min(first + BlockSegments, line_.size() - 1);
        for (std::size_t i = first; i < end; ++i) {
            const TGpxLinePoint& a = line_[i];
            const TGpxLinePoint& b = line_[i + 1];
            const double length = b.Distance - a.Distance;
            const double limit = std::min(best.Offset, reach);
            const double spaceBound = (SpaceDistance(p, spacePoints_[i]) +
                                       SpaceDistance(p, spacePoints_[i + 1]) - length) /
                                      2;
            if (spaceBound > limit + SkipMargin)
                continue;
            const double offsetA = offset(i);
            const double offsetB = offset(i + 1);
            const double bound = (offsetA + offsetB - length) / 2;
            if (bound > limit)
                continue;
            double ax = 0, ay = 0, bx = 0, by = 0;
            gnomonic.Forward(lat, lon, a.Lat, a.Lon, ax, ay);
            gnomonic.Forward(lat, lon, b.Lat, b.Lon, bx, by);
            TGpxNearest candidate;
            candidate.Offset = offsetA;
            candidate.Distance = a.Distance;
            if (std::isfinite(ax + ay + bx + by)) {
                const double dx = bx - ax;
                const double dy = by - ay;
                const double t = std::clamp(-(ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                double footLat = 0, footLon = 0;
                gnomonic.Reverse(lat, lon, ax + t * dx, ay + t * dy, footLat, footLon);
                const TGeoPoint foot{footLat, footLon};
                candidate.Offset = GeodesicDistance(centre, foot);
                candidate.Distance =
                    std::min(a.Distance + GeodesicDistance({a.Lat, a.Lon}, foot), b.Distance);
                best.Geodesics += 2;
            }
            if (offsetB < candidate.Offset) {
                candidate.Offset = offsetB;
                candidate.Distance = b.Distance;
            }
            if (candidate.Offset < best.Offset) {
                best.Offset = candidate.Offset;
                best.Distance = candidate.Distance;
            }
        }
    }
    return best;
}
