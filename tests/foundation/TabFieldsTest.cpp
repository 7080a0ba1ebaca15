// The one tab splitter of the route text, the measurement log and the count text: the two
// policies side by side, and the field limit.
#include "foundation/TabFields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> Split(std::string_view line, TTrailingTab trailingTab,
                               std::size_t maxFields) {
    std::array<std::string_view, 8> store;
    const std::size_t count = SplitTabFields(line, trailingTab, std::span(store.data(), maxFields));
    return std::vector<std::string>(store.begin(),
                                    store.begin() + static_cast<std::ptrdiff_t>(count));
}

using Fields = std::vector<std::string>;

struct SplitCase {
    const char* Label;
    std::string Line;
    std::size_t MaxFields;
    Fields EndsLastField;    // route and log lines
    Fields StartsEmptyField; // count lines
};

class TabFieldsCases : public testing::TestWithParam<SplitCase> {};

TEST_P(TabFieldsCases, SplitByPolicy) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(Split(c.Line, TTrailingTab::EndsLastField, c.MaxFields), c.EndsLastField);
    EXPECT_EQ(Split(c.Line, TTrailingTab::StartsEmptyField, c.MaxFields), c.StartsEmptyField);
}

// Only a tab at the very end of the line tells the policies apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabFieldsCases,
    testing::Values(
        SplitCase{"EmptyLine", "", 8, {""}, {""}}, SplitCase{"NoTab", "abc", 8, {"abc"}, {"abc"}},
        SplitCase{"ThreeFields", "A\t0\t100", 8, {"A", "0", "100"}, {"A", "0", "100"}},
        SplitCase{"EmptyFieldsInside", "a\t\tb", 8, {"a", "", "b"}, {"a", "", "b"}},
        SplitCase{"LeadingTab", "\t500\t120", 8, {"", "500", "120"}, {"", "500", "120"}},
        // "LKW<TAB>7<TAB>": no empty field on a route or log line, an empty second count on a
        // count line, which makes that line invalid.
        SplitCase{"TrailingTab", "LKW\t7\t", 8, {"LKW", "7"}, {"LKW", "7", ""}},
        SplitCase{"TwoTrailingTabs", "x\t\t", 8, {"x", ""}, {"x", "", ""}},
        SplitCase{"OnlyATab", "\t", 8, {""}, {"", ""}},
        SplitCase{"LogLineWithEmptyFields",
                  "7,25\t12,5\t\t\t\t",
                  6,
                  {"7,25", "12,5", "", "", ""},
                  {"7,25", "12,5", "", "", "", ""}},
        // Beyond the limit fields are ignored; the last one kept still ends at its tab.
        SplitCase{
            "LimitEndsTheLastFieldAtItsTab", "1\t2\t3\t4", 3, {"1", "2", "3"}, {"1", "2", "3"}},
        SplitCase{
            "TrailingTabBeyondTheLimit", "PKW\t1\t2\t", 3, {"PKW", "1", "2"}, {"PKW", "1", "2"}},
        SplitCase{"TrailingTabAtTheLimit", "PKW\t1\t", 3, {"PKW", "1"}, {"PKW", "1", ""}},
        SplitCase{"NoRoom", "a\tb", 0, {}, {}}),
    [](const testing::TestParamInfo<SplitCase>& caseInfo) {
        return std::string(caseInfo.param.Label);
    });

TEST(TabFields, FieldsAreViewsIntoTheLine) {
    const std::string line = "Start\t0\t250";
    std::array<std::string_view, 3> fields;
    ASSERT_EQ(SplitTabFields(line, TTrailingTab::EndsLastField, fields), 3u);
    EXPECT_EQ(fields[0].data(), line.data());
    EXPECT_EQ(fields[2].data(), line.data() + 8);
}

} // namespace
