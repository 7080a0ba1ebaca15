/*
 * Checks a measurement record against literal text and XML: a log of tab-separated lines is parsed
 * into points, written back, stored in an element and loaded again, and each stage is compared
 * with the expected text or bits. Parsing a log that has a point also sets the title from
 * StartTime, so several tests depend on whether SetTitle and StartTime come before or after
 * ParseText. Helpers build a MESSUNG element around a log and turn an overflow into its message.
 * The later tests cover the functions around the record: invalid lines, time range, curve rise and
 * the stored vehicle.
 */
#include "measurement/MeasurementRecord.h"

#include "foundation/DateTime.h"
#include "measurement/Analysis.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares representations instead of values. Missing fields are NaN, which == never finds equal
// to itself, and == would also let 0.0 pass for -0.0.
bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
// Without this overload a call with doubles would narrow both to float and hide differences in the
// lower bits of StartTime or the efficiencies.
bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Gives an element whose one child is the log text. Tests add attributes, or a vehicle in front of
// the text, before they load it.
std::unique_ptr<XML::TElement> MeasurementElement(const std::string& name, TLineList log) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = name;
    element->AppendChild(XML::TText::Create(std::move(log)));
    return element;
}

// Parses into a fresh record, so no earlier log can affect the result. Exceptions that are not a
// FloatError pass through and fail the calling test.
std::string FloatErrorText(const TLineList& lines) {
    TMeasurementRecord record;
    try {
        record.ParseText(lines);
    } catch (const FloatError& error) {
        return error.what();
    }
    return "no error";
}

// 28 June 2015, 14:05.
const double SomeStart = 42183.5868055556;

} // namespace

TEST(MeasurementRecord, StartsEmptyWithTheDefaultTolerances) {
    TMeasurementRecord record;
    // Exact comparison with a double literal: a tolerance held as float would read back as about
    // 0.1000000015 and fail here.
    EXPECT_EQ(record.ShapeTolerance, 0.1);
    EXPECT_EQ(record.ScaleTolerance, 0.1);
    EXPECT_EQ(record.StartTime, 0.0);
    EXPECT_FALSE(record.Reverse);
    EXPECT_TRUE(record.Points.empty());
    EXPECT_EQ(record.Title(), "");
}

TEST(MeasurementRecord, ALoneTimeIsAPointWithEveryOtherFieldMissing) {
    TMeasurementRecord record;
    // The decimal sign is a comma. 12.5 is exact in binary, so the plain comparison with 12.5f
    // below holds.
    record.ParseText({"12,5"});
    ASSERT_EQ(record.Points.size(), 1u);
    const TMeasurePoint& point = record.Points[0];
    EXPECT_EQ(point.Time, 12.5f);
    EXPECT_TRUE(PolynomF::IsNaN(point.Speed));
    EXPECT_TRUE(PolynomF::IsNaN(point.Power));
    EXPECT_TRUE(PolynomF::IsNaN(point.Distance));
    EXPECT_TRUE(PolynomF::IsNaN(point.Altitude));
    EXPECT_EQ(point.Name, "");
    // A written line has six fields and therefore five tabs, with missing ones left empty. The
    // order is time, speed, power, name, distance, altitude.
    EXPECT_EQ(record.BuildText(), TLineList{"12,5\t\t\t\t\t"});
}

// Log text in, log text written back: the syntax, the validation without a window and the
// writing in one table.
TEST(MeasurementRecord, LogTextReadsAndWritesBack) {
    struct Case {
        const char* what;
        TLineList in;
        TLineList out;
    };
    // A valid time decides whether a line becomes a point; the other numbers may be unreadable. So
    // "3.5" in the first field drops the line, while "2.5" in the power field merely leaves the
    // power missing and the line stays.
    const Case cases[] = {
        {"point between waypoints", {"7,25\t12,5\t\t\t\t"}, {"7,25\t12,5\t\t\t\t"}},
        {"waypoint without speed", {"3\t\t\tA\t100\t250"}, {"3\t\t\tA\t100\t250"}},
        {"empty line passed over", {"5", "", "7"}, {"5\t\t\t\t\t", "7\t\t\t\t\t"}},
        {"first field a word", {"Start\t1"}, {}},
        {"first field negative", {"-1\t1"}, {}},
        {"first field empty", {"\t1\t2"}, {}},
        {"first field with a point", {"3.5\t1"}, {}},
        {"a tab alone", {"\t"}, {}},
        {"bad lines between good ones", {"1", "x", "2"}, {"1\t\t\t\t\t", "2\t\t\t\t\t"}},
        {"seven fields keep six", {"1\t2\t3\tN\t5\t6\t7\t8"}, {"1\t2\t3\tN\t5\t6"}},
        {"name with blanks and UTF-8",
         {"1\t\t\t Alte Brücke  am See \t10\t20"},
         {"1\t\t\t Alte Brücke  am See \t10\t20"}},
        {"unreadable numbers become missing", {"1\tx\t2.5\tN\t1e\t-"}, {"1\t\t\tN\t\t"}},
        {"trailing tabs add nothing", {"4\t\t\t\t\t\t\t"}, {"4\t\t\t\t\t"}},
        {"negative speed, exponent", {"0\t-2,5\t1e6\t\t-3\t0,5"}, {"0\t-2,5\t1000000\t\t-3\t0,5"}},
    };
    for (const Case& c : cases) {
        // A new record for each case, so an empty result means that nothing was parsed and not
        // that an earlier log was cleared.
        TMeasurementRecord record;
        record.ParseText(c.in);
        EXPECT_EQ(record.BuildText(), c.out) << c.what;
    }
}

TEST(MeasurementRecord, ANumberBeyondTheFloatRangeOverflows) {
    // One line for each numeric column: time, speed, power, distance and altitude. 1e300 would
    // still fit a double, so the limit tested is that of the 32-bit field, about 3.4028e38.
    for (const char* line : {"1e39", "1\t1e39", "1\t\t-4e38", "1\t\t\tN\t1e300", "1\t\t\t\t\t1e40"})
        EXPECT_EQ(FloatErrorText({"0", line}), "Floating point overflow") << line;
    // Just inside the range on both sides: 3.4e38 is below the largest float, so neither sign
    // overflows.
    EXPECT_EQ(FloatErrorText({"1\t3,4e38\t-3,4e38"}), "no error");
}

TEST(MeasurementRecord, AnOverflowLeavesTheLogAsItWas) {
    TMeasurementRecord record;
    record.ParseText({"1", "2"});
    // The line "3" is readable and the overflow comes on the second line. The old log can survive
    // only if the parsed points replace it after the last line has been read.
    EXPECT_THROW(record.ParseText({"3", "4\t1e39"}), FloatError);
    // The extra parentheses keep the commas of the brace list from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(record.BuildText(), (TLineList{"1\t\t\t\t\t", "2\t\t\t\t\t"}));
}

TEST(MeasurementRecord, TitleIsTheStartOnceTheLogHasAPoint) {
    TMeasurementRecord record;
    std::vector<std::string> shown;
    // Collects the titles announced by the record, so the test can check that the callback
    // received the same text that Title() returns.
    record.OnTitleChanged = [&](const std::string& title) { shown.push_back(title); };
    record.SetTitle("Meine Fahrt");
    record.StartTime = SomeStart;

    // Without a point there is nothing to date, so the title set by hand stays although StartTime
    // is already known.
    record.ParseText({});
    EXPECT_EQ(record.Title(), "Meine Fahrt");

    // One point is enough. The whole part of SomeStart is the day; its fraction 0.5868055556 times
    // 1440 gives 845 minutes, which is 14:05.
    record.ParseText({"0"});
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(shown.back(), "2015.06.28 14:05");
    EXPECT_EQ(record.Year, 2015);
    EXPECT_EQ(record.Month, 6);
    EXPECT_EQ(record.Day, 28);
    // Days of the week count from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(record.DayOfWeek, 1); // a Sunday
    EXPECT_EQ(record.Hour, 14);
    EXPECT_EQ(record.Minute, 5);
}

TEST(MeasurementRecord, ApplyDatePartsRedatesAndRetitles) {
    TMeasurementRecord record;
    record.ParseText({"0", "60"});
    // The seven parts from year to millisecond are the input. DayOfWeek is left alone here because
    // ApplyDateParts works it out from the new date. 29 February exists in 2020, a leap year.
    record.Year = 2020;
    record.Month = 2;
    record.Day = 29;
    record.Hour = 23;
    record.Minute = 59;
    record.Second = 30;
    record.Millisecond = 0;
    record.ApplyDateParts();
    EXPECT_TRUE(SameBits(record.StartTime, EncodeDateTime(2020, 2, 29, 23, 59, 30, 0)));
    EXPECT_EQ(record.DayOfWeek, 7); // a Saturday
    EXPECT_EQ(record.Title(), "2020.02.29 23:59");
    // Point times are seconds since the start, so moving the start leaves them as they are.
    EXPECT_EQ(record.Points[1].Time, 60.0f);
}

TEST(MeasurementRecord, SaveToXMLWritesTheElement) {
    TMeasurementRecord record;
    record.ParseText({"0\t\t\tA\t0\t250", "7,25\t12,5"});
    // Must follow ParseText, which would otherwise replace the title with the start. The element
    // then shows that the title is saved as it stands, even when empty.
    record.SetTitle("");
    record.StartTime = 42183.5;
    record.Reverse = true;
    std::unique_ptr<XML::TElement> element(record.SaveToXML());

    EXPECT_EQ(element->name.str(), "MESSUNG");
    // ASSERT and not EXPECT, since the lines below index into the attributes and would read past
    // the end of a shorter list.
    ASSERT_EQ(element->attributes.size(), 3u);
    EXPECT_EQ(element->attributes[0].name.str(), "title");
    EXPECT_EQ(element->attributes[0].value, "");
    EXPECT_EQ(element->attributes[1].name.str(), "start");
    // Numbers in attributes use the decimal comma too, as in the log.
    EXPECT_EQ(element->attributes[1].value, "42183,5");
    EXPECT_EQ(element->attributes[2].name.str(), "reverse");
    EXPECT_EQ(element->attributes[2].value, "true");
    ASSERT_EQ(element->children.size(), 1u);
    // Guards the static_cast below, which is valid only for a text node.
    ASSERT_EQ(element->children[0]->kind, XML::TEXT_NODE);
    EXPECT_EQ(static_cast<XML::TText*>(element->children[0].get())->lines,
              (TLineList{"0\t\t\tA\t0\t250", "7,25\t12,5\t\t\t\t"}));
}

TEST(MeasurementRecord, LoadFromXMLReadsTheAttributes) {
    struct Case {
        const char* reverse; // nullptr: no attribute
        bool expected;
    };
    // Only the exact lower-case word "true" sets the direction. Other spellings, "1" and a missing
    // attribute all give false.
    for (const Case c : {Case{"true", true}, Case{"True", false}, Case{"1", false},
                         Case{"false", false}, Case{nullptr, false}}) {
        auto element = MeasurementElement("MESSUNG", {"5"});
        // This title is not expected back: the log has a point, so loading replaces it with the
        // start.
        element->SetAttribute("title", "egal");
        if (c.reverse)
            element->SetAttribute("reverse", c.reverse);
        TMeasurementRecord record;
        record.LoadFromXML(*element);
        EXPECT_EQ(record.Reverse, c.expected) << (c.reverse ? c.reverse : "(none)");
        // Without "start" the trip has not started yet; its title is the start all the same.
        EXPECT_EQ(record.StartTime, 0.0);
        // A start of 0.0 is midnight on 30 December 1899, the zero day of these date numbers.
        EXPECT_EQ(record.Title(), "1899.12.30 00:00");
    }
}

TEST(MeasurementRecord, LoadFromXMLKeepsATitleForAnEmptyLog) {
    // Neither line gives a point: the first is blank once trimmed, and the second has no valid
    // time. The stored title is therefore the one that counts, while "start" is still read.
    auto element = MeasurementElement("MESSUNG", {"  ", "x\t1"});
    element->SetAttribute("title", "Vormittag");
    element->SetAttribute("start", "42183,5");
    TMeasurementRecord record;
    record.LoadFromXML(*element);
    EXPECT_TRUE(record.Points.empty());
    EXPECT_EQ(record.Title(), "Vormittag");
    EXPECT_EQ(record.StartTime, 42183.5);
}

TEST(MeasurementRecord, LoadFromXMLOfAnotherElementLeavesAnEmptyLog) {
    TMeasurementRecord record;
    record.ParseText({"1", "2"});
    record.SetTitle("Alt");
    // The name has to match as a whole; beginning with MESSUNG is not enough. The old log is
    // emptied all the same, while the title and direction stay untouched.
    auto element = MeasurementElement("MESSUNGX", {"5"});
    element->SetAttribute("title", "Neu");
    element->SetAttribute("reverse", "true");
    record.LoadFromXML(*element);
    EXPECT_TRUE(record.Points.empty());
    EXPECT_EQ(record.Title(), "Alt");
    EXPECT_FALSE(record.Reverse);
}

TEST(MeasurementRecord, LoadFromXMLTrimsBlanksButKeepsTabs) {
    // Blanks at the ends of a line are trimmed and tabs are not, since they mark fields. The first
    // line keeps six tabs and so has seven fields; the last, empty one is dropped when the point
    // is built.
    auto element = MeasurementElement("MESSUNG", {"   1\t\t\tA B\t0\t\t  ", "", "  2\t3  "});
    TMeasurementRecord record;
    record.LoadFromXML(*element);
    EXPECT_EQ(record.BuildText(), (TLineList{"1\t\t\tA B\t0\t", "2\t3\t\t\t\t"}));
}

// A start outside the calendar (a hand-edited or damaged file) has no date: the measurement
// still loads with its log, title and figures, and its "start" goes back as it was written.
TEST(MeasurementRecord, AStartOutsideTheCalendarStillLoads) {
    // The last value is the nearest miss: 2958465 is 31 December 9999, so 2958466 is the first day
    // beyond it. -700000 lies before the year 1.
    for (const char* start : {"3000000", "1e300", "-700000", "2958466"}) {
        std::unique_ptr<XML::TElement> element =
            MeasurementElement("MESSUNG", {"0\t\t\tA\t0\t250", "10\t\t\tB\t100\t260"});
        element->SetAttribute("title", "Gespeichert");
        element->SetAttribute("start", start);
        TMeasurementRecord record;
        record.LoadFromXML(*element);
        EXPECT_EQ(record.Points.size(), 2u) << start;
        EXPECT_EQ(record.Title(), "Gespeichert") << start;
        // The analysis works with times relative to the start, so a start without a date does not
        // make it fail, even with an empty route.
        EXPECT_FALSE(Analyse(record, TRoute())->Failed()) << start;
        // False means that no title could be formed from the start. The stored one must remain, or
        // the next save would lose it.
        EXPECT_FALSE(record.UpdateTitle()) << start;
        EXPECT_EQ(record.Title(), "Gespeichert") << start;

        std::unique_ptr<XML::TElement> saved(record.SaveToXML());
        // The number has to come back in the same notation: "1e300" must not turn into a long row
        // of digits.
        EXPECT_EQ(saved->GetAttribute("start"), start) << start;
        EXPECT_EQ(saved->GetAttribute("title"), "Gespeichert") << start;
    }
}

// Random bit patterns of every finite 32-bit value (subnormals included) and random start
// times must come back bit for bit after a trip through the element.
TEST(MeasurementRecord, ElementRoundTripKeepsEveryValue) {
    // A fixed seed makes the values the same on each run, so a failing trip can be repeated.
    std::mt19937_64 random(20240611);
    // Where a missing value is allowed, about one call in five gives NaN, which is stored as an
    // empty field.
    auto randomFloat = [&](bool missingAllowed) {
        if (missingAllowed && random() % 5 == 0)
            return PolynomF::NaN();
        // Draws again when the exponent bits are all ones, which is infinity or NaN. That is one
        // pattern in 256, so the loop ends quickly.
        for (;;) {
            const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
            if (std::isfinite(value))
                return value;
        }
    };
    // " am See " has blanks at both ends. They must survive because trimming affects the ends of
    // the line, and a name always has tabs on both sides.
    const std::string names[] = {"", "A", "Alte Brücke", " am See ", "Kreuzung B 27 / L 1100"};
    // The limits stay inside the calendar, so each start gives a title that the copy can form
    // again.
    std::uniform_real_distribution<double> dates(-600000.0, 2958465.0);

    for (int trip = 0; trip < 20; ++trip) {
        TMeasurementRecord original;
        original.StartTime = dates(random);
        original.Reverse = trip % 2 == 1;
        for (int i = 0; i < 500; ++i) {
            TMeasurePoint point;
            // A time may be neither negative nor missing, or its line would be passed over on
            // loading and the point counts would differ.
            point.Time = std::fabs(randomFloat(false));
            point.Speed = randomFloat(true);
            point.Power = randomFloat(true);
            point.Name = names[random() % std::size(names)];
            point.Distance = randomFloat(true);
            point.Altitude = randomFloat(true);
            original.Points.push_back(point);
        }
        // The points were pushed directly, without ParseText, so the title has to be set here.
        // Otherwise the original would keep an empty title while the loaded copy has one.
        original.UpdateTitle();
        // Every other trip a vehicle of its own, stored as it is, sensible or not.
        if (trip % 2 == 0) {
            TVehicleModel& v = original.Vehicle;
            // Skips the empty first name: a stored vehicle without a name is read as "Standard"
            // and would not compare equal.
            v.Name = names[1 + random() % (std::size(names) - 1)];
            for (float* figure : {&v.Mass, &v.FrontalArea, &v.DragCoefficient, &v.RollingBase,
                                  &v.RollingScale, &v.RollingOffset, &v.BaseDraw})
                *figure = randomFloat(false);
            // Clearing bit 62, the top exponent bit, keeps the exponent from being all ones. The
            // result is finite, with a magnitude below 2.
            for (double* figure : {&v.LowEfficiency, &v.HighEfficiency})
                *figure = std::bit_cast<double>(random() & ~(uint64_t{1} << 62));
        }

        std::unique_ptr<XML::TElement> element(original.SaveToXML());
        TMeasurementRecord copy;
        copy.LoadFromXML(*element);

        ASSERT_TRUE(SameBits(copy.StartTime, original.StartTime)) << original.StartTime;
        const TVehicleModel& va = original.Vehicle;
        const TVehicleModel& vb = copy.Vehicle;
        EXPECT_EQ(vb.Name, va.Name);
        EXPECT_TRUE(SameBits(va.Mass, vb.Mass) && SameBits(va.FrontalArea, vb.FrontalArea) &&
                    SameBits(va.DragCoefficient, vb.DragCoefficient) &&
                    SameBits(va.RollingBase, vb.RollingBase) &&
                    SameBits(va.RollingScale, vb.RollingScale) &&
                    SameBits(va.RollingOffset, vb.RollingOffset) &&
                    SameBits(va.LowEfficiency, vb.LowEfficiency) &&
                    SameBits(va.HighEfficiency, vb.HighEfficiency) &&
                    SameBits(va.BaseDraw, vb.BaseDraw))
            << "trip " << trip;
        EXPECT_EQ(copy.Reverse, original.Reverse);
        EXPECT_EQ(copy.Title(), original.Title());
        ASSERT_EQ(copy.Points.size(), original.Points.size());
        for (std::size_t i = 0; i < copy.Points.size(); ++i) {
            const TMeasurePoint& a = original.Points[i];
            const TMeasurePoint& b = copy.Points[i];
            // A missing field must come back with the same NaN bits as PolynomF::NaN(). The
            // message, which builds the whole log text, is evaluated only on failure.
            ASSERT_TRUE(SameBits(a.Time, b.Time) && SameBits(a.Speed, b.Speed) &&
                        SameBits(a.Power, b.Power) && a.Name == b.Name &&
                        SameBits(a.Distance, b.Distance) && SameBits(a.Altitude, b.Altitude))
                << "trip " << trip << ", line " << i << ": " << original.BuildText()[i];
        }
    }
}

// The same through the document's text form, where every log line is indented.
TEST(MeasurementRecord, DocumentRoundTripKeepsTheLog) {
    TMeasurementRecord original;
    original.ParseText(
        {"0\t\t\t Start am Tor \t0\t250", "7,25\t12,5", "9\t\t-1500,5\tZiel\t1200,5\t"});
    // Stored with the element but not expected in the copy, whose title comes from the start
    // because the log has points.
    original.SetTitle("Probefahrt");
    original.StartTime = SomeStart;

    std::unique_ptr<XML::TElement> element(original.SaveToXML());
    // The callback turns each message from the parser into a test failure, so the text must be
    // read without complaint.
    const XML::TNodes nodes = XML::Parse(
        XML::Serialize(*element), [](const std::string& message) { ADD_FAILURE() << message; });
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0]->kind, XML::ELEMENT_NODE);
    TMeasurementRecord copy;
    copy.LoadFromXML(*static_cast<XML::TElement*>(nodes[0].get()));

    EXPECT_EQ(copy.BuildText(), original.BuildText());
    EXPECT_EQ(copy.Title(), "2015.06.28 14:05");
    EXPECT_EQ(copy.StartTime, SomeStart);
}

// Without a window every line without a valid time is passed over silently.
TEST(MeasurementRecord, ParseTextPassesOverLinesWithoutAValidTime) {
    TMeasurementRecord record;
    // Set before parsing, because ParseText forms the title from the start that is present at that
    // moment.
    record.StartTime = SomeStart;
    record.ParseText({"0\t\t\tA\t0\t250", "x\t5", "", "-3", "\t7", "7,25\t12,5"});
    EXPECT_EQ(record.BuildText(), (TLineList{"0\t\t\tA\t0\t250", "7,25\t12,5\t\t\t\t"}));
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    // The range is half open: index 1 is included and 3 is not. Of "x" and "2" just the second has
    // a valid time, hence one point.
    EXPECT_EQ(ParseLogLines({"1", "x", "2", "3"}, 1, 3).size(), 1u) << "lines 1 and 2 only";
}

// The lines the window's question asks about, with the question's own message; the report
// program lists them with these texts.
TEST(MeasurementRecord, InvalidLogLinesAreThoseTheWindowAsksAbout) {
    // The last two lines hold "1E2,5", which raises a conversion error. It is neither a valid
    // number nor an ordinary bad one, so InvalidLogLines leaves both lines out, as it does the
    // empty line.
    const TLineList lines = {"0\t\t\tA\t0\t250", "x\t5", "",         "-3",      "\t7",
                             "7,25\t12,5",       "3.5",  "1E2,5\t1", "9\t1E2,5"};
    const std::vector<TInvalidLogLine> invalid = InvalidLogLines(lines);
    ASSERT_EQ(invalid.size(), 4u);
    // Indexes count from 0 and include empty lines, so "-3" is 3 although it is the second bad
    // line.
    const std::size_t indexes[] = {1, 3, 4, 6};
    for (std::size_t k = 0; k < invalid.size(); ++k) {
        EXPECT_EQ(invalid[k].Index, indexes[k]);
        EXPECT_EQ(invalid[k].Line, lines[indexes[k]]);
    }
    // The message uses the same index from 0: "Zeile 1" is the second line of the log.
    EXPECT_EQ(invalid[0].Fault, "Die Zeile 1(\"x\t5\") hat keinen gültigen Zeitstempel");
    // The time field, which the window selects: up to the first tab.
    const std::size_t timeFields[] = {1, 2, 0, 3};
    // The lengths belong to "x", "-3", an empty field before the tab, and "3.5", which has no tab
    // and counts as a whole.
    for (std::size_t k = 0; k < invalid.size(); ++k)
        EXPECT_EQ(invalid[k].TimeFieldLength, timeFields[k]) << k;
    // Reading the text raises the conversion error of its line "1E2,5\t1".
    TMeasurementRecord record;
    EXPECT_THROW(record.ParseText(lines), ConversionError);
    // The question is the fault text with a full stop and the request to pass over the line added.
    EXPECT_EQ(invalid[0].Question, "Die Zeile 1(\"x\t5\") hat keinen gültigen Zeitstempel. Soll "
                                   "diese Zeile übergangen werden?");
}

TEST(MeasurementRecord, LogTimeRangeIsTheEarliestAndLatestTime) {
    EXPECT_FALSE(LogTimeRange({}).has_value());
    std::vector<TMeasurePoint> log(4);
    log[0].Time = 5;
    log[1].Time = 2.5f;
    log[2].Time = 9;
    log[3].Time = 7;
    // The times are not in order: the earliest is at index 1 and the latest at index 2, so taking
    // the first and last points would give 5 and 7.
    const std::optional<TLogTimeRange> range = LogTimeRange(log);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->First, 2.5f);
    EXPECT_EQ(range->Last, 9.0f);
    // Of two equal times the one nearer the end of the log counts, as the analysis walks it.
    log = std::vector<TMeasurePoint>(2);
    // 0.0 and -0.0 compare equal, so only the sign bit shows which point was taken. Here it is the
    // second one, for both ends of the range.
    log[0].Time = 0.0f;
    log[1].Time = -0.0f;
    EXPECT_TRUE(std::signbit(LogTimeRange(log)->First));
    EXPECT_TRUE(std::signbit(LogTimeRange(log)->Last));
    // A time that is NaN cannot be ordered, so the search raises an error and gives no range.
    log[0].Time = std::nanf("");
    try {
        LogTimeRange(log);
        ADD_FAILURE() << "no error raised";
    } catch (const FloatError& error) {
        EXPECT_STREQ(error.what(), "Invalid floating point operation");
    }
}

TEST(MeasurementRecord, CurveRiseRunsOverTheWholeCurve) {
    // A curve without any pieces has no start or end, so the result is empty and not zero.
    EXPECT_FALSE(CurveRise(PolynomD::TPolySpline()).has_value());
    // Through (0, 10), (2, 14), (5, 30): from 10 at the start to 30 at the end.
    std::vector<PolynomD::TInterpolatePoint> samples = {{0, 10, 0}, {2, 14, 0}, {5, 30, 0}};
    const auto curve = PolynomD::CubicSpline(samples);
    ASSERT_TRUE(CurveRise(*curve).has_value());
    // 30 minus 10; the sample in the middle plays no part. The small margin allows for rounding
    // when the spline is evaluated.
    EXPECT_NEAR(*CurveRise(*curve), 20, 1e-9);
}

// A vehicle of its own is the child FAHRZEUG before the log: its name and every figure as a
// number text, no text of its own, so that a reader that does not know it (TextContent of the
// measurement, as older versions read the log) still reads the log. The default vehicle is not
// stored: the element is the one of a measurement without the choice.
TEST(MeasurementRecord, AVehicleOfItsOwnIsStoredBeforeTheLog) {
    TMeasurementRecord record;
    record.ParseText({"0\t\t\tA\t0\t250", "7,25\t12,5"});
    record.StartTime = 42183.5;
    record.Vehicle.Name = "Lieferwagen \"Ost\"";
    record.Vehicle.Mass = 2500;
    // Has to be stored as "3,1", the short text of the float. Widening it to double first would
    // bring out digits such as 3.0999999.
    record.Vehicle.FrontalArea = 3.1f;
    record.Vehicle.LowEfficiency = 0.05;
    std::unique_ptr<XML::TElement> element(record.SaveToXML());

    EXPECT_EQ(element->attributes.size(), 3u);
    ASSERT_EQ(element->children.size(), 2u);
    const auto* vehicle = dynamic_cast<const XML::TElement*>(element->children[0].get());
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->name.str(), "FAHRZEUG");
    // Collected into a list so that one comparison checks names, values and order. Unchanged
    // figures are stored as well, for example "cw" with the default 0,31.
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const XML::TAttribute& attribute : vehicle->attributes)
        attributes.emplace_back(attribute.name.str(), attribute.value);
    EXPECT_EQ(attributes,
              (std::vector<std::pair<std::string, std::string>>{{"name", "Lieferwagen \"Ost\""},
                                                                {"mass", "2500"},
                                                                {"frontalarea", "3,1"},
                                                                {"cw", "0,31"},
                                                                {"rolling0", "30"},
                                                                {"rolling1", "100"},
                                                                {"rolling2", "20"},
                                                                {"lowefficiency", "0,05"},
                                                                {"highefficiency", "0,35"},
                                                                {"basedraw", "11000"}}));
    EXPECT_TRUE(vehicle->children.empty());
    // The vehicle element adds no text, so collecting the text of the whole measurement gives
    // exactly the log lines.
    EXPECT_EQ(element->TextContent(true), record.BuildText());

    TMeasurementRecord copy;
    copy.LoadFromXML(*element);
    EXPECT_EQ(copy.Vehicle, record.Vehicle);
    EXPECT_EQ(copy.BuildText(), record.BuildText());

    // Back to the default: nothing of the vehicle is stored.
    copy.Vehicle = DefaultVehicle;
    std::unique_ptr<XML::TElement> plain(copy.SaveToXML());
    ASSERT_EQ(plain->children.size(), 1u);
    EXPECT_EQ(plain->children[0]->kind, XML::TEXT_NODE);
    TMeasurementRecord again;
    // Starts with a vehicle of its own to show that loading an element without FAHRZEUG puts the
    // default back and does not keep what was there.
    again.Vehicle = record.Vehicle;
    again.LoadFromXML(*plain);
    EXPECT_EQ(again.Vehicle, DefaultVehicle);
}

// A stored vehicle is read as it stands, as the other stored figures are: a missing or foreign
// figure is the default's, a missing or empty name is "Standard", a number beyond its width
// raises its error.
TEST(MeasurementRecord, AStoredVehicleIsReadAsItStands) {
    // Builds a measurement with one FAHRZEUG child that has just the given attributes, loads it
    // and returns the vehicle. An exception from loading passes through to the caller.
    const auto load = [](std::vector<std::pair<const char*, const char*>> attributes) {
        auto element = MeasurementElement("MESSUNG", {"0\t10"});
        auto vehicle = XML::TElement::Create();
        vehicle->name = "FAHRZEUG";
        for (const auto& [name, value] : attributes)
            vehicle->SetAttribute(name, value);
        // Put in front of the log text, the position in which SaveToXML writes it.
        element->children.insert(element->children.begin(), std::move(vehicle));
        TMeasurementRecord record;
        record.LoadFromXML(*element);
        return record.Vehicle;
    };
    EXPECT_EQ(load({}), DefaultVehicle);
    // Carried from one check to the next: the mass and efficiency set here still apply when the
    // name is added below, until it is reset to the default.
    TVehicleModel expected = DefaultVehicle;
    expected.Mass = 900;
    expected.HighEfficiency = 0.5;
    // "viel" is no number, so the drag coefficient falls back to the default without an error.
    EXPECT_EQ(load({{"mass", "900"}, {"highefficiency", "0,5"}, {"cw", "viel"}}), expected);
    expected.Name = "Kleinwagen";
    EXPECT_EQ(load({{"name", "Kleinwagen"}, {"mass", "900"}, {"highefficiency", "0,5"}}), expected);
    // Stored as it stands, even where the dialog would refuse it.
    expected = DefaultVehicle;
    expected.Mass = -5;
    EXPECT_EQ(load({{"mass", "-5"}}), expected);
    // Unlike unreadable text, a readable number too large for a float is not replaced by the
    // default.
    EXPECT_THROW(load({{"basedraw", "1e39"}}), FloatError);
}
