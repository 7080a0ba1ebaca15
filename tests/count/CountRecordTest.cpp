#include "count/CountRecord.h"

#include "foundation/DateTime.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;
using Counts = std::array<int32_t, TCountRecord::EntryCount>;

// The two ends of the range of a counter and of the duration.
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();

// The text of a record with all counters 0: class word, count with the route, count against it, in
// the order of the entries.
const TLineList ZeroText = {"Motorrad\t0\t0", "PKW\t0\t0", "Jeep\t0\t0", "Transporter\t0\t0",
                            "LKW\t0\t0"};

// Builds a stored count with a fixed title and start, the start written with a decimal comma. An
// empty duration leaves the attribute out altogether, which is how the missing attribute is tested
// below.
ElementPtr CountElement(const char* name, const std::string& duration, const TLineList& text) {
    ElementPtr element = XML::TElement::Create();
    element->name = name;
    element->SetAttribute("title", "2015.06.28 14:05");
    element->SetAttribute("start", "42183,5868055556");
    if (!duration.empty())
        element->SetAttribute("duration", duration);
    element->AppendChild(XML::TText::Create(text));
    return element;
}

// Value counts only when Valid is true; otherwise the output has to stay as it was.
struct IntCase {
    const char* Text;
    bool Valid;
    int32_t Value;
};

// Blanks are taken before the number but not after it, and a tab is taken nowhere. The two numbers
// just beyond the 32-bit range are refused, not wrapped or cut to the limit.
TEST(ParseInt32, TakesBlanksSignAndDigitsOnly) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"007", true, 7},
        {"2147483647", true, Max32},
        {"-2147483648", true, Min32},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"- 4", false, 0},
        {"1,5", false, 0},
        {"1e3", false, 0},
        {"x", false, 0},
        {"\t4", false, 0},
        {"--4", false, 0},
    };
    for (const IntCase& c : cases) {
        // A value that none of the cases contains, to show that a failed parse leaves the variable
        // alone.
        int32_t value = 12345;
        EXPECT_EQ(ParseInt32(c.Text, value), c.Valid) << '"' << c.Text << '"';
        EXPECT_EQ(value, c.Valid ? c.Value : 12345) << '"' << c.Text << '"';
    }
}

TEST(TCountRecord, NewRecordTextIsFiveLinesOfZeros) {
    TCountRecord record;
    EXPECT_EQ(record.BuildText(), ZeroText);
    // The nines are read in first, so the zeros checked below must come from reading ZeroText and
    // not from a fresh record.
    record.Counts.fill(9);
    record.ParseText(record.BuildText());
    record.ParseText(ZeroText);
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(record.Total(), 0);
}

// One count text and the counters it should give. Entries left out of Expected are 0.
struct TextCase {
    const char* Label;
    TLineList Lines;
    Counts Expected;
};

// Runs the same test body once for each TextCase given below.
class CountParseText : public testing::TestWithParam<TextCase> {};

// ParseText replaces the whole set: a counter without a valid line ends at 0 and does not keep its
// old 9.
TEST_P(CountParseText, ReplacesEveryCounter) {
    TCountRecord record;
    record.Counts.fill(9);
    record.ParseText(GetParam().Lines);
    EXPECT_EQ(record.Counts, GetParam().Expected);
}

// A missing third field counts as 0, so "LKW\t7" gives 7 and 0, but a field that is present and
// empty spoils the whole line, so "LKW\t7\t" gives nothing. One bad number also discards the good
// one beside it. The class word is matched whatever its case, but with no blanks around it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountParseText,
    testing::Values(TextCase{"Empty", {}, {}},
                    TextCase{"LowerCaseKey", {"pkw\t3\t4"}, {0, 0, 3, 4}},
                    TextCase{"MixedCaseKey", {"tRaNsPoRtEr\t5\t6"}, {0, 0, 0, 0, 0, 0, 5, 6}},
                    TextCase{"NoSecondField", {"LKW\t7"}, {0, 0, 0, 0, 0, 0, 0, 0, 7, 0}},
                    TextCase{"KeyOnly", {"LKW"}, {}},
                    TextCase{"EmptySecondField", {"LKW\t7\t"}, {}},
                    TextCase{"WindowLabelIsNoKey", {"Transporter/Bus\t1\t2"}, {}},
                    TextCase{"LeadingBlankInKey", {" PKW\t1\t2"}, {}},
                    TextCase{"LeadingBlanksInNumbers", {"PKW\t  1\t -2"}, {0, 0, 1, -2}},
                    TextCase{"TrailingBlankInNumber", {"PKW\t1 \t2"}, {}},
                    TextCase{"LaterLineWins", {"Jeep\t1\t2", "Jeep\t3\t4"}, {0, 0, 0, 0, 3, 4}},
                    TextCase{"WordInNumberField", {"PKW\tx\t1"}, {}},
                    TextCase{"FieldsAfterThirdIgnored", {"PKW\t1\t2\t3"}, {0, 0, 1, 2}},
                    TextCase{"BeyondRange", {"PKW\t2147483648\t1"}, {}},
                    TextCase{"Extremes",
                             {"Motorrad\t2147483647\t-2147483648", "", "unknown\t1\t1"},
                             {Max32, Min32}}),
    [](const testing::TestParamInfo<TextCase>& testInfo) {
        // The label becomes part of the test's name, for which gtest allows only letters, digits
        // and underscores, and it has to be unique within the suite.
        return std::string(testInfo.param.Label);
    });

TEST(TCountRecord, TotalIsTheTrueSumBeyondTheCounterRange) {
    TCountRecord record;
    record.Counts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(record.Total(), 55);
    record.Counts.fill(Max32);
    // The factor is widened before multiplying; ten times the largest counter, 21474836470, does
    // not fit into 32 bits.
    EXPECT_EQ(record.Total(), int64_t{Max32} * 10);
}

TEST(TCountRecord, NewRecordSavesEmptyTitleZeroStartAndDuration) {
    TCountRecord record;
    ElementPtr element(record.SaveToXML());
    EXPECT_EQ(element->name.str(), "ZAEHLUNG");
    // The order of the attributes is checked as well, since it is the order in which they are
    // written to the document.
    ASSERT_EQ(element->attributes.size(), 3u);
    EXPECT_EQ(element->attributes[0].name.str(), "title");
    EXPECT_EQ(element->attributes[0].value, "");
    EXPECT_EQ(element->attributes[1].name.str(), "start");
    EXPECT_EQ(element->attributes[1].value, "0");
    EXPECT_EQ(element->attributes[2].name.str(), "duration");
    EXPECT_EQ(element->attributes[2].value, "0");
    // The count text is the only child, because a record without moments gets no element for them.
    ASSERT_EQ(element->children.size(), 1u);
    // Has to hold before the cast below, which does not check the type of the node.
    ASSERT_EQ(element->children[0]->kind, XML::TEXT_NODE);
    EXPECT_EQ(static_cast<XML::TText*>(element->children[0].get())->lines, ZeroText);
}

TEST(TCountRecord, LoadsAStoredCount) {
    // ParseText refuses a blank before the class word, so the blanks around the PKW line must be
    // gone before the counters are read.
    ElementPtr element = CountElement("ZAEHLUNG", "3600", {"  PKW\t3\t4 ", "", "LKW\t-1\t2"});
    TCountRecord record;
    std::string shownTitle;
    // Loading reports the new title through this callback, as the shownTitle check confirms.
    record.OnTitleChanged = [&](const std::string& title) { shownTitle = title; };
    record.LoadFromXML(*element);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(shownTitle, "2015.06.28 14:05");
    EXPECT_EQ(record.StartTime, 42183.5868055556);
    EXPECT_EQ(DateTimeTitle(record.StartTime), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 3600);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4, 0, 0, 0, 0, -1, 2}));

    // Negative counters are kept and written back as they were read.
    ElementPtr saved(record.SaveToXML());
    // Index 4 is the line of the last class, whose counter -1 is written as it was read.
    EXPECT_EQ(static_cast<XML::TText*>(saved->children[0].get())->lines[4], "LKW\t-1\t2");
}

TEST(TCountRecord, AnElementOfAnotherNameOnlyClearsTheCounters) {
    ElementPtr element = CountElement("MESSUNG", "5", {"PKW\t3\t4"});
    TCountRecord record;
    // Values unlike those of the element, to show which fields the load touches: title, start and
    // duration keep them, the counters do not.
    record.SetTitle("before");
    record.StartTime = 3;
    record.Duration = 7;
    record.Counts.fill(9);
    record.LoadFromXML(*element);
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(record.Title(), "before");
    EXPECT_EQ(record.StartTime, 3);
    EXPECT_EQ(record.Duration, 7);
}

TEST(TCountRecord, UnreadableStartGivesZero) {
    ElementPtr element = CountElement("ZAEHLUNG", "5", {});
    // A point is not the decimal separator of the stored form, so this start cannot be read and
    // becomes 0 without an error.
    element->SetAttribute("start", "42183.5");
    TCountRecord record;
    record.StartTime = 3;
    record.LoadFromXML(*element);
    EXPECT_EQ(record.StartTime, 0);

    // This text raises an error instead of giving 0, so a caller of LoadFromXML has to expect
    // ConversionError from the start as well as from the duration.
    element->SetAttribute("start", "1e5,3");
    EXPECT_THROW(record.LoadFromXML(*element), ConversionError);
}

TEST(TCountRecord, DurationThatIsNoWholeNumberRaisesAfterTitleAndStart) {
    // The empty entry stands for an element without a duration; the message then quotes an empty
    // text.
    for (const std::string duration : {"", "1,5", "2147483648", "12 ", "abc"}) {
        ElementPtr element = CountElement("ZAEHLUNG", duration, {"PKW\t3\t4"});
        TCountRecord record;
        record.Counts.fill(9);
        try {
            record.LoadFromXML(*element);
            // Reached only when the load raised nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for \"" << duration << '"';
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), '"' + duration + "\" is an invalid integer");
        }
        // The load is not undone on failure: title and start are already the new ones and the
        // counters are cleared, but the PKW line has not been read.
        EXPECT_EQ(record.Title(), "2015.06.28 14:05");
        EXPECT_EQ(record.StartTime, 42183.5868055556);
        EXPECT_EQ(record.Counts, Counts{});
    }
}

// Every number the record writes reads back to the same value: start times, durations and
// counters, negative ones and the extremes of the 32-bit range included.
TEST(TCountRecord, SavedElementReadsBackToTheSameRecord) {
    // The fixed seed makes every run draw from the same sequence, so a failing round can be
    // repeated.
    std::mt19937_64 random(42183);
    std::uniform_int_distribution<int32_t> int32s(Min32, Max32);
    std::uniform_real_distribution<double> dates(-700000.0, 2958465.0);
    std::uniform_int_distribution<uint64_t> bits;
    for (int round = 0; round < 300; ++round) {
        TCountRecord record;
        for (int32_t& count : record.Counts)
            count = int32s(random);
        // The round walks through all ten entries. Even rounds put the smallest value into even
        // entries, odd rounds the largest into odd ones.
        record.Counts[round % 10] = round % 2 ? Max32 : Min32;
        // Rounds 0 and 1 take the two extremes, which a random draw would hardly ever hit.
        record.Duration = round < 2 ? (round ? Max32 : Min32) : int32s(random);
        double start = dates(random);
        // Every third round takes a double from random bits, which reaches magnitudes far outside
        // any calendar date. Infinities and NaN are drawn again, since NaN would not even compare
        // equal to itself.
        if (round % 3 == 0) {
            do
                start = std::bit_cast<double>(bits(random));
            while (!std::isfinite(start));
        }
        record.StartTime = start;
        record.SetTitle("Zählung " + std::to_string(round));

        ElementPtr element(record.SaveToXML());
        TCountRecord copy;
        copy.LoadFromXML(*element);
        EXPECT_EQ(copy.Title(), record.Title());
        // Compared exactly, so the stored text must carry enough digits to give back the same
        // double.
        EXPECT_EQ(copy.StartTime, record.StartTime) << element->GetAttribute("start");
        EXPECT_EQ(copy.Duration, record.Duration);
        EXPECT_EQ(copy.Counts, record.Counts);
    }
}

TEST(TCountRecord, StartAndStopOfACount) {
    TCountRecord record;
    // Leftovers of an earlier count, which StartCount has to clear.
    record.Counts.fill(5);
    record.Duration = 99;
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
    record.StartCount(start);
    EXPECT_EQ(record.StartTime, start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 0);
    EXPECT_EQ(record.Counts, Counts{});

    // Parts of a second are cut off towards zero: 90.5 gives 90, and further down -10.5 gives -10,
    // not -11.
    record.StopCount(start + 90.5 / SecondsPerDay);
    EXPECT_EQ(record.Duration, 90);
    // A count longer than the 32-bit range of seconds stores the largest duration that reads
    // back; a clock set back gives the (negative) time measured.
    record.StopCount(start + 30000.0);
    EXPECT_EQ(record.Duration, Max32);
    record.StopCount(start - 10.5 / SecondsPerDay);
    EXPECT_EQ(record.Duration, -10);
    // The difference between these two times is beyond the range of a double, and that raises an
    // error instead of being limited like the long count above.
    record.StartTime = -1e308;
    EXPECT_THROW(record.StopCount(1e308), FloatError);
}

TEST(TCountRecord, CountingAVehicleSaturatesAtTheLargestCounter) {
    TCountRecord record;
    // Class 1 with the route raises entry 2, and the two calls against it raise entry 3.
    record.CountVehicle(1, true);
    record.CountVehicle(1, false);
    record.CountVehicle(1, false);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 2}));
    // One below the limit: the first vehicle reaches it, the second changes nothing.
    record.Counts[9] = Max32 - 1;
    record.CountVehicle(4, false);
    record.CountVehicle(4, false);
    EXPECT_EQ(record.Counts[9], Max32);
    // The classes run from 0 to 4, so 5 is refused with an exception.
    EXPECT_THROW(record.CountVehicle(5, true), std::out_of_range);
}

// The time fields as the counting window applies them: the start (and the title from it), then
// the duration, whose text must be a signed 32-bit whole number.
TEST(TCountRecord, ApplyingTimeFieldsSetsStartAndTitleAndRefusesABadDuration) {
    TCountRecord record;
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 0, 0);
    record.ApplyStart(start);
    record.ApplyDuration(" 120");
    EXPECT_EQ(record.Duration, 120);
    try {
        record.ApplyStart(start + 1);
        record.ApplyDuration("2 min");
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "\"2 min\" is an invalid integer");
    }
    EXPECT_EQ(record.StartTime, start + 1);
    EXPECT_EQ(record.Title(), "2015.06.29 14:05");
    EXPECT_EQ(record.Duration, 120);
}

// The lines of a count text that ParseText passes over, which the counting window asks about:
// a non-empty line whose class word names no class or whose counter field is present but no
// signed 32-bit whole number. Each is checked against what ParseText makes of it alone.
TEST(TCountRecord, InvalidCountLinesAreTheLinesParseTextPassesOver) {
    // PassedOver is true for a line that gives no counters and has to be reported.
    struct Case {
        const char* Line;
        bool PassedOver;
    };
    // Some pairs differ by very little: "LKW\t7" is valid with its missing field, "LKW\t7\t" with
    // an empty one is not. A fourth field is ignored even if it is no number. A single blank makes
    // a line non-empty and so is reported, while the empty line is not. The no-break space after
    // Pkw is part of the word and matches no class.
    const Case cases[] = {
        {"", false},
        {"PKW\t3\t4", false},
        {"pkw\t3\t4", false},
        {"LKW\t7", false},
        {"LKW", false},
        {"PKW\t  1\t -2", false},
        {"PKW\t1\t2\t3", false},
        {"PKW\t1\t2\tabc", false},
        {"Motorrad\t2147483647\t-2147483648", false},
        {"Motorrad\tabc\t1", true},
        {"Motorrad\t1\tabc", true},
        {"LKW\t7\t", true},
        {"LKW\t\t7", true},
        {"PKW\t1 \t2", true},
        {"PKW\t2147483648\t1", true},
        {"PKW\t1,5\t1", true},
        {"Transporter/Bus\t1\t2", true},
        {" PKW\t1\t2", true},
        {"PKW \t1\t2", true},
        {"Fahrrad\t1\t2", true},
        {"Fahrrad", true},
        {" ", true},
        {"\t1\t2", true},
        {"Pkw\u00a0\t1\t2", true},
    };
    for (const Case& c : cases) {
        const std::vector<TInvalidCountLine> invalid = InvalidCountLines({c.Line});
        EXPECT_EQ(invalid.size(), c.PassedOver ? 1u : 0u) << c.Line;
        TCountRecord record;
        // With every counter at 9, a line passed over must leave all zeros, because ParseText
        // clears the counters first.
        record.Counts.fill(9);
        record.ParseText({c.Line});
        if (c.PassedOver) {
            EXPECT_EQ(record.Counts, Counts{}) << c.Line;
        } else {
            EXPECT_NE(record.Counts, (Counts{9, 9, 9, 9, 9, 9, 9, 9, 9, 9})) << c.Line;
        }
    }

    // Numbered from 1 over every line, the empty ones included, with the line as it is.
    const std::vector<TInvalidCountLine> invalid =
        InvalidCountLines({"PKW\t1\t2", "Motorrad\tabc\t1", "", "LKW\tx"});
    ASSERT_EQ(invalid.size(), 2u);
    // Index counts from 0, while the question shown to the user counts from 1: index 1 is "Zeile
    // 2".
    EXPECT_EQ(invalid[0].Index, 1u);
    EXPECT_EQ(invalid[0].Line, "Motorrad\tabc\t1");
    EXPECT_EQ(invalid[0].Question, "Die Zeile 2(\"Motorrad\tabc\t1\") ist keine gültige "
                                   "Zählzeile. Soll diese Zeile übergangen werden?");
    EXPECT_EQ(invalid[1].Index, 3u);
    EXPECT_EQ(invalid[1].Question, "Die Zeile 4(\"LKW\tx\") ist keine gültige Zählzeile. Soll "
                                   "diese Zeile übergangen werden?");
}

// What a new start would discard: any counter or duration other than 0.
TEST(TCountRecord, HoldsDataWhenACounterOrTheDurationIsNotZero) {
    TCountRecord record;
    EXPECT_FALSE(record.HoldsData());
    // A start time and a title alone are not counted as data.
    record.StartTime = 45000;
    record.SetTitle("2023.03.15 00:00");
    EXPECT_FALSE(record.HoldsData());
    for (std::size_t entry = 0; entry < TCountRecord::EntryCount; ++entry) {
        // A negative counter, as a stored count may contain, is data too.
        for (const int32_t value : {1, -1}) {
            TCountRecord counted;
            counted.Counts[entry] = value;
            EXPECT_TRUE(counted.HoldsData()) << entry << " " << value;
        }
    }
    for (const int32_t duration : {1, -5}) {
        record.Duration = duration;
        EXPECT_TRUE(record.HoldsData()) << duration;
    }
}

// The time counted so far changes nothing but the duration, so the count may go on.
TEST(TCountRecord, CountUntilSetsOnlyTheDuration) {
    TCountRecord record;
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
    record.StartCount(start);
    // Class 2 against the route is entry 2 * 2 + 1 = 5, the one expected below.
    record.CountVehicle(2, false);
    // The time is cut to whole seconds, so 42.7 gives 42.
    record.CountUntil(start + 42.7 / SecondsPerDay);
    EXPECT_EQ(record.Duration, 42);
    EXPECT_EQ(record.StartTime, start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 0, 1}));
}

} // namespace

namespace {

// A count counted in the window: moments in the order counted, the counters they raised.
std::unique_ptr<TCountRecord> TimedCount() {
    auto timed = std::make_unique<TCountRecord>();
    TCountRecord& record = *timed;
    // Comes first, because starting a count clears the counters and the duration set below.
    record.StartCount(EncodeDateTime(2024, 5, 17, 6, 30, 0, 0));
    // Each pair is the second and the entry, so {1, 3} is a car against the route after one
    // second. The last vehicle lies on the final second of the count.
    record.Moments = {{1, 3}, {25, 2}, {900, 8}, {901, 9}, {3599, 6}, {3600, 0}};
    // One vehicle for each entry named in the moments; MomentsMatchCounts depends on the two
    // agreeing.
    record.Counts = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
    record.Duration = 3600;
    return timed;
}

// The record as the lines of a document, as they would be saved.
TLineList SavedLines(const TCountRecord& record) {
    return XML::Serialize(*record.SaveToXML());
}

// Parses lines and loads the first node into a new record. Any message of the parser fails the
// test, so the lines have to be well-formed as well as readable.
std::unique_ptr<TCountRecord> Reread(const TLineList& lines) {
    const XML::TNodes nodes =
        XML::Parse(lines, [](const std::string& message) { ADD_FAILURE() << message; });
    auto record = std::make_unique<TCountRecord>();
    record->LoadFromXML(*static_cast<const XML::TElement*>(nodes.at(0).get()));
    return record;
}

} // namespace

// The moments follow the count text in an element of their own, one line each; saved, read and
// saved again, the lines are the same.
TEST(TCountRecord, MomentsAreStoredAfterTheCountText) {
    const std::unique_ptr<TCountRecord> timed = TimedCount();
    const TCountRecord& record = *timed;
    EXPECT_TRUE(record.MomentsMatchCounts());
    const TLineList lines = SavedLines(record);
    // Each level of nesting adds one blank, so count lines have one and moment lines two. Entries
    // are written as words: 3 becomes PKW and gegen, 8 becomes LKW and mit.
    EXPECT_EQ(lines,
              (TLineList{"<ZAEHLUNG title=\"2024.05.17 06:30\" start=\"45429,270833333336\" "
                         "duration=\"3600\">",
                         " Motorrad\t1\t0", " PKW\t1\t1", " Jeep\t0\t0", " Transporter\t1\t0",
                         " LKW\t1\t1", " <ZEITPUNKTE>", "  1\tPKW\tgegen", "  25\tPKW\tmit",
                         "  900\tLKW\tmit", "  901\tLKW\tgegen", "  3599\tTransporter\tmit",
                         "  3600\tMotorrad\tmit", " </ZEITPUNKTE>", "</ZAEHLUNG>"}));
}

// Saved and read again, a count keeps its moments and saves the same lines; a count started
// and stopped before a vehicle passed keeps its (empty) moments.
TEST(TCountRecord, MomentsReadBackAndSaveTheSameLines) {
    const std::unique_ptr<TCountRecord> timed = TimedCount();
    TCountRecord started;
    started.StartCount(EncodeDateTime(2024, 5, 17, 6, 30, 0, 0));
    // One count with vehicles and one just started, whose list of moments is present but empty.
    for (const TCountRecord* each : {timed.get(), &started}) {
        const TCountRecord& record = *each;
        const TLineList lines = SavedLines(record);
        const std::unique_ptr<TCountRecord> reread = Reread(lines);
        const TCountRecord& copy = *reread;
        EXPECT_EQ(copy.Moments, record.Moments);
        EXPECT_EQ(copy.Counts, record.Counts);
        EXPECT_EQ(copy.Duration, record.Duration);
        EXPECT_EQ(SavedLines(copy), lines);
    }
    // Index 0 is the opening tag and 1 to 5 are the count lines, so the empty element for the
    // moments follows at 6 and 7. Without it the count would read back as one that has no moments.
    EXPECT_EQ(SavedLines(started).at(6), " <ZEITPUNKTE>");
    EXPECT_EQ(SavedLines(started).at(7), " </ZEITPUNKTE>");
}

// A program that does not know the moments reads the same totals: it takes the moment lines for
// count lines that name no class, and a document whose moments are cut out reads the same
// totals, as a count without moments, saved as before.
TEST(TCountRecord, ADocumentReadWithoutItsMomentsHasTheSameTotals) {
    const std::unique_ptr<TCountRecord> timed = TimedCount();
    const TCountRecord& record = *timed;
    const TLineList lines = SavedLines(record);

    // The older reader: the counters from the text of the whole element.
    const XML::TNodes nodes = XML::Parse(lines, [](const std::string&) {});
    TCountRecord older;
    // TextContent(true) also returns the text of the child element. A line such as "1\tPKW\tgegen"
    // begins with a number instead of a class word, so ParseText passes over it and the totals
    // stay right.
    older.ParseText(static_cast<const XML::TElement*>(nodes.at(0).get())->TextContent(true));
    EXPECT_EQ(older.Counts, record.Counts);

    TLineList stripped;
    // The flag is raised before a line is copied and lowered after, so both tags of the element
    // are left out together with the lines between them.
    bool inMoments = false;
    for (const std::string& line : lines) {
        if (line == " <ZEITPUNKTE>")
            inMoments = true;
        if (!inMoments)
            stripped.push_back(line);
        if (line == " </ZEITPUNKTE>")
            inMoments = false;
    }
    // Opening tag, five count lines and closing tag.
    ASSERT_EQ(stripped.size(), 7u);
    const std::unique_ptr<TCountRecord> reread = Reread(stripped);
    const TCountRecord& copy = *reread;
    EXPECT_EQ(copy.Counts, record.Counts);
    EXPECT_EQ(copy.Total(), record.Total());
    EXPECT_EQ(copy.Duration, record.Duration);
    EXPECT_EQ(copy.Title(), record.Title());
    EXPECT_EQ(copy.StartTime, record.StartTime);
    // Unset, not empty, so saving again writes no element for the moments.
    EXPECT_FALSE(copy.Moments.has_value());
    EXPECT_EQ(SavedLines(copy), stripped);
}

// Lines of the moment text that are passed over; the others give their moment.
TEST(TCountRecord, MomentLinesThatArePassedOver) {
    const struct {
        const char* Line;
        std::optional<TCountMoment> Moment;
    } cases[] = {
        {"754\tPKW\tgegen", TCountMoment{754, 3}},
        {"0\tMotorrad\tmit", TCountMoment{0, 0}},
        {"-5\tlkw\tMIT", TCountMoment{-5, 8}},
        {"2147483647\tTransporter\tgegen\tmehr", TCountMoment{2147483647, 7}},
        {"", std::nullopt},
        {"754", std::nullopt},
        {"754\tPKW", std::nullopt},
        {"754\tPKW\t", std::nullopt},
        {"754\tBus\tmit", std::nullopt},
        {"754\tPKW\tlinks", std::nullopt},
        {"7,5\tPKW\tmit", std::nullopt},
        {"2147483648\tPKW\tmit", std::nullopt},
        {"PKW\t3\t4", std::nullopt},
        {"+5\tpKw\tGeGeN", TCountMoment{5, 3}},
        {"  -2147483648\tJEEP\tmit", TCountMoment{Min32, 4}},
        {"5\tPKW\tmit\t", TCountMoment{5, 2}},
        {"5\tPKW\tmit\t\t\tx", TCountMoment{5, 2}},
        {"-2147483649\tPKW\tmit", std::nullopt},
        {"99999999999999999999\tPKW\tmit", std::nullopt},
        {"-\tPKW\tmit", std::nullopt},
        {"+\tPKW\tmit", std::nullopt},
        {"\tPKW\tmit", std::nullopt},
        {"5 \tPKW\tmit", std::nullopt},
        {"- 5\tPKW\tmit", std::nullopt},
        {"5\t PKW\tmit", std::nullopt},
        {"5\tPKW \tmit", std::nullopt},
        {"5\tPKW\tmit ", std::nullopt},
        {"5\t\tmit", std::nullopt},
        {"5\tPK\tmit", std::nullopt},
        {"5\tPKWX\tmit", std::nullopt},
        {"5\tTransporte\tmit", std::nullopt},
        {"5\tTransporterTransporter\tmit", std::nullopt},
        {"5\tPKW\tmi", std::nullopt},
        {"5\tPKW\tgegenmit", std::nullopt},
        {"5\tP\xc3\x84W\tmit", std::nullopt},
        {"5\tpkw\t\xc3\x9c"
         "ber",
         std::nullopt},
        {"5\tPKW\tmit\r", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InvalidMomentLines({c.Line}).size(), c.Moment ? 0u : 1u) << c.Line;
        const std::vector<TCountMoment> read = TCountRecord::ParseMomentText({c.Line});
        EXPECT_EQ(read,
                  c.Moment ? std::vector<TCountMoment>{*c.Moment} : std::vector<TCountMoment>{})
            << c.Line;
    }
    // A byte zero inside a word is a byte of the word like any other.
    for (const std::string& line :
         {std::string("5\tPKW\0\tmit", 10), std::string("5\tPKW\tmit\0", 10),
          std::string("5\0\tPKW\tmit", 10)})
        EXPECT_TRUE(TCountRecord::ParseMomentText({line}).empty()) << line;
    const std::vector<TInvalidMomentLine> invalid =
        InvalidMomentLines({"1\tPKW\tmit", "x\tPKW\tmit", "2\tPKW\tmit", "3\tPKW"});
    ASSERT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid[0].Index, 1u);
    EXPECT_EQ(invalid[1].Line, "3\tPKW");
}

// A vehicle counted at a moment: its moment, the seconds since the start, joins the moments of
// a count that has them; a counter at its limit takes no vehicle and so no moment. Taking back
// removes the last moment only when it is of the entry taken back.
TEST(TCountRecord, CountingAndTakingBackAVehicleWithItsMoment) {
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
    TCountRecord record;
    // The counter is raised although no count was started; only the moment is left out.
    EXPECT_TRUE(record.CountVehicleAt(1, true, start));
    EXPECT_FALSE(record.Moments.has_value()) << "a count without moments gains none";

    record.StartCount(start);
    // Starting a count creates the empty list that later vehicles join. An empty list alone is not
    // yet data, as the next check shows.
    EXPECT_TRUE(record.Moments.has_value());
    EXPECT_FALSE(record.HoldsData());
    // 61.9 s is cut to 61, while the full 62 s below must come out as 62 although the fraction of
    // a day is not exact.
    EXPECT_TRUE(record.CountVehicleAt(1, true, start + 61.9 / SecondsPerDay));
    EXPECT_TRUE(record.CountVehicleAt(4, false, start + 62.0 / SecondsPerDay));
    // At its limit the counter refuses the vehicle. The false result tells the caller so, and the
    // list stays at two moments.
    record.Counts[0] = Max32;
    EXPECT_FALSE(record.CountVehicleAt(0, true, start + 70.0 / SecondsPerDay));
    EXPECT_EQ(record.Moments, (std::vector<TCountMoment>{{61, 2}, {62, 9}}));
    EXPECT_THROW(record.CountVehicleAt(5, true, start), std::out_of_range);

    // The last moment belongs to entry 9, so the moment {61, 2} stays and the list and the
    // counters no longer agree.
    record.TakeBackVehicle(2); // not the last one counted: its counter only
    EXPECT_EQ(record.Counts[2], 0);
    EXPECT_EQ(record.Moments->size(), 2u);
    record.TakeBackVehicle(9);
    EXPECT_EQ(record.Counts[9], 0);
    EXPECT_EQ(record.Moments, (std::vector<TCountMoment>{{61, 2}}));
    // The counter is already 0 and stays there, but the last moment is now of entry 2 and is
    // removed all the same.
    record.TakeBackVehicle(2);
    EXPECT_EQ(record.Counts[2], 0) << "never below 0";
    EXPECT_TRUE(record.Moments->empty());

    // Moments alone are data a new start would discard.
    TCountRecord timed;
    timed.Moments = std::vector<TCountMoment>{{3, 0}};
    EXPECT_TRUE(timed.HoldsData());
}

// Loading reads the count text and the moments from the element's text lines as they stand, as
// the texts' line lists would be read: moments in several text nodes and nested elements, lines
// to trim, empty lines, lines that are passed over, and a count line among the moments, which
// counts as a count line of the element's text does.
TEST(TCountRecord, LoadingReadsTheTextsAsTheirLineListsRead) {
    ElementPtr element = CountElement("ZAEHLUNG", "3600", {" PKW\t3\t4\r", "", "LKW\t1\t2"});
    XML::TElement* moments = element->AppendChild(XML::TElement::Create());
    moments->name = "ZEITPUNKTE";
    moments->AppendChild(XML::TText::Create({"1\tPKW\tmit", "  2\tlkw\tgegen \r\n", "", "x"}));
    XML::TElement* nested = moments->AppendChild(XML::TElement::Create());
    nested->name = "INNEN";
    nested->AppendChild(XML::TText::Create({"3\tJeep\tmit", "Jeep\t5\t6"}));
    moments->AppendChild(XML::TText::Create({"\r4\tMotorrad\tgegen", "   "}));
    TCountRecord record;
    record.LoadFromXML(*element);
    TCountRecord expected;
    expected.ParseText(element->TextContent(true));
    EXPECT_EQ(record.Counts, expected.Counts);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 3, 4, 5, 6, 0, 0, 1, 2}));
    ASSERT_TRUE(record.Moments.has_value());
    EXPECT_EQ(*record.Moments, TCountRecord::ParseMomentText(moments->TextContent(true)));
    EXPECT_EQ(*record.Moments, (std::vector<TCountMoment>{{1, 2}, {2, 9}, {3, 4}, {4, 1}}));
}
