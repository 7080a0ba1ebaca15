/*
 * Cuts a line at its tabs into views, stopping at the end of the line or when the caller's span is
 * full.
 */
#include "foundation/TabFields.h"

std::size_t SplitTabFields(std::string_view line, TTrailingTab trailingTab,
                           std::span<std::string_view> fields) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < fields.size()) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields[count++] = line.substr(start);
            break;
        }
        fields[count++] = line.substr(start, tab - start);
        start = tab + 1;
        // For "A<TAB>1<TAB>" start is now 4, the line's size, so no empty third field follows.
        if (start == line.size() && trailingTab == TTrailingTab::EndsLastField)
            break;
    }
    return count;
}
