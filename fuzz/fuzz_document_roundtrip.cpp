// The whole document through a save and a reopen, without a window: read any document, choose
// every route in turn (with a user's edit: the first waypoint loses its name), save, read the
// saved lines, choose every route again, save again. What the records read must be the same
// both times, and where the document's text all lies in the records' own elements the two
// saved documents must be the same byte for byte (see tests/support/DocumentRoundTrip.h).

#include "DocumentRoundTrip.h"

#include "../tests/support/SilentDialogs.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_document_roundtrip: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static SilentDialogs dialogs;
    SetDialogs(&dialogs);
    const TLineList lines = SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto edit = [](TDocument& document, std::size_t) {
        TLineList text = document.Route.TextToStore();
        if (text.empty() || document.Route.HoldsUnreadText())
            return;
        const std::size_t tab = text.front().find('\t');
        text.front().erase(0, tab == std::string::npos ? text.front().size() : tab);
        document.Route.ParseText(text);
    };
    const auto result = document_round_trip::RoundTrip(lines, edit);
    Check(result.First == result.Second, "the records read differently from the saved document");
    if (result.CompareSaved)
        Check(result.FirstSaved == result.SecondSaved, "the saved documents differ");
    return 0;
}
