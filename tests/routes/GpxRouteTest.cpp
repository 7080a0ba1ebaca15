#include "routes/GpxRoute.h"

#include "ScriptedServices.h"
#include "routes/Route.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Gnomonic.hpp>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The example track of examples/gpx and the GPX files of the tests (tests/data/gpx): a test
// whose file is missing fails, it is never skipped.
const fs::path ExampleTrack = fs::path(VM_EXAMPLES_DIR) / "gpx" / "cerknicko-jezero.gpx";
const fs::path GpxDataDir = fs::path(VM_TEST_DATA_DIR) / "gpx";

// A folder of its own for each test, removed afterwards.
class GpxRouteTest : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have slashes in both parts of their name, such as
        // Profiles/GpxRouteProfile and the test name followed by /Slope. Left in, they would be
        // taken as nested folders, so they become underscores.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("vm_gpx_" + name);
        // Clears what an aborted run may have left under the same name. Removing a path that does
        // not exist is no error, so the first run passes here too.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest calls this after a failed assertion or a skip in the test body as well, so those
    // ways out need no cleanup of their own.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& fileName, const std::string& content) const {
        const fs::path path = dir_ / fileName;
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of this statement, so the content is on disk before the caller gets the path.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // Set in SetUp and empty when the test body begins; the refusal test relies on that for its
    // missing file.
    fs::path dir_;
};

// Wraps the body in a GPX 1.1 root element. The body is inserted as it is, so callers must pass
// well-formed elements in the order they want them in the file.
std::string Gpx11(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

// Builds one trkpt, rtept or wpt element, depending on the tag. Without an elevation or with an
// empty name the child element is left out altogether, which is how the cases get unnamed points.
// The name is not escaped, so it must not contain XML special characters.
std::string Point(const char* tag, double lat, double lon, std::optional<double> ele = {},
                  const std::string& name = {}) {
    // std::to_string writes six decimals, enough for the coordinates used here: 0.00027 becomes
    // 0.000270. Finer steps would be rounded away.
    std::string xml = "<" + std::string(tag) + " lat=\"" + std::to_string(lat) + "\" lon=\"" +
                      std::to_string(lon) + "\">";
    if (ele)
        xml += "<ele>" + std::to_string(*ele) + "</ele>";
    if (!name.empty())
        xml += "<name>" + name + "</name>";
    return xml + "</" + tag + ">\n";
}

std::string Track(const std::string& points, const std::string& name = {}) {
    return "<trk>" + (name.empty() ? "" : "<name>" + name + "</name>") + "<trkseg>" + points +
           "</trkseg></trk>\n";
}

// The route text as TRoute takes it over; a refusal fails the test.
std::vector<TRoutePoint> Parsed(const TLineList& text) {
    ScriptedDialogs dialogs;
    TRoute route;
    const TRouteTextResult result = route.ParseText(text);
    EXPECT_TRUE(result) << result.Fault;
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{});
    return route.Points;
}

// The altitude of the route's profile (linear between its points) at a distance.
double ProfileAt(const std::vector<TRoutePoint>& points, double distance) {
    // Finds the first point lying strictly beyond the distance. The points must be sorted by
    // distance and there must be at least one. Between 100 m altitude at distance 0 and 110 m at
    // 1000, a distance of 250 gives 100 + 10 * 250 / 1000 = 102.5.
    const auto after = std::upper_bound(
        points.begin(), points.end(), distance,
        [](double d, const TRoutePoint& p) { return d < static_cast<double>(p.Distance); });
    if (after == points.begin())
        return static_cast<double>(points.front().Altitude);
    // Also reached at exactly the last distance, and when the distance measured from the file is
    // slightly larger than the one in the route text.
    if (after == points.end())
        return static_cast<double>(points.back().Altitude);
    const double d0 = static_cast<double>((after - 1)->Distance);
    const double h0 = static_cast<double>((after - 1)->Altitude);
    const double d1 = static_cast<double>(after->Distance);
    const double h1 = static_cast<double>(after->Altitude);
    // The divisor cannot be zero: the search leaves d0 at or below the distance and d1 strictly
    // above it, even if several points share one distance.
    return h0 + (h1 - h0) * (distance - d0) / (d1 - d0);
}

struct TFilePoint {
    double Distance; // summed geodesics along the line
    // Empty when the point has no ele element, which keeps a missing elevation apart from a
    // recorded 0.
    std::optional<double> Elevation;
};

// The points of the first track with at least two points, read and measured here on their own.
std::vector<TFilePoint> FirstTrack(const std::string& path) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str()));
    for (const pugi::xml_node& trk : document.document_element().children("trk")) {
        std::vector<pugi::xml_node> nodes;
        // The segments of a track are joined into one line, so the gap between two segments counts
        // towards the distance like any other step.
        for (const pugi::xml_node& segment : trk.children("trkseg"))
            for (const pugi::xml_node& point : segment.children("trkpt"))
                nodes.push_back(point);
        // A track with fewer than two points makes no line, so the search moves on to the next
        // trk.
        if (nodes.size() < 2)
            continue;
        std::vector<TFilePoint> points;
        double distance = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (i > 0) {
                double step = 0;
                // Solves the geodesic on the WGS84 ellipsoid and stores its length in metres in
                // step. The first point has no predecessor and stays at distance 0.
                GeographicLib::Geodesic::WGS84().Inverse(nodes[i - 1].attribute("lat").as_double(),
                                                         nodes[i - 1].attribute("lon").as_double(),
                                                         nodes[i].attribute("lat").as_double(),
                                                         nodes[i].attribute("lon").as_double(),
                                                         step);
                distance += step;
            }
            const pugi::xml_node ele = nodes[i].child("ele");
            points.push_back(
                {distance, ele ? std::optional<double>(ele.text().as_double()) : std::nullopt});
        }
        return points;
    }
    ADD_FAILURE() << "no track in " << path;
    return {};
}

// A GPX file that ships with the repository; its absence fails the test.
std::string Fixture(const fs::path& path) {
    EXPECT_TRUE(fs::is_regular_file(path)) << "missing GPX file " << path;
    return path.string();
}

TEST_F(GpxRouteTest, RealTrackGivesARouteTextThatTheRouteTakesOver) {
    const TGpxRoute route = ReadGpxRoute(Fixture(ExampleTrack));
    // The file's first track is empty (a GPS unit's active log); the first recorded one is used.
    EXPECT_EQ(route.Name, "ACTIVE LOG #2");
    const std::vector<TRoutePoint> points = Parsed(route.Text);
    ASSERT_GE(points.size(), 2u);
    // The file's wpt "001" lies 1,4 m along the track from its first point: it names the start
    // instead of a second waypoint just after it.
    EXPECT_EQ(points.front().Name, "001");
    EXPECT_EQ(points.front().Distance, 0.0f);
    EXPECT_NE(points[1].Name, "001");
    EXPECT_EQ(points.back().Name, "Ziel");
    const std::vector<TFilePoint> track = FirstTrack(Fixture(ExampleTrack));
    EXPECT_NEAR(static_cast<double>(points.back().Distance), track.back().Distance, 0.01);
    // The thinning leaves far fewer points than the track has.
    EXPECT_LT(points.size(), track.size() / 2);
}

// A file with several tracks lists those with two points or more, in the file's order, with
// their names, numbers, points and lengths (on the equator the geodesic is the arc of the
// equatorial radius); its routes only come in without such a track. ReadGpxRoute reads the
// line chosen, the first one by default.
TEST_F(GpxRouteTest, ListsTheTracksOfAFileAndReadsTheOneChosen) {
    const std::string path = Fixture(GpxDataDir / "tracks.gpx");
    const double degree = 6378137.0 * std::acos(-1.0) / 180;
    const std::vector<TGpxTrack> tracks = GpxTracks(path);
    ASSERT_EQ(tracks.size(), 3u);
    const struct {
        std::string Name;
        std::size_t Number;
        std::size_t Points;
        double Length;
        std::string RouteName;
    } expected[] = {{"Hinweg", 2, 3, 0.009 * degree, "Hinweg"},
                    {"", 3, 2, 0.0045 * degree, "Ausflug"},
                    {"Rückweg", 5, 4, 0.009 * degree, "Rückweg"}};
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tracks[i].Name, expected[i].Name);
        EXPECT_EQ(tracks[i].Number, expected[i].Number);
        EXPECT_TRUE(tracks[i].IsTrack);
        EXPECT_EQ(tracks[i].Points, expected[i].Points);
        EXPECT_NEAR(tracks[i].Length, expected[i].Length, 1e-6);
        const TGpxRoute route = ReadGpxRoute(path, {}, i);
        EXPECT_EQ(route.Name, expected[i].RouteName);
        const std::vector<TRoutePoint> points = Parsed(route.Text);
        ASSERT_GE(points.size(), 2u);
        EXPECT_NEAR(static_cast<double>(points.back().Distance), expected[i].Length, 1e-3);
    }
    EXPECT_EQ(ReadGpxRoute(path).Text, ReadGpxRoute(path, {}, 0).Text);
    EXPECT_THROW(ReadGpxRoute(path, {}, 3), std::runtime_error);

    const std::vector<TGpxTrack> routes = GpxTracks(Fixture(GpxDataDir / "route.gpx"));
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_FALSE(routes[0].IsTrack);
    EXPECT_EQ(routes[0].Points, 55u);
    // A point that cannot be read leaves the length unknown; reading the line refuses it.
    const std::string bad =
        Write("bad.gpx", Gpx11(Track(Point("trkpt", 0, 0, 1) + "<trkpt lat=\"x\" lon=\"0\"/>\n")));
    ASSERT_EQ(GpxTracks(bad).size(), 1u);
    EXPECT_TRUE(std::isnan(GpxTracks(bad)[0].Length));
    EXPECT_THROW(ReadGpxRoute(bad), std::runtime_error);
}

// A profile on the equator: points about 11 m apart with the given elevations.
std::string EquatorTrack(const std::vector<double>& elevations) {
    std::string points;
    for (std::size_t i = 0; i < elevations.size(); ++i)
        points += Point("trkpt", 0, 0.0001 * static_cast<double>(i), elevations[i]);
    return Gpx11(Track(points));
}

// MaxLines is the largest number of route points allowed after thinning, with Start and Ziel
// included.
struct ProfileCase {
    const char* Label;
    std::vector<double> Elevations; // empty: the shipped track
    std::size_t MaxLines;
};

// Failures name the case, not its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.Label;
}

// The base fixture supplies the temporary folder and the interface supplies GetParam(). The suites
// further down are put together in the same way.
class GpxRouteProfile : public GpxRouteTest, public testing::WithParamInterface<ProfileCase> {};

TEST_P(GpxRouteProfile, ThinnedProfileStaysWithinOneMetreAtEveryPointOfTheFile) {
    const ProfileCase& c = GetParam();
    std::string path;
    if (c.Elevations.empty()) {
        path = Fixture(ExampleTrack);
    } else {
        path = Write("profile.gpx", EquatorTrack(c.Elevations));
    }
    const std::vector<TRoutePoint> points = Parsed(ReadGpxRoute(path).Text);
    EXPECT_LE(points.size(), c.MaxLines);
    for (const TFilePoint& p : FirstTrack(path)) {
        if (p.Elevation) {
            EXPECT_NEAR(ProfileAt(points, p.Distance), *p.Elevation, GpxProfileTolerance)
                << "at " << p.Distance << " m";
        }
    }
}

// Samples f at 0, 1, up to count - 1. The parameter is a plain function pointer, so the lambdas
// passed in must not capture anything.
std::vector<double> Elevations(std::size_t count, double (*f)(double)) {
    std::vector<double> elevations;
    for (std::size_t i = 0; i < count; ++i)
        elevations.push_back(f(static_cast<double>(i)));
    return elevations;
}

// The lambda at the end makes the label part of the test name. Labels must therefore be unique
// within a table and consist of letters, digits and underscores only. The same holds for the other
// tables.
INSTANTIATE_TEST_SUITE_P(
    Profiles, GpxRouteProfile,
    testing::Values(
        ProfileCase{"RealTrack", {}, 100},
        // An even slope needs no point between Start and Ziel.
        ProfileCase{"Slope", Elevations(200, [](double i) { return 300 + 0.5 * i; }), 2},
        // Hills of 20 m: kept points on every flank, far fewer than recorded.
        ProfileCase{"Hills", Elevations(400, [](double i) { return 500 + 10 * std::sin(i / 15); }),
                    120},
        // Noise of ±0,4 m on a slope stays within the tolerance: nothing to keep.
        ProfileCase{"Noise",
                    Elevations(200,
                               [](double i) {
                                   // The straight line from Start to Ziel joins two noisy values,
                                   // 100.4 at index 0 and 139.4 at index 199. Points on the other
                                   // side of the noise thus lie up to about 0.8 m from it, not 0.4
                                   // m, which matters when changing the amplitude.
                                   return 100 + 0.2 * i +
                                          (static_cast<int>(i) % 2 == 0 ? 0.4 : -0.4);
                               }),
                    2}),
    [](const testing::TestParamInfo<ProfileCase>& p) { return p.param.Label; });

struct BadCase {
    const char* Label;
    const char* Content;  // written to a temporary file; nullptr: DataFile, or no file
    const char* DataFile; // a file of tests/data/gpx
    const char* Reason;
};

// Failures name the case, not its bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.Label;
}

class GpxRouteBadInput : public GpxRouteTest, public testing::WithParamInterface<BadCase> {};

TEST_P(GpxRouteBadInput, IsRefusedWithAMessageNamingTheFileAndTheReason) {
    const BadCase& c = GetParam();
    std::string path;
    if (c.DataFile) {
        path = Fixture(GpxDataDir / c.DataFile);
    } else if (c.Content) {
        path = Write("bad.gpx", c.Content);
    } else {
        path = (dir_ / "missing.gpx").string();
    }
    try {
        ReadGpxRoute(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        // The list of the file's tracks refuses the file with the same words, or lists the
        // line whose reading fails.
        try {
            EXPECT_FALSE(GpxTracks(path).empty());
        } catch (const std::runtime_error& listError) {
            EXPECT_EQ(listError.what(), message);
        }
    }
}

const char* const TwoPoints = "<trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele></trkpt>"
                              "<trkpt lat=\"46.001\" lon=\"14\"><ele>2</ele></trkpt>"
                              "</trkseg></trk>";

INSTANTIATE_TEST_SUITE_P(
    Refusals, GpxRouteBadInput,
    testing::Values(
        BadCase{"Missing", nullptr, nullptr, "kann nicht gelesen werden"},
        BadCase{"NotXml", "Name\t0\t100\n", nullptr, "keine gültige XML-Datei"},
        BadCase{"NotGpx", "<kml><Placemark/></kml>", nullptr, "keine GPX-Datei"},
        BadCase{"NoTrackNoRoute",
                "<gpx version=\"1.1\"><wpt lat=\"46\" lon=\"14\"><name>A</name></wpt></gpx>",
                nullptr, "weder eine Spur (trk) noch eine Route (rte)"},
        BadCase{"OnePoint",
                "<gpx version=\"1.0\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele>"
                "</trkpt></trkseg></trk></gpx>",
                nullptr, "keine Spur und keine Route mit mindestens zwei Punkten"},
        BadCase{"Latitude95",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele>"
                "</trkpt><trkpt lat=\"95\" lon=\"14.5\"><ele>1</ele></trkpt></trkseg></trk></gpx>",
                nullptr, "Der Punkt 2 der Spur in der GPX-Datei"},
        BadCase{"Latitude95Reason",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele>"
                "</trkpt><trkpt lat=\"95\" lon=\"14.5\"><ele>1</ele></trkpt></trkseg></trk></gpx>",
                nullptr, "ungültige Koordinaten (Breite 95)"},
        BadCase{"LongitudeMissing",
                "<gpx version=\"1.1\"><rte><rtept lat=\"46\" lon=\"14\"><ele>1</ele></rtept>"
                "<rtept lat=\"46.1\"><ele>1</ele></rtept></rte></gpx>",
                nullptr, "ungültige Koordinaten (keine Länge)"},
        BadCase{"ElevationNotANumber",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>hoch</ele>"
                "</trkpt><trkpt lat=\"46.1\" lon=\"14\"/></trkseg></trk></gpx>",
                nullptr, "ungültige Höhe (\"hoch\")"},
        // Beyond the range of the 32-bit numbers of the route text an elevation would be
        // written as infinity.
        BadCase{"ElevationBeyondSinglePrecision",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele>"
                "</trkpt><trkpt lat=\"46.1\" lon=\"14\"><ele>3e39</ele></trkpt></trkseg></trk>"
                "</gpx>",
                nullptr, "Der Punkt 2 der Spur in der GPX-Datei"},
        BadCase{"NegativeElevationBeyondSinglePrecisionReason",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>-3.5e38"
                "</ele></trkpt><trkpt lat=\"46.1\" lon=\"14\"><ele>1</ele></trkpt></trkseg>"
                "</trk></gpx>",
                nullptr, "ungültige Höhe (\"-3.5e38\")"},
        BadCase{"NoElevationAtAll", nullptr, "cerknicko-jezero-without-elevations.gpx",
                "keine Höhenangaben (ele)"},
        BadCase{"RouteWithoutElevation", nullptr, "route.gpx", "keine Höhenangaben (ele)"},
        BadCase{"AllPointsAtOnePlace",
                "<gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele>"
                "</trkpt><trkpt lat=\"46\" lon=\"14\"><ele>2</ele></trkpt></trkseg></trk></gpx>",
                nullptr, "die Streckenangaben wachsen nicht"},
        BadCase{"WaypointOutOfRange",
                "<gpx version=\"1.1\"><wpt lat=\"46\" lon=\"190\"/>"
                "<trk><trkseg><trkpt lat=\"46\" lon=\"14\"><ele>1</ele></trkpt>"
                "<trkpt lat=\"46.1\" lon=\"14\"><ele>1</ele></trkpt></trkseg></trk></gpx>",
                nullptr, "Der Wegpunkt 1 (wpt) der GPX-Datei"}),
    [](const testing::TestParamInfo<BadCase>& p) { return p.param.Label; });

// The same four points are written once as trkpt and once as rtept, with equal names and
// elevations, so any difference in the text can only come from the kind of line.
TEST_F(GpxRouteTest, ARouteGivesTheSameTextAsATrackThroughItsPoints) {
    const std::vector<std::pair<double, double>> points = {
        {46.0, 14.0}, {46.001, 14.002}, {46.003, 14.002}, {46.004, 14.006}};
    const std::vector<double> elevations = {500, 530, 505, 520};
    std::string trkpts;
    std::string rtepts;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string name = i == 2 ? "Kapelle" : "";
        trkpts += Point("trkpt", points[i].first, points[i].second, elevations[i], name);
        rtepts += Point("rtept", points[i].first, points[i].second, elevations[i], name);
    }
    const TGpxRoute fromTrack = ReadGpxRoute(Write("track.gpx", Gpx11(Track(trkpts, "Runde"))));
    const TGpxRoute fromRoute =
        ReadGpxRoute(Write("route.gpx", Gpx11("<rte><name>Runde</name>" + rtepts + "</rte>")));
    EXPECT_EQ(fromRoute.Name, "Runde");
    EXPECT_EQ(fromRoute.Text, fromTrack.Text);
    const std::vector<TRoutePoint> parsed = Parsed(fromRoute.Text);
    // No point may be thinned away. The second lies about 25 m above the straight line from 500 m
    // to 520 m, and the third carries a name.
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[2].Name, "Kapelle");
    EXPECT_EQ(parsed[2].Altitude, 505.0f);
}

// Waypoints on a line along the equator from 0° to 0,018° east (about 2 km, three points, an
// even slope from 100 m to 120 m): along the equator the nearest point of the line to a point
// beside it lies at the same longitude, so a wpt at longitude 0,0045° belongs at a quarter.
struct WaypointCase {
    const char* Label;
    std::string Wpts;
    std::string MiddleName; // of the line's middle point
    std::string FirstName;  // of the line's first point
    // name and distance as a fraction of the line's length
    std::vector<std::pair<std::string, double>> Expected;
};

// Failures name the case, not its bytes.
void PrintTo(const WaypointCase& c, std::ostream* os) {
    *os << c.Label;
}

class GpxRouteWaypoints : public GpxRouteTest, public testing::WithParamInterface<WaypointCase> {};

TEST_P(GpxRouteWaypoints, NamedPointsAndNearbyWptsBecomeWaypointsWhereTheLinePassesThem) {
    const WaypointCase& c = GetParam();
    // The middle point lies exactly on the slope, 110 m halfway between 100 m and 120 m, so the
    // profile does not need it. It shows up in the result only if it has a name or a wpt lies
    // there.
    const std::string line = Point("trkpt", 0, 0, 100, c.FirstName) +
                             Point("trkpt", 0, 0.009, 110, c.MiddleName) +
                             Point("trkpt", 0, 0.018, 120);
    const std::vector<TRoutePoint> points =
        Parsed(ReadGpxRoute(Write("w.gpx", Gpx11(c.Wpts + Track(line)))).Text);
    ASSERT_EQ(points.size(), c.Expected.size());
    const double length = static_cast<double>(points.back().Distance);
    // Along the equator the length is the WGS84 radius times the angle: 6378137 m times 0.018° in
    // radians, about 2003.75 m.
    EXPECT_NEAR(length, 2003.8, 0.1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].Name, c.Expected[i].first);
        EXPECT_NEAR(static_cast<double>(points[i].Distance), c.Expected[i].second * length, 0.01)
            << points[i].Name;
        // The even slope: the altitude from the profile at the waypoint's distance.
        EXPECT_NEAR(static_cast<double>(points[i].Altitude), 100 + 20 * c.Expected[i].second, 0.001)
            << points[i].Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waypoints, GpxRouteWaypoints,
    testing::Values(
        WaypointCase{"StartAndZiel", "", "", "", {{"Start", 0}, {"Ziel", 1}}},
        // 30 m beside the first segment, 500 m from its ends: placed on the segment.
        WaypointCase{"BesideASegment",
                     Point("wpt", 0.00027, 0.0045, {}, "Brücke"),
                     "",
                     "",
                     {{"Start", 0}, {"Brücke", 0.25}, {"Ziel", 1}}},
        WaypointCase{"TooFarAway",
                     Point("wpt", 0.00063, 0.0045, {}, "Hof"),
                     "",
                     "",
                     {{"Start", 0}, {"Ziel", 1}}},
        WaypointCase{"UnnamedWpt",
                     Point("wpt", -0.0002, 0.0135),
                     "",
                     "",
                     {{"Start", 0}, {"Wegpunkt 1", 0.75}, {"Ziel", 1}}},
        // A wpt on the first point names it instead of "Start".
        WaypointCase{"WptAtTheStart",
                     Point("wpt", 0, 0, {}, "Parkplatz"),
                     "",
                     "",
                     {{"Parkplatz", 0}, {"Ziel", 1}}},
        // One place, several names: one waypoint keeps them all, each once.
        WaypointCase{"NamedPointAndWptAtOnePlace",
                     Point("wpt", 0, 0.009, {}, "Kreuzung") + Point("wpt", 0, 0, {}, "Tor"),
                     "Mitte",
                     "Tor",
                     {{"Tor", 0}, {"Mitte / Kreuzung", 0.5}, {"Ziel", 1}}},
        // Within 10 m along the line of a waypoint placed before, a wpt is the same
        // place: its name replaces "Start", "Ziel" or "Wegpunkt N" and joins any
        // other one there; without a name it adds nothing.
        WaypointCase{"WptJustAfterTheStart",
                     Point("wpt", 0, 0.0000126, {}, "001"),
                     "",
                     "",
                     {{"001", 0}, {"Ziel", 1}}},
        WaypointCase{"WptAFractionOfANanometreFromTheStart",
                     "<wpt lat=\"0\" lon=\"1.25E-15\"><name>001</name></wpt>\n",
                     "",
                     "",
                     {{"001", 0}, {"Ziel", 1}}},
        WaypointCase{"WptJustBeforeTheZiel",
                     Point("wpt", 0.0001, 0.01795, {}, "Ende"),
                     "",
                     "",
                     {{"Start", 0}, {"Ende", 1}}},
        WaypointCase{
            "UnnamedWptNearTheZiel", Point("wpt", 0, 0.01795), "", "", {{"Start", 0}, {"Ziel", 1}}},
        WaypointCase{"WptNearANamedPoint",
                     Point("wpt", 0, 0.00905, {}, "Kreuzung"),
                     "Mitte",
                     "",
                     {{"Start", 0}, {"Mitte / Kreuzung", 0.5}, {"Ziel", 1}}},
        WaypointCase{"NamedWptNearAnUnnamedOne",
                     Point("wpt", -0.0002, 0.0135) + Point("wpt", 0, 0.01353, {}, "Steg"),
                     "",
                     "",
                     {{"Start", 0}, {"Steg", 0.75}, {"Ziel", 1}}},
        WaypointCase{"TwoWptsAtOnePlace",
                     Point("wpt", 0, 0.0045, {}, "Brücke") +
                         Point("wpt", 0.0001, 0.00453, {}, "Steg"),
                     "",
                     "",
                     {{"Start", 0}, {"Brücke / Steg", 0.25}, {"Ziel", 1}}},
        // 22 m apart: two places.
        WaypointCase{"TwoWptsBeyondTheMergeReach",
                     Point("wpt", 0, 0.0045, {}, "Brücke") + Point("wpt", 0, 0.0047, {}, "Steg"),
                     "",
                     "",
                     {{"Start", 0}, {"Brücke", 0.25}, {"Steg", 0.0047 / 0.018}, {"Ziel", 1}}}),
    [](const testing::TestParamInfo<WaypointCase>& p) { return p.param.Label; });

struct NameCase {
    const char* Label;
    std::string Gpx;
    std::string Expected;
};

// Failures name the case, not its bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.Label;
}

class GpxRouteName : public GpxRouteTest, public testing::WithParamInterface<NameCase> {};

// The file is called Seeweg.gpx in each case, so that name without its extension is the result
// expected when the document holds no name.
TEST_P(GpxRouteName, ComesFromTheLineTheMetadataOrTheFileName) {
    const NameCase& c = GetParam();
    EXPECT_EQ(ReadGpxRoute(Write("Seeweg.gpx", c.Gpx)).Name, c.Expected);
}

// Two points with elevations and without names: enough for a valid line, while the only names in
// the document are those a case adds.
const std::string NamePoints = Point("trkpt", 46, 14, 1) + Point("trkpt", 46.01, 14, 2);

// The first case has a name in the metadata and one on the track, and the track's wins. It also
// shows the tidying of white space: the outer blanks go, and the tab and the double blank each
// become one blank. GPX 1.0 has no metadata element, so there the name stands directly below the
// root.
INSTANTIATE_TEST_SUITE_P(
    Names, GpxRouteName,
    testing::Values(NameCase{"Track",
                             Gpx11("<metadata><name>Sammlung</name></metadata>" +
                                   Track(NamePoints, " Um\tden  See ")),
                             "Um den See"},
                    NameCase{
                        "Metadata11",
                        Gpx11("<metadata><name>Sammlung</name></metadata>" + Track(NamePoints)),
                        "Sammlung"},
                    NameCase{"TopLevel10",
                             "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">"
                             "<name>Ausflug</name>" +
                                 Track(NamePoints) + "</gpx>",
                             "Ausflug"},
                    NameCase{"FileName", Gpx11(Track(NamePoints)), "Seeweg"}),
    [](const testing::TestParamInfo<NameCase>& p) { return p.param.Label; });

} // namespace

// --- The search for the nearest place on the line --------------------------------------------

namespace {

double Geodesic(double lat1, double lon1, double lat2, double lon2) {
    double distance = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, distance);
    return distance;
}

// The search of every segment in turn, as the import ran it before the search was bounded: the
// reference that the bounded search must match to the last bit.
TGpxNearest NearestOnEverySegment(const std::vector<TGpxLinePoint>& line, double lat, double lon,
                                  double reach) {
    const GeographicLib::Gnomonic gnomonic(GeographicLib::Geodesic::WGS84());
    std::vector<double> vertexOffsets;
    vertexOffsets.reserve(line.size());
    for (const TGpxLinePoint& v : line)
        vertexOffsets.push_back(Geodesic(lat, lon, v.Lat, v.Lon));

    TGpxNearest best;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const TGpxLinePoint& a = line[i];
        const TGpxLinePoint& b = line[i + 1];
        const double length = b.Distance - a.Distance;
        const double bound = (vertexOffsets[i] + vertexOffsets[i + 1] - length) / 2;
        if (bound > std::min(best.Offset, reach))
            continue;
        double ax = 0, ay = 0, bx = 0, by = 0;
        gnomonic.Forward(lat, lon, a.Lat, a.Lon, ax, ay);
        gnomonic.Forward(lat, lon, b.Lat, b.Lon, bx, by);
        TGpxNearest candidate;
        candidate.Offset = vertexOffsets[i];
        candidate.Distance = a.Distance;
        if (std::isfinite(ax + ay + bx + by)) {
            const double dx = bx - ax;
            const double dy = by - ay;
            const double t = std::clamp(-(ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            double footLat = 0, footLon = 0;
            gnomonic.Reverse(lat, lon, ax + t * dx, ay + t * dy, footLat, footLon);
            candidate.Offset = Geodesic(lat, lon, footLat, footLon);
            candidate.Distance =
                std::min(a.Distance + Geodesic(a.Lat, a.Lon, footLat, footLon), b.Distance);
        }
        if (vertexOffsets[i + 1] < candidate.Offset) {
            candidate.Offset = vertexOffsets[i + 1];
            candidate.Distance = b.Distance;
        }
        if (candidate.Offset < best.Offset) {
            best.Offset = candidate.Offset;
            best.Distance = candidate.Distance;
        }
    }
    return best;
}

// A line as ReadGpxRoute measures it: the geodesics summed from point to point.
class TRandomLine {
public:
    explicit TRandomLine(uint32_t seed) : random_(seed) {}

    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    // A walk from (lat, lon) in steps of about `step` metres, turning a little at each; now and
    // then a long jump or a sharp turn back, so that the line crosses itself.
    std::vector<TGpxLinePoint> Walk(double lat, double lon, std::size_t points, double step) {
        std::vector<TGpxLinePoint> line{{lat, lon, 0}};
        double heading = Uniform(-180, 180);
        const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
        while (line.size() < points) {
            heading += Uniform(-30, 30);
            double length = step * Uniform(0.2, 1.8);
            if (Uniform(0, 1) < 0.01)
                length *= 200;
            if (Uniform(0, 1) < 0.02)
                heading += 180;
            const TGpxLinePoint& last = line.back();
            double nextLat = 0, nextLon = 0;
            earth.Direct(last.Lat, last.Lon, heading, length, nextLat, nextLon);
            const double distance = Geodesic(last.Lat, last.Lon, nextLat, nextLon);
            if (distance == 0)
                continue;
            line.push_back({nextLat, nextLon, last.Distance + distance});
        }
        return line;
    }

    // A point beside the line: near a point of it or a place between two, at an offset from
    // nothing to a few times the reach; now and then a point of the line itself.
    std::pair<double, double> Beside(const std::vector<TGpxLinePoint>& line, double reach) {
        const auto i = static_cast<std::size_t>(Uniform(0, static_cast<double>(line.size() - 1)));
        const TGpxLinePoint& a = line[i];
        const TGpxLinePoint& b = line[i + 1];
        if (Uniform(0, 1) < 0.05)
            return {a.Lat, a.Lon};
        const double t = Uniform(0, 1) < 0.2 ? 0 : Uniform(0, 1);
        double lat = a.Lat + t * (b.Lat - a.Lat);
        double lon = a.Lon + t * (b.Lon - a.Lon);
        if (std::abs(b.Lon - a.Lon) > 180)
            lon = a.Lon;
        double offset = Uniform(0, 3 * reach);
        if (Uniform(0, 1) < 0.2)
            offset = reach + Uniform(-0.01, 0.01);
        double besideLat = 0, besideLon = 0;
        GeographicLib::Geodesic::WGS84().Direct(lat, lon, Uniform(-180, 180), offset, besideLat,
                                                besideLon);
        return {besideLat, besideLon};
    }

private:
    std::mt19937 random_;
};

struct SearchCase {
    const char* Label;
    double Lat;
    double Lon;
    std::size_t Points;
    double Step; // metres
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.Label;
}

class GpxNearestSearch : public testing::TestWithParam<SearchCase> {};

// Whenever the line comes within reach, the bounded search finds the same offset and the same
// distance along the line as the search of every segment, bit for bit; else it says so too.
TEST_P(GpxNearestSearch, FindsWhatTheSearchOfEverySegmentFinds) {
    const SearchCase& c = GetParam();
    std::size_t withinReach = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        TRandomLine random(seed);
        const std::vector<TGpxLinePoint> line = random.Walk(c.Lat, c.Lon, c.Points, c.Step);
        const TGpxNearestSearch search(line);
        for (int k = 0; k < 150; ++k) {
            const auto [lat, lon] = random.Beside(line, GpxWaypointReach);
            const TGpxNearest expected = NearestOnEverySegment(line, lat, lon, GpxWaypointReach);
            const TGpxNearest found = search.Nearest(lat, lon, GpxWaypointReach);
            if (expected.Offset <= GpxWaypointReach) {
                ++withinReach;
                ASSERT_EQ(found.Offset, expected.Offset) << seed << " " << k;
                ASSERT_EQ(found.Distance, expected.Distance) << seed << " " << k;
            } else {
                ASSERT_GT(found.Offset, GpxWaypointReach) << seed << " " << k;
            }
        }
    }
    // Both kinds of point are tried often.
    EXPECT_GT(withinReach, 8u * 150 / 4);
    EXPECT_LT(withinReach, 8u * 150 * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Lines, GpxNearestSearch,
                         testing::Values(SearchCase{"Track", 46.0, 14.0, 2000, 10},
                                         SearchCase{"DenseTrack", 46.0, 14.0, 2000, 1},
                                         SearchCase{"RouteOfLongLegs", 46.0, 14.0, 200, 2000},
                                         SearchCase{"Antimeridian", -16.5, 179.99, 2000, 10},
                                         SearchCase{"NearThePole", 89.999, 0, 2000, 10},
                                         SearchCase{"Equator", 0, 0, 2000, 30}),
                         [](const testing::TestParamInfo<SearchCase>& p) { return p.param.Label; });

// The bounds do their work: a point far from a long track costs no geodesic, and one beside it
// only those of the few segments near it.
TEST(GpxNearestSearchWork, LooksOnlyAtTheSegmentsNearThePoint) {
    TRandomLine random(7);
    const std::vector<TGpxLinePoint> line = random.Walk(46.0, 14.0, 100'000, 10);
    const TGpxNearestSearch search(line);
    const TGpxNearest far = search.Nearest(40.0, 10.0, GpxWaypointReach);
    EXPECT_GT(far.Offset, GpxWaypointReach);
    EXPECT_EQ(far.Geodesics, 0u);
    const TGpxLinePoint& middle = line[50'000];
    const TGpxNearest beside = search.Nearest(middle.Lat + 0.0002, middle.Lon, GpxWaypointReach);
    EXPECT_LE(beside.Offset, GpxWaypointReach);
    EXPECT_LT(beside.Geodesics, 2'000u);
}

} // namespace

// The reading tells its progress: from 0 to 1, never back, with steps on the way.
TEST_F(GpxRouteTest, TellsItsProgress) {
    std::string points;
    for (int i = 0; i < 1000; ++i)
        points += Point("trkpt", 46, 14 + 0.0001 * i, 500 + i % 7);
    std::string wpts;
    for (int i = 0; i < 300; ++i)
        wpts += Point("wpt", 46.0001, 14 + 0.0003 * i, {}, "W" + std::to_string(i));
    const std::string path = Write("progress.gpx", Gpx11(wpts + Track(points)));
    std::vector<double> fractions;
    const TGpxRoute route = ReadGpxRoute(path, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(route.Text, ReadGpxRoute(path).Text);
    ASSERT_GE(fractions.size(), 10u);
    EXPECT_LE(fractions.size(), 1000u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}
