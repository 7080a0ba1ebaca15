/*
 * Checks how route text turns into waypoints and back, and how a route moves between the XML
 * elements it is bound to. Text goes through ParseText into Points, BuildText writes Points out
 * again, and BindElement first stores the current route in its old element and then loads the new
 * one. Text that could not be read takes the place of the waypoints until a valid text is applied,
 * so storing never loses it. The last tests drive RouteEditorLogic with a view that records what
 * it is shown. Refusals come back as results, while numbers that cannot be converted or overflow
 * come as exceptions.
 */
#include "routes/Route.h"
#include "routes/RouteEditorLogic.h"

#include "ScriptedServices.h"
#include "files/SafeFile.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"
#include "numerics/Polynom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;

// The caller owns the element, while a bound route holds only a plain pointer to it. The tests
// therefore declare their elements before the route, so that each element outlives the binding.
ElementPtr RouteElement(const TLineList& text) {
    ElementPtr element = XML::TElement::Create();
    element->name = "ROUTE";
    element->AppendChild(XML::TText::Create(text));
    return element;
}

// The text nodes of an element as they stand, one entry per node.
std::vector<TLineList> TextNodes(const XML::TElement& element) {
    std::vector<TLineList> nodes;
    for (const std::unique_ptr<XML::TNode>& node : element.children) {
        // A child of another kind is reported but does not end the loop; the check below keeps it
        // away from the static_cast, which would be undefined behaviour for a node that is not
        // text.
        EXPECT_EQ(node->kind, XML::TEXT_NODE);
        if (node->kind == XML::TEXT_NODE)
            nodes.push_back(static_cast<const XML::TText*>(node.get())->lines.ToLineList());
    }
    return nodes;
}

// The error text follows the closing quote directly, with nothing put in between, so the TRoute
// constants have to match down to their first character.
std::string Message(const std::string& name, const char* error) {
    return "Fehler: Der Wegpunkt \"" + name + "\"" + error;
}

// Compares floats exactly, so expected values must be representable, such as 1.5 or -2.25. The
// size check keeps the loop inside both lists, but a failed ASSERT leaves only this helper: the
// calling test goes on.
void ExpectPoints(const std::vector<TRoutePoint>& actual,
                  const std::vector<TRoutePoint>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].Name, expected[i].Name) << "point " << i;
        EXPECT_EQ(actual[i].Distance, expected[i].Distance) << "point " << i;
        EXPECT_EQ(actual[i].Altitude, expected[i].Altitude) << "point " << i;
    }
}

const std::vector<TRoutePoint> ThreePoints = {{"A", 0, 100}, {"B", 400, 120}, {"C", 1000, 90}};

// The same waypoints as ThreePoints in text form. Change both together, since the editor test sets
// one as the route and expects the other in the view.
TLineList ThreePointsText() {
    return {"A\t0\t100", "B\t400\t120", "C\t1000\t90"};
}

// One text and its outcome. ExpectedPoints counts only when ExpectedMessage is empty; for a
// refused text the test compares with the waypoints the route had before.
struct ParseCase {
    const char* Label;
    TLineList Lines;
    std::string ExpectedMessage; // empty: the text is taken over
    std::vector<TRoutePoint> ExpectedPoints;
};

class RouteParseText : public testing::TestWithParam<ParseCase> {};

TEST_P(RouteParseText, ValidatesAndReportsTheFirstFaultyWaypoint) {
    const ParseCase& c = GetParam();
    ScriptedDialogs dialogs;
    TRoute route;
    // A waypoint that no case contains makes both outcomes visible: an accepted text must replace
    // it, even with an empty list, and a refused text must leave it alone.
    route.Points = {{"old", 7, 8}};
    const TRouteTextResult result = route.ParseText(c.Lines);
    // The route shows nothing: its caller shows the refusal.
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(result.Fault, c.ExpectedMessage);
    if (c.ExpectedMessage.empty()) {
        EXPECT_TRUE(result.Taken());
        ExpectPoints(route.Points, c.ExpectedPoints);
    } else {
        EXPECT_FALSE(result.Taken());
        ExpectPoints(route.Points, {{"old", 7, 8}});
    }
}

// The cases mark the borders of the rules. Lines of up to two characters are skipped, while the
// three characters of "abc" already count as a waypoint without a distance. Distances must not be
// negative and must grow strictly, so 0 after 0 is an order error; altitudes may be negative. In
// OnlyFirstFaultReported, C fails because 1 is less than B's 5, and the unreadable distance of D
// is never reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteParseText,
    testing::Values(
        ParseCase{"Empty", {}, "", {}},
        ParseCase{"ShortLinesOnly", {"", "  ", "a", "ab", "\t1"}, "", {}},
        ParseCase{"ThreeWaypoints", {"A\t0\t100", "B\t400\t120", "C\t1000\t90"}, "", ThreePoints},
        ParseCase{"DecimalComma", {"A\t1,5\t-2,25"}, "", {{"A", 1.5f, -2.25f}}},
        ParseCase{"NoTab", {"abc"}, Message("abc", TRoute::DistanceError), {}},
        ParseCase{"NoAltitude", {"A\t100"}, Message("A", TRoute::AltitudeError), {}},
        ParseCase{"EmptyAltitude", {"A\t100\t\t5"}, Message("A", TRoute::AltitudeError), {}},
        ParseCase{"NegativeDistance", {"A\t-5\t10"}, Message("A", TRoute::DistanceError), {}},
        ParseCase{"NegativeAltitude", {"A\t0\t-5"}, "", {{"A", 0, -5}}},
        ParseCase{"DecimalPoint", {"A\t12.5\t3"}, Message("A", TRoute::DistanceError), {}},
        ParseCase{"EmptyName", {"\t0\t5"}, "", {{"", 0, 5}}},
        ParseCase{"EqualDistance", {"A\t0\t1", "B\t0\t2"}, Message("B", TRoute::OrderError), {}},
        ParseCase{"SmallerDistance", {"A\t10\t1", "B\t5\t2"}, Message("B", TRoute::OrderError), {}},
        ParseCase{"FourthFieldIgnored", {"A\t0\t1\tx y"}, "", {{"A", 0, 1}}},
        ParseCase{"TrailingTab", {"A\t0\t1\t"}, "", {{"A", 0, 1}}},
        ParseCase{"DistanceCheckedFirst", {"A\tx\ty"}, Message("A", TRoute::DistanceError), {}},
        ParseCase{"OnlyFirstFaultReported",
                  {"A\t0\t1", "B\t5\t2", "C\t1\t3", "D\tx\t4"},
                  Message("C", TRoute::OrderError),
                  {}},
        ParseCase{"BlanksKeptInName", {" A \t0\t1"}, "", {{" A ", 0, 1}}}),
    [](const testing::TestParamInfo<ParseCase>& testInfo) {
        // The label becomes part of the test's name, so GoogleTest needs it to be unique and made
        // of letters, digits and underscores only.
        return std::string(testInfo.param.Label);
    });

// Unlike a refusal, these faults leave ParseText as exceptions. Two of the texts begin with a
// valid line, so a list that was filled while parsing would show up in the comparison at the end.
TEST(Route, NumberErrorsEndParseTextAndLeaveThePoints) {
    ScriptedDialogs dialogs;
    TRoute route;
    route.Points = ThreePoints;
    // A comma after the exponent mark is a conversion error.
    EXPECT_THROW(route.ParseText({"A\t0\t1", "B\t1e5,3\t2"}), ConversionError);
    // A value beyond the 32-bit range never becomes an infinity.
    try {
        // Caught by hand because the message is checked as well as the type. The largest 32-bit
        // float is about 3.4e38, so 1e39 does not fit.
        route.ParseText({"A\t0\t1", "B\t1e39\t2"});
        ADD_FAILURE() << "no overflow raised";
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), "Floating point overflow");
    }
    EXPECT_THROW(route.ParseText({"A\t0\t-1e39"}), FloatError);
    ExpectPoints(route.Points, ThreePoints);
    EXPECT_TRUE(dialogs.Messages.empty());
}

// Index 0 is the last waypoint, and distances are measured back from the route's length: B lies at
// 1000 - 400 = 600. Names and altitudes stay with their waypoints.
TEST(Route, ReversedPointSeesTheRouteFromItsEnd) {
    TRoute route;
    route.Points = ThreePoints;
    ExpectPoints({route.ReversedPoint(0), route.ReversedPoint(1), route.ReversedPoint(2)},
                 {{"C", 0, 90}, {"B", 600, 120}, {"A", 1000, 100}});
}

// The file format uses a decimal comma, and an empty name still writes its tab, so the line begins
// with one and the fields keep their places.
TEST(Route, BuildTextWritesOneLinePerWaypoint) {
    TRoute route;
    route.Points = {{"Start", 0, 250}, {"", 1200.5f, -3.75f}};
    EXPECT_EQ(route.BuildText(), (TLineList{"Start\t0\t250", "\t1200,5\t-3,75"}));
}

// Every distance and altitude written reads back to the same 32-bit value.
TEST(Route, BuildTextReadsBackToTheSameValues) {
    ScriptedDialogs dialogs;
    // The fixed seed lets a failing round be repeated with the same values.
    std::mt19937 random(20150628);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> step(0.001f, 5000.0f);
    for (int round = 0; round < 50; ++round) {
        TRoute route;
        // Odd rounds start at 0 and even rounds at some positive distance, since a route need not
        // begin at zero.
        float distance = round % 2 ? 0.0f : step(random);
        for (int i = 0; i < 40; ++i) {
            float altitude = 0;
            // Random bit patterns reach the whole float range, from the tiniest values to the
            // largest, which a uniform range would hardly do. Infinities and NaN are drawn again:
            // they are no altitudes, and NaN would not even equal itself.
            do
                altitude = std::bit_cast<float>(bits(random));
            while (!std::isfinite(altitude));
            route.Points.push_back({"P" + std::to_string(i), distance, altitude});
            distance += step(random);
        }
        TRoute copy;
        const TRouteTextResult result = copy.ParseText(route.BuildText());
        ASSERT_TRUE(result) << result.Fault;
        ASSERT_EQ(copy.Points.size(), route.Points.size());
        for (std::size_t i = 0; i < route.Points.size(); ++i) {
            EXPECT_EQ(copy.Points[i].Distance, route.Points[i].Distance);
            EXPECT_EQ(copy.Points[i].Altitude, route.Points[i].Altitude);
        }
    }
}

TEST(Route, BindingWritesTheChosenRouteBackAndLoadsTheNextOne) {
    ScriptedDialogs dialogs;
    ElementPtr first = RouteElement({"  A\t0\t100 ", "", "B\t400\t120"});
    first->SetAttribute("note", "kept");
    ElementPtr second = RouteElement({"X\t0\t1"});
    TRoute route;

    EXPECT_TRUE(route.BindElement(first.get()));
    // Loading from an element trims the blanks around each line and drops empty lines, so the name
    // is "A". ParseText alone would keep the blanks as part of the name.
    ExpectPoints(route.Points, {{"A", 0, 100}, {"B", 400, 120}});
    // Added to the route only, so the element can receive C only through the write-back of the
    // next binding.
    route.Points.push_back({"C", 1000, 90});

    EXPECT_TRUE(route.BindElement(second.get()));
    // A single entry means that the new text replaced the old text node and was not added beside
    // it.
    EXPECT_EQ(TextNodes(*first),
              (std::vector<TLineList>{{"A\t0\t100", "B\t400\t120", "C\t1000\t90"}}));
    EXPECT_EQ(first->GetAttribute("note"), "kept");
    ExpectPoints(route.Points, {{"X", 0, 1}});

    // Ending the choice writes back and leaves the waypoints of the last route.
    EXPECT_TRUE(route.BindElement(nullptr));
    EXPECT_EQ(route.Element, nullptr);
    EXPECT_EQ(TextNodes(*second), (std::vector<TLineList>{{"X\t0\t1"}}));
    ExpectPoints(route.Points, {{"X", 0, 1}});
    EXPECT_TRUE(dialogs.Messages.empty());
}

// A stored text that fails validation goes back into its element as it was read; the
// waypoints of the route chosen before never reach it.
TEST(Route, FaultyStoredTextIsWrittenBackAsRead) {
    ScriptedDialogs dialogs;
    ElementPtr good = RouteElement({"A\t0\t100", "B\t400\t120"});
    ElementPtr faulty = RouteElement({"X\t0\t1", "Y\t0\t2", "", "  Z\t7\t3 "});
    ElementPtr other = RouteElement({});
    TRoute route;
    route.BindElement(good.get());

    EXPECT_EQ(route.BindElement(faulty.get()).Fault, Message("Y", TRoute::OrderError));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(route.Points.empty());
    EXPECT_TRUE(route.HoldsUnreadText());
    // "As read" means after trimming: the empty line and the blanks around Z are gone, but every
    // waypoint line is there, including those after the faulty one.
    EXPECT_EQ(route.TextToStore(), (TLineList{"X\t0\t1", "Y\t0\t2", "Z\t7\t3"}));

    route.BindElement(other.get());
    EXPECT_EQ(TextNodes(*faulty), (std::vector<TLineList>{{"X\t0\t1", "Y\t0\t2", "Z\t7\t3"}}));
    EXPECT_EQ(TextNodes(*good), (std::vector<TLineList>{{"A\t0\t100", "B\t400\t120"}}));
    EXPECT_FALSE(route.HoldsUnreadText());

    // Choosing the faulty route again, then applying a valid text: that text is written back.
    route.BindElement(faulty.get());
    // A refused text does not end the unread state, so the stored text stays protected. Only the
    // accepted text two lines on clears it and lets the waypoints be written again.
    EXPECT_FALSE(route.ParseText({"X\t0\t1", "Y\t-1\t2"}));
    EXPECT_TRUE(route.HoldsUnreadText());
    EXPECT_TRUE(route.ParseText({"X\t0\t1", "Y\t5\t2"}));
    route.BindElement(nullptr);
    EXPECT_EQ(TextNodes(*faulty), (std::vector<TLineList>{{"X\t0\t1", "Y\t5\t2"}}));
}

TEST(Route, StoredTextWithAnUnconvertibleNumberIsWrittenBackAsRead) {
    ScriptedDialogs dialogs;
    ElementPtr good = RouteElement({"A\t0\t100"});
    ElementPtr faulty = RouteElement({"X\t1e5,3\t1"});
    TRoute route;
    route.BindElement(good.get());
    EXPECT_THROW(route.BindElement(faulty.get()), ConversionError);
    // The new element is already bound when the exception leaves BindElement. The next write-back
    // therefore goes to the faulty element with its own text, and not to the good one, which was
    // stored before.
    EXPECT_EQ(route.Element, faulty.get());
    EXPECT_TRUE(route.Points.empty());
    route.BindElement(nullptr);
    EXPECT_EQ(TextNodes(*faulty), (std::vector<TLineList>{{"X\t1e5,3\t1"}}));
    EXPECT_EQ(TextNodes(*good), (std::vector<TLineList>{{"A\t0\t100"}}));
}

// LoadText is the loading half of binding: a text that is not taken over leaves no waypoints of
// the route loaded before and is kept as it was read.
TEST(Route, LoadTextTakesAValidTextAndKeepsAFaultyOneAsRead) {
    ScriptedDialogs dialogs;
    TRoute route;
    EXPECT_TRUE(route.LoadText({"A\t0\t100", "B\t400\t120"}));
    EXPECT_FALSE(route.HoldsUnreadText());
    ExpectPoints(route.Points, {{"A", 0, 100}, {"B", 400, 120}});

    // Here LoadText differs from ParseText: a refusal empties the waypoints, because the old ones
    // belong to another route and must not be stored in place of this text.
    EXPECT_EQ(route.LoadText({"X\t0\t1", "Y\t0\t2"}).Fault, Message("Y", TRoute::OrderError));
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_TRUE(route.Points.empty());
    EXPECT_TRUE(route.HoldsUnreadText());
    EXPECT_EQ(route.TextToStore(), (TLineList{"X\t0\t1", "Y\t0\t2"}));

    // The first line is valid, yet no waypoint of it remains: a text is taken over whole or not at
    // all.
    EXPECT_THROW(route.LoadText({"A\t0\t100", "Z\t1e5,3\t1"}), ConversionError);
    EXPECT_TRUE(route.Points.empty());
    EXPECT_EQ(route.TextToStore(), (TLineList{"A\t0\t100", "Z\t1e5,3\t1"}));
}

// A route text that begins with an unnamed altitude point (a line starting with a tab) is bound,
// written back, saved and reopened: the reopened route has the same points, and saving it again
// gives the same lines.
TEST(Route, BeginningWithAnUnnamedPointSurvivesSaveAndReopen) {
    ScriptedDialogs dialogs;
    ElementPtr document = XML::TElement::Create();
    document->name = "ROUTEDATA";
    XML::TElement* stored = document->AppendChild(XML::TElement::Create());
    stored->name = "ROUTE";
    stored->AppendChild(
        XML::TText::Create({"\t0\t250", "Start\t100\t255", "\t400,5\t262,25", "Ziel\t1000\t270"}));

    TRoute route;
    route.BindElement(stored);
    // A refused text would leave no points, and the later comparison of two empty lists would then
    // pass without proving anything.
    ASSERT_EQ(route.Points.size(), 4U);
    const std::vector<TRoutePoint> points = route.Points;
    route.BindElement(nullptr);
    const TLineList saved = XML::Serialize(*document);
    // The leading tab is written as a character reference so that it cannot be taken for
    // indentation. Were it lost, "0" would become the name and 250 the distance, and the line
    // would be refused for its missing altitude.
    EXPECT_EQ(saved[2], "  &#9;0\t250");

    std::vector<std::string> syntaxMessages;
    // Joining and splitting again sends the lines through one string, as a saved file would. The
    // parsed nodes own the tree, so they must outlive the pointer and the binding made from it
    // below.
    const XML::TNodes nodes =
        XML::Parse(SplitLines(JoinLines(saved)),
                   [&](const std::string& message) { syntaxMessages.push_back(message); });
    ASSERT_EQ(nodes.size(), 1U);
    auto* reopened = dynamic_cast<XML::TElement*>(nodes[0].get());
    ASSERT_NE(reopened, nullptr);
    TRoute again;
    again.BindElement(reopened->FindChild("ROUTE", 0));
    ExpectPoints(again.Points, points);
    again.BindElement(nullptr);
    EXPECT_EQ(XML::Serialize(*reopened), saved);
    EXPECT_TRUE(syntaxMessages.empty());
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{});
}

// The empty route comes first because turning it round has no last waypoint to measure from.
TEST(Route, PointsInDirectionFollowTheDirectionOfTravel) {
    TRoute route;
    EXPECT_TRUE(PointsInDirection(route, false).empty());
    EXPECT_TRUE(PointsInDirection(route, true).empty());
    route.Points = ThreePoints;
    ExpectPoints(PointsInDirection(route, false), ThreePoints);
    ExpectPoints(PointsInDirection(route, true), {{"C", 0, 90}, {"B", 600, 120}, {"A", 1000, 100}});
}

// What the editor window shows, as its logic last told it.
class RecordingEditorView : public IRouteEditorView {
public:
    // Keeps the latest text and counts the calls, so that a second call with the same lines is
    // noticed too.
    void ShowText(const TLineList& lines) override {
        Text = lines;
        ++Shown;
    }
    TLineList Text;
    int Shown = 0;
};

// The editor starts from the text the route would store: its waypoints, or a stored text that
// failed validation as it was read.
TEST(RouteEditorLogic, FillsTheTextOnceWhenFirstShown) {
    struct Case {
        const char* What;
        TLineList Stored;
        TLineList Expected;
    };
    // The first case is rebuilt from waypoints and so loses its blanks and its empty line. In the
    // second, B's 1 lies before A's 5, so there are no waypoints and the editor must offer the
    // stored lines for correction.
    const Case cases[] = {
        {"valid text, rebuilt",
         {" A	0	1 ", "", "B	5,5	2"},
         {"A	0	1", "B	5,5	2"}},
        {"faulty text, as read",
         {"A	5	1", "B	1	1"},
         {"A	5	1", "B	1	1"}},
        {"empty route", {}, {}},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        ElementPtr element = RouteElement(c.Stored);
        TRoute route;
        route.BindElement(element.get());
        RecordingEditorView view;
        RouteEditorLogic logic(route, view);
        // Creating the logic shows nothing yet; the text is fetched only by the first Open.
        EXPECT_EQ(view.Shown, 0) << c.What;
        logic.Open();
        EXPECT_EQ(view.Text, c.Expected) << c.What;
        // Shown again, the editor keeps what it holds.
        logic.Open();
        EXPECT_EQ(view.Shown, 1) << c.What;
        route.BindElement(nullptr);
    }
}

TEST(RouteEditorLogic, ApplyHandsTheTextToTheRouteAndKeepsItWhenFaulty) {
    ScriptedDialogs dialogs;
    TRoute route;
    route.Points = ThreePoints;
    RecordingEditorView view;
    RouteEditorLogic logic(route, view);
    logic.Open();

    EXPECT_FALSE(logic.Apply({"X	0	1", "Y	-1	2"}));
    // The route only returns the fault; it is Apply that shows it, exactly once.
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{Message("Y", TRoute::DistanceError)});
    ExpectPoints(route.Points, ThreePoints);

    EXPECT_TRUE(logic.Apply({"X	0	1", "Y	5	2"}));
    ExpectPoints(route.Points, {{"X", 0, 1}, {"Y", 5, 2}});
    // The editor's text is the user's: applying never replaces it.
    EXPECT_EQ(view.Shown, 1);
    // Still the text from Open, although the route now holds X and Y.
    EXPECT_EQ(view.Text, ThreePointsText());
}

} // namespace
