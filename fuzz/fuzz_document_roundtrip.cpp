// The whole document through a save and a reopen, without a window: read any document, choose
// some of its routes (taken from the input's first byte; with a user's edit: the first waypoint
// loses its name), save, read the saved lines, choose the same routes again, save again. What
// the records read must be the same both times, and the saved documents must be the same byte for
// byte, also when the saved one is opened and saved without a choice (see
// tests/support/DocumentRoundTrip.h).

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
        TLineList text = document.Route().TextToStore();
        if (text.empty() || document.Route().HoldsUnreadText())
            return;
        const std::size_t tab = text.front().find('\t');
        text.front().erase(0, tab == std::string::npos ? text.front().size() : tab);
        document.ApplyRouteText(text);
    };
    // The routes to choose: a bit each for the first eight, from the first byte.
    const unsigned mask = size > 0 ? data[0] : 0u;
    const auto choice = [mask](std::size_t route) { return route < 8 && ((mask >> route) & 1u); };
    const auto result = document_round_trip::RoundTrip(lines, choice, edit);
    Check(result.First == result.Second, "the records read differently from the saved document");
    Check(result.FirstSaved == result.SecondSaved, "the saved documents differ");
    Check(result.FirstSaved == result.ThirdSaved, "saving again without a choice changes it");
    return 0;
}
