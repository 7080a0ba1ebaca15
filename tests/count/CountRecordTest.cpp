#include "count/CountRecord.h"

#include "foundation/DateTime.h"
#include "numerics/FloatError.h"
#include "numerics/ParseNumber.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

using ElementPtr = std::unique_ptr<XML::TElement>;
using Counts = std::array<int32_t, TCountRecord::EntryCount>;

constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();

const TLineList ZeroText = {"Motorrad\t0\t0", "PKW\t0\t0", "Jeep\t0\t0", "Transporter\t0\t0",
                            "LKW\t0\t0"};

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

struct IntCase {
    const char* Text;
    bool Valid;
    int32_t Value;
};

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
        int32_t value = 12345;
        EXPECT_EQ(ParseInt32(c.Text, value), c.Valid) << '"' << c.Text << '"';
        EXPECT_EQ(value, c.Valid ? c.Value : 12345) << '"' << c.Text << '"';
    }
}

TEST(TCountRecord, NewRecordTextIsFiveLinesOfZeros) {
    TCountRecord record;
    EXPECT_EQ(record.BuildText(), ZeroText);
    record.Counts.fill(9);
    record.ParseText(record.BuildText());
    record.ParseText(ZeroText);
    EXPECT_EQ(record.Counts, Counts{});
    EXPECT_EQ(record.Total(), 0);
}

struct TextCase {
    const char* Label;
    TLineList Lines;
    Counts Expected;
};

class CountParseText : public testing::TestWithParam<TextCase> {};

TEST_P(CountParseText, ReplacesEveryCounter) {
    TCountRecord record;
    record.Counts.fill(9);
    record.ParseText(GetParam().Lines);
    EXPECT_EQ(record.Counts, GetParam().Expected);
}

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
        return std::string(testInfo.param.Label);
    });

TEST(TCountRecord, TotalIsTheTrueSumBeyondTheCounterRange) {
    TCountRecord record;
    record.Counts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(record.Total(), 55);
    record.Counts.fill(Max32);
    EXPECT_EQ(record.Total(), int64_t{Max32} * 10);
}

TEST(TCountRecord, NewRecordSavesEmptyTitleZeroStartAndDuration) {
    TCountRecord record;
    ElementPtr element(record.SaveToXML());
    EXPECT_EQ(element->name.str(), "ZAEHLUNG");
    ASSERT_EQ(element->attributes.size(), 3u);
    EXPECT_EQ(element->attributes[0].name.str(), "title");
    EXPECT_EQ(element->attributes[0].value, "");
    EXPECT_EQ(element->attributes[1].name.str(), "start");
    EXPECT_EQ(element->attributes[1].value, "0");
    EXPECT_EQ(element->attributes[2].name.str(), "duration");
    EXPECT_EQ(element->attributes[2].value, "0");
    ASSERT_EQ(element->children.size(), 1u);
    ASSERT_EQ(element->children[0]->kind, XML::TEXT_NODE);
    EXPECT_EQ(static_cast<XML::TText*>(element->children[0].get())->lines, ZeroText);
}

TEST(TCountRecord, LoadsAStoredCount) {
    ElementPtr element = CountElement("ZAEHLUNG", "3600", {"  PKW\t3\t4 ", "", "LKW\t-1\t2"});
    TCountRecord record;
    std::string shownTitle;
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
    EXPECT_EQ(static_cast<XML::TText*>(saved->children[0].get())->lines[4], "LKW\t-1\t2");
}

TEST(TCountRecord, AnElementOfAnotherNameOnlyClearsTheCounters) {
    ElementPtr element = CountElement("MESSUNG", "5", {"PKW\t3\t4"});
    TCountRecord record;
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
    element->SetAttribute("start", "42183.5");
    TCountRecord record;
    record.StartTime = 3;
    record.LoadFromXML(*element);
    EXPECT_EQ(record.StartTime, 0);

    element->SetAttribute("start", "1e5,3");
    EXPECT_THROW(record.LoadFromXML(*element), ConversionError);
}

TEST(TCountRecord, DurationThatIsNoWholeNumberRaisesAfterTitleAndStart) {
    for (const std::string duration : {"", "1,5", "2147483648", "12 ", "abc"}) {
        ElementPtr element = CountElement("ZAEHLUNG", duration, {"PKW\t3\t4"});
        TCountRecord record;
        record.Counts.fill(9);
        try {
            record.LoadFromXML(*element);
            ADD_FAILURE() << "no error for \"" << duration << '"';
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), '"' + duration + "\" is an invalid integer");
        }
        EXPECT_EQ(record.Title(), "2015.06.28 14:05");
        EXPECT_EQ(record.StartTime, 42183.5868055556);
        EXPECT_EQ(record.Counts, Counts{});
    }
}

// Every number the record writes reads back to the same value: start times, durations and
// counters, negative ones and the extremes of the 32-bit range included.
TEST(TCountRecord, SavedElementReadsBackToTheSameRecord) {
    std::mt19937_64 random(42183);
    std::uniform_int_distribution<int32_t> int32s(Min32, Max32);
    std::uniform_real_distribution<double> dates(-700000.0, 2958465.0);
    std::uniform_int_distribution<uint64_t> bits;
    for (int round = 0; round < 300; ++round) {
        TCountRecord record;
        for (int32_t& count : record.Counts)
            count = int32s(random);
        record.Counts[round % 10] = round % 2 ? Max32 : Min32;
        record.Duration = round < 2 ? (round ? Max32 : Min32) : int32s(random);
        double start = dates(random);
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
        EXPECT_EQ(copy.StartTime, record.StartTime) << element->GetAttribute("start");
        EXPECT_EQ(copy.Duration, record.Duration);
        EXPECT_EQ(copy.Counts, record.Counts);
    }
}

TEST(TCountRecord, StartAndStopOfACount) {
    TCountRecord record;
    record.Counts.fill(5);
    record.Duration = 99;
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 30, 0);
    record.StartCount(start);
    EXPECT_EQ(record.StartTime, start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Duration, 0);
    EXPECT_EQ(record.Counts, Counts{});

    record.StopCount(start + 90.5 / SecondsPerDay);
    EXPECT_EQ(record.Duration, 90);
    // A count longer than the 32-bit range of seconds stores the largest duration that reads
    // back; a clock set back gives the (negative) time measured.
    record.StopCount(start + 30000.0);
    EXPECT_EQ(record.Duration, Max32);
    record.StopCount(start - 10.5 / SecondsPerDay);
    EXPECT_EQ(record.Duration, -10);
    record.StartTime = -1e308;
    EXPECT_THROW(record.StopCount(1e308), FloatError);
}

TEST(TCountRecord, CountingAVehicleSaturatesAtTheLargestCounter) {
    TCountRecord record;
    record.CountVehicle(1, true);
    record.CountVehicle(1, false);
    record.CountVehicle(1, false);
    EXPECT_EQ(record.Counts, (Counts{0, 0, 1, 2}));
    record.Counts[9] = Max32 - 1;
    record.CountVehicle(4, false);
    record.CountVehicle(4, false);
    EXPECT_EQ(record.Counts[9], Max32);
    EXPECT_THROW(record.CountVehicle(5, true), std::out_of_range);
}

TEST(TCountRecord, ApplyingTimeFieldsSetsStartAndTitleBeforeTheDuration) {
    TCountRecord record;
    const double start = EncodeDateTime(2015, 6, 28, 14, 5, 0, 0);
    record.ApplyTimeFields(start, " 120");
    EXPECT_EQ(record.Duration, 120);
    try {
        record.ApplyTimeFields(start + 1, "2 min");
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
    struct Case {
        const char* Line;
        bool PassedOver;
    };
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
    record.StartTime = 45000;
    record.SetTitle("2023.03.15 00:00");
    EXPECT_FALSE(record.HoldsData());
    for (std::size_t entry = 0; entry < TCountRecord::EntryCount; ++entry) {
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
    record.CountVehicle(2, false);
    record.CountUntil(start + 42.7 / SecondsPerDay);
    EXPECT_EQ(record.Duration, 42);
    EXPECT_EQ(record.StartTime, start);
    EXPECT_EQ(record.Title(), "2015.06.28 14:05");
    EXPECT_EQ(record.Counts, (Counts{0, 0, 0, 0, 0, 1}));
}

} // namespace
