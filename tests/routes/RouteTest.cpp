#include "routes/Route.h"

#include "ScriptedServices.h"
#include "ScriptedWindows.h"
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
        EXPECT_EQ(node->kind, XML::TEXT_NODE);
        if (node->kind == XML::TEXT_NODE)
            nodes.push_back(static_cast<const XML::TText*>(node.get())->lines);
    }
    return nodes;
}

std::string Message(const std::string& name, const char* error) {
    return "Fehler: Der Wegpunkt \"" + name + "\"" + error;
}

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
    route.Points = {{"old", 7, 8}};
    const bool taken = route.ParseText(c.Lines);
    if (c.ExpectedMessage.empty()) {
        EXPECT_TRUE(taken);
        EXPECT_TRUE(dialogs.Messages.empty());
        ExpectPoints(route.Points, c.ExpectedPoints);
    } else {
        EXPECT_FALSE(taken);
        EXPECT_EQ(dialogs.Messages, std::vector<std::string>{c.ExpectedMessage});
        ExpectPoints(route.Points, {{"old", 7, 8}});
    }
}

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
        return std::string(testInfo.param.Label);
    });

TEST(Route, NumberErrorsEndParseTextAndLeaveThePoints) {
    ScriptedDialogs dialogs;
    TRoute route;
    route.Points = ThreePoints;
    // A comma after the exponent mark is a conversion error.
    EXPECT_THROW(route.ParseText({"A\t0\t1", "B\t1e5,3\t2"}), ConversionError);
    // A value beyond the 32-bit range never becomes an infinity.
    try {
        route.ParseText({"A\t0\t1", "B\t1e39\t2"});
        ADD_FAILURE() << "no overflow raised";
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), "Floating point overflow");
    }
    EXPECT_THROW(route.ParseText({"A\t0\t-1e39"}), FloatError);
    ExpectPoints(route.Points, ThreePoints);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST(Route, ReversedPointSeesTheRouteFromItsEnd) {
    TRoute route;
    route.Points = ThreePoints;
    ExpectPoints({route.ReversedPoint(0), route.ReversedPoint(1), route.ReversedPoint(2)},
                 {{"C", 0, 90}, {"B", 600, 120}, {"A", 1000, 100}});
}

TEST(Route, BuildTextWritesOneLinePerWaypoint) {
    TRoute route;
    route.Points = {{"Start", 0, 250}, {"", 1200.5f, -3.75f}};
    EXPECT_EQ(route.BuildText(), (TLineList{"Start\t0\t250", "\t1200,5\t-3,75"}));
}

// Every distance and altitude written reads back to the same 32-bit value.
TEST(Route, BuildTextReadsBackToTheSameValues) {
    ScriptedDialogs dialogs;
    std::mt19937 random(20150628);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> step(0.001f, 5000.0f);
    for (int round = 0; round < 50; ++round) {
        TRoute route;
        float distance = round % 2 ? 0.0f : step(random);
        for (int i = 0; i < 40; ++i) {
            float altitude = 0;
            do
                altitude = std::bit_cast<float>(bits(random));
            while (!std::isfinite(altitude));
            route.Points.push_back({"P" + std::to_string(i), distance, altitude});
            distance += step(random);
        }
        TRoute copy;
        ASSERT_TRUE(copy.ParseText(route.BuildText())) << dialogs.Messages.back();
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

    route.BindElement(first.get());
    ExpectPoints(route.Points, {{"A", 0, 100}, {"B", 400, 120}});
    route.Points.push_back({"C", 1000, 90});

    route.BindElement(second.get());
    EXPECT_EQ(TextNodes(*first),
              (std::vector<TLineList>{{"A\t0\t100", "B\t400\t120", "C\t1000\t90"}}));
    EXPECT_EQ(first->GetAttribute("note"), "kept");
    ExpectPoints(route.Points, {{"X", 0, 1}});

    // Ending the choice writes back and leaves the waypoints of the last route.
    route.BindElement(nullptr);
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

    route.BindElement(faulty.get());
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{Message("Y", TRoute::OrderError)});
    EXPECT_TRUE(route.Points.empty());
    EXPECT_TRUE(route.HoldsUnreadText());
    EXPECT_EQ(route.TextToStore(), (TLineList{"X\t0\t1", "Y\t0\t2", "Z\t7\t3"}));

    route.BindElement(other.get());
    EXPECT_EQ(TextNodes(*faulty), (std::vector<TLineList>{{"X\t0\t1", "Y\t0\t2", "Z\t7\t3"}}));
    EXPECT_EQ(TextNodes(*good), (std::vector<TLineList>{{"A\t0\t100", "B\t400\t120"}}));
    EXPECT_FALSE(route.HoldsUnreadText());

    // Choosing the faulty route again, then applying a valid text: that text is written back.
    route.BindElement(faulty.get());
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

    EXPECT_FALSE(route.LoadText({"X\t0\t1", "Y\t0\t2"}));
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{Message("Y", TRoute::OrderError)});
    EXPECT_TRUE(route.Points.empty());
    EXPECT_TRUE(route.HoldsUnreadText());
    EXPECT_EQ(route.TextToStore(), (TLineList{"X\t0\t1", "Y\t0\t2"}));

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
    ASSERT_EQ(route.Points.size(), 4U);
    const std::vector<TRoutePoint> points = route.Points;
    route.BindElement(nullptr);
    const TLineList saved = XML::Serialize(*document);
    EXPECT_EQ(saved[2], "  &#9;0\t250");

    std::vector<std::string> syntaxMessages;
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

// A stand-in for the editor window that records what the route does with it.
struct EditorLog {
    int Created = 0;
    int Shown = 0;
    int Destroyed = 0;
    int TextsSet = 0;
};

class RecordingEditor : public IRouteEditor {
public:
    RecordingEditor(TRoute& route, EditorLog& log) : lines(route.TextToStore()), editorLog(log) {
        ++editorLog.Created;
    }
    ~RecordingEditor() override { ++editorLog.Destroyed; }
    void ShowAndRaise() override { ++editorLog.Shown; }
    const TLineList& Text() const override { return lines; }
    void SetText(const TLineList& text) override {
        ++editorLog.TextsSet;
        lines = text;
    }
    TLineList lines;

private:
    EditorLog& editorLog;
};

class RouteEditor : public testing::Test {
protected:
    RouteEditor() {
        windows.RouteEditor = [this](TRoute& route) {
            return std::make_unique<RecordingEditor>(route, editorLog);
        };
    }
    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    EditorLog editorLog;
};

TEST_F(RouteEditor, IsMadeOnceShownEachTimeAndClosedByBinding) {
    ElementPtr element = RouteElement({"A\t0\t1"});
    TRoute route;
    route.BindElement(element.get());
    route.ShowEditor();
    route.ShowEditor();
    EXPECT_EQ(editorLog.Created, 1);
    EXPECT_EQ(editorLog.Shown, 2);
    EXPECT_EQ(static_cast<RecordingEditor&>(*route.Editor).lines, TLineList{"A\t0\t1"});

    route.BindElement(element.get());
    EXPECT_EQ(route.Editor, nullptr);
    EXPECT_EQ(editorLog.Destroyed, 1);
}

TEST_F(RouteEditor, ShowsTextParsedFromElsewhereButKeepsItsOwnWhenApplied) {
    TRoute route;
    route.ShowEditor();
    auto& editor = static_cast<RecordingEditor&>(*route.Editor);
    editor.lines = {"A\t0\t1", "B\t5\t2"};
    EXPECT_TRUE(route.ParseText(editor.Text()));
    EXPECT_EQ(editorLog.TextsSet, 0);

    EXPECT_TRUE(route.ParseText({"C\t0\t3"}));
    EXPECT_EQ(editor.lines, TLineList{"C\t0\t3"});
    // A rejected text does not reach the editor.
    EXPECT_FALSE(route.ParseText({"Dxy"}));
    EXPECT_EQ(editor.lines, TLineList{"C\t0\t3"});
}

TEST_F(RouteEditor, StartsFromAFaultyStoredText) {
    ElementPtr element = RouteElement({"A\t5\t1", "B\t1\t1"});
    TRoute route;
    route.BindElement(element.get());
    route.ShowEditor();
    EXPECT_EQ(static_cast<RecordingEditor&>(*route.Editor).lines,
              (TLineList{"A\t5\t1", "B\t1\t1"}));
}

TEST(Route, ShowEditorWithoutAWindowLayerDoesNothing) {
    TRoute route;
    route.ShowEditor();
    EXPECT_EQ(route.Editor, nullptr);
}

TEST(Route, CurrentRouteLivesAsLongAsItsScope) {
    ASSERT_EQ(CurrentRoute, nullptr);
    {
        TCurrentRouteScope scope;
        ASSERT_NE(CurrentRoute, nullptr);
        EXPECT_TRUE(CurrentRoute->Points.empty());
        EXPECT_EQ(CurrentRoute->Element, nullptr);
    }
    EXPECT_EQ(CurrentRoute, nullptr);
}

} // namespace
