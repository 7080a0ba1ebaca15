#pragma once

// The fields of a tab-separated line, as the route text, the measurement log and the count text
// read them. The three differ only in what a tab at the very end of a line means, so that is a
// named policy of the one splitter.

#include <cstddef>
#include <span>
#include <string_view>

enum class TTrailingTab {
    // A tab at the end of the line only ends the last field: "A<TAB>1<TAB>" has the two fields
    // "A" and "1". The route text and the measurement log read their lines this way.
    EndsLastField,
    // Every tab ends a field and starts the next, so a tab at the end gives an empty last field:
    // "LKW<TAB>7<TAB>" has the three fields "LKW", "7" and "" (and so an empty second count,
    // which makes the line invalid). The count text reads its lines this way.
    StartsEmptyField,
};

// Splits `line` at its tabs into at most `fields.size()` fields, which are views into `line`,
// and returns how many it found. Fields beyond that number are ignored; the last one kept still
// ends at its tab. A line without a tab, the empty line included, is one field.
std::size_t SplitTabFields(std::string_view line, TTrailingTab trailingTab,
                           std::span<std::string_view> fields);
