// Throughput and memory of the XML reader, the writer and the line splitting on a realistic
// document of about 40 MB: 200 routes, each with 20 measurements of 400 log lines and a few
// counts. Argument 1 is that document, 4 one with four times the routes, to show linear growth.
// BM_OpenDocument and BM_SaveDocument are the operations a user waits for: opening (the file's
// bytes read, the bytes parsed) and saving (the file bytes of every route made in one buffer,
// written to the file through its temporary file, flushed to the disk and renamed).
//
// BM_ParseBytes reads the file's bytes as a document is opened, BM_Parse the same document's
// lines; BM_ReaderBesidePugixml_2MB runs the reader and pugixml in turn on a document of 10 routes
// (2 MB). BM_SerializeBytes makes the file bytes as a save does, BM_SerializeAndJoin the lines and
// their bytes; BM_WriterBesidePugixml runs the writer and pugixml's save_file in turn on trees of
// the same shape, of 10 and of 200 routes.
//
// Targets: Parse >= 300 MB/s, Serialize + JoinLines >= 500 MB/s, the reader at least half as fast
// as pugixml on the 2 MB document, the writer at least as fast as pugixml's save_file, and the
// tree read from the bytes at most twice the file size, the bytes it keeps included (counted by
// the replaced operator new below). Figures, and the block scanning they kept or removed, in
// docs/benchmarks.md.

#include "files/SafeFile.h"
#include "xml/XmlTree.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

// Counts the bytes that live heap blocks take (their usable size) and the peak of that sum,
// while `counting` is set; otherwise the heap is used as it is.
namespace {
bool counting = false;
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

// Not inlined: GCC would otherwise see free() meet a pointer from operator new and warn.
[[gnu::noinline]] void* CountedAllocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr || !counting)
        return block;
    liveBytes += malloc_usable_size(block);
    if (liveBytes > peakBytes)
        peakBytes = liveBytes;
    return block;
}

[[gnu::noinline]] void CountedFree(void* block) {
    if (block != nullptr && counting)
        liveBytes -= malloc_usable_size(block);
    std::free(block);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* block = CountedAllocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void operator delete(void* block) noexcept {
    CountedFree(block);
}
void operator delete[](void* block) noexcept {
    CountedFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    CountedFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    CountedFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    CountedFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    CountedFree(block);
}

namespace {

// Freed heap stays with the process, and large blocks come from the heap too: the figures are
// those of the code, not of the kernel handing out fresh pages, which on a virtual machine can
// cost more than the work itself. The first run of each benchmark touches the pages once.
const bool heapKept = [] {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    return true;
}();

std::string Number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result(text);
    for (char& c : result) {
        if (c == '.')
            c = ',';
    }
    return result;
}

// A speed typed in km/h as the log keeps it: m/s in a 32-bit float, in its shortest text.
std::string Speed(int kmh) {
    const float metresPerSecond = static_cast<float>(kmh * 0.2777777777777777);
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(metresPerSecond));
        if (std::strtof(text, nullptr) == metresPerSecond)
            break;
    }
    std::string result(text);
    for (char& c : result) {
        if (c == '.')
            c = ',';
    }
    return result;
}

XML::TElement* AddElement(XML::TElement& parent, const char* name) {
    XML::TElement* element = parent.AppendChild(XML::TElement::Create());
    element->name = name;
    return element;
}

// One route as the program writes it: waypoints, measurements of 400 log lines each (mostly
// time and speed, a waypoint now and then), and a few counts.
std::unique_ptr<XML::TElement> MakeRoute(int routeIndex) {
    static const char* const Waypoints[] = {
        "Start",      "Kreuzung Nord", "Bahnübergang",  "Ortseingang", "Kirche",
        "Marktplatz", "Ampel Süd",     "Brücke",        "Ortsausgang", "Abzweig Wald",
        "Steigung",   "Kuppe",         "Parkplatz Ost", "Kreisel",     "Ziel"};
    constexpr int WaypointCount = sizeof Waypoints / sizeof Waypoints[0];

    std::unique_ptr<XML::TElement> route = XML::TElement::Create();
    route->name = "ROUTEDATA";
    route->SetAttribute("title", "Route " + std::to_string(routeIndex));

    TLineList routeText;
    for (int i = 0; i < WaypointCount; ++i)
        routeText.push_back(std::string(Waypoints[i]) + "\t" + Number(i * 850.5, 1) + "\t" +
                            Number(250 + (i * 37) % 90, 0));
    AddElement(*route, "ROUTE")->AppendChild(XML::TText::Create(std::move(routeText)));

    XML::TElement* measurements = AddElement(*route, "MESSUNGEN");
    for (int m = 0; m < 20; ++m) {
        XML::TElement* measurement = AddElement(*measurements, "MESSUNG");
        measurement->SetAttribute("title", "2024.05." + std::to_string(10 + m % 20) + " 08:15");
        measurement->SetAttribute("start", Number(45420 + m + 0.34375, 10));
        measurement->SetAttribute("reverse", m % 2 == 0 ? "false" : "true");
        TLineList log;
        log.reserve(400);
        // Log lines of six tab-separated fields: time, speed, power, name, distance, altitude.
        // Speeds are typed in km/h and kept in m/s as 32-bit floats, hence their many digits.
        for (int line = 0; line < 400; ++line) {
            const double time = line * 1.75 + (m % 7) * 0.01;
            const int kmh = 20 + (line * 7 + m * 3 + routeIndex) % 60;
            std::string text = Number(time, 2) + "\t" + Speed(kmh) + "\t\t";
            if (line % 27 == 0) {
                const int waypoint = (line / 27) % WaypointCount;
                text += std::string(Waypoints[waypoint]) + "\t" + Number(waypoint * 850.5, 1) +
                        "\t" + Number(250 + (waypoint * 37) % 90, 0);
            } else {
                text += "\t\t";
            }
            log.push_back(std::move(text));
        }
        measurement->AppendChild(XML::TText::Create(std::move(log)));
    }

    XML::TElement* counts = AddElement(*route, "ZAEHLUNGEN");
    for (int c = 0; c < 3; ++c) {
        XML::TElement* count = AddElement(*counts, "ZAEHLUNG");
        count->SetAttribute("title", "Zählung " + std::to_string(c + 1));
        count->SetAttribute("start", Number(45420.625 + c, 3));
        count->SetAttribute("duration", "3600");
        count->AppendChild(
            XML::TText::Create({"12\t10", "3\t4", "0\t1", "25\t31", std::to_string(c) + "\t2"}));
    }
    return route;
}

struct Document {
    TLineList lines;
    std::string bytes;
};

// The document of `routes` routes, as lines and as file bytes; made once per size.
const Document& GetDocumentOfRoutes(int routes) {
    static std::map<int, Document> documents;
    Document& document = documents[routes];
    if (document.lines.empty()) {
        // The bytes first, route by route; the lines are split from them once everything the
        // generator made is freed, so they lie together in the heap.
        for (int r = 0; r < routes; ++r) {
            document.bytes += JoinLines(XML::Serialize(*MakeRoute(r)));
        }
        document.bytes.shrink_to_fit();
        document.lines = SplitLines(document.bytes);
    }
    return document;
}

// The document of `scale` times 200 routes.
const Document& GetDocument(int scale) {
    return GetDocumentOfRoutes(200 * scale);
}

// The document of about 2 MB on which the reader is compared with pugixml: 10 routes.
constexpr int SmallDocumentRoutes = 10;

// The documents are made before any benchmark runs, so what the benchmarks allocate and free
// again comes from the end of the heap rather than from holes between long-lived blocks.
const bool documentsMade = [] {
    GetDocumentOfRoutes(SmallDocumentRoutes);
    GetDocument(1);
    GetDocument(4);
    return true;
}();

void SetFileCounters(benchmark::State& state, const Document& document) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(document.bytes.size()) / 1e6;
}

// Does the work that glibc defers from free() to the next large malloc: merging the freed small
// blocks. Otherwise the next run would pay for releasing the previous run's result.
void Settle() {
    std::free(std::malloc(4096));
}

void DestroyAndSettle(XML::TNodes& nodes) {
    nodes.clear();
    Settle();
}

void BM_Parse(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    XML::TNodes nodes = XML::Parse(document.lines, nullptr); // warm-up
    nodes.clear();
    for (auto _ : state) {
        nodes = XML::Parse(document.lines, nullptr);
        benchmark::DoNotOptimize(nodes.data());
        state.PauseTiming();
        DestroyAndSettle(nodes);
        state.ResumeTiming();
    }
    SetFileCounters(state, document);
}

// The reader on the file's bytes, as a document is opened: they are copied first, as reading the
// file copies them, and become the tree's.
void BM_ParseBytes(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    XML::TNodes nodes = XML::ParseBytes(document.bytes, nullptr); // warm-up
    nodes.clear();
    for (auto _ : state) {
        nodes = XML::ParseBytes(document.bytes, nullptr);
        benchmark::DoNotOptimize(nodes.data());
        state.PauseTiming();
        DestroyAndSettle(nodes);
        state.ResumeTiming();
    }
    SetFileCounters(state, document);
}

// The reader side by side with pugixml on the same bytes of the 2 MB document, each iteration
// running both in turn, so that both meet the same load of the machine. Each takes a copy of
// the bytes (pugixml's load_buffer copies them; the reader is handed a copy, as the file is read
// into one) and builds its whole tree; pugixml parses with its default options (entities and
// line ends converted, text of blanks alone dropped). Destroying the trees is not timed. The
// time is the reader's; speed_vs_pugixml is pugixml's time over the reader's, higher is better.
void BM_ReaderBesidePugixml_2MB(benchmark::State& state) {
    const Document& document = GetDocumentOfRoutes(SmallDocumentRoutes);
    using TClock = std::chrono::steady_clock;
    std::chrono::duration<double> readerTime{};
    std::chrono::duration<double> pugixmlTime{};
    std::size_t topLevel = 0;
    for (auto _ : state) {
        const auto readerStart = TClock::now();
        XML::TNodes nodes = XML::ParseBytes(document.bytes, nullptr);
        const auto readerEnd = TClock::now();
        auto pugixmlDocument = std::make_unique<pugi::xml_document>();
        const auto pugixmlStart = TClock::now();
        const pugi::xml_parse_result result =
            pugixmlDocument->load_buffer(document.bytes.data(), document.bytes.size());
        const auto pugixmlEnd = TClock::now();
        if (!result) {
            state.SkipWithError(result.description());
            break;
        }
        topLevel = nodes.size();
        state.SetIterationTime(std::chrono::duration<double>(readerEnd - readerStart).count());
        readerTime += readerEnd - readerStart;
        pugixmlTime += pugixmlEnd - pugixmlStart;
        nodes.clear();
        pugixmlDocument.reset();
        Settle();
    }
    if (topLevel != SmallDocumentRoutes)
        state.SkipWithError("the reader read another number of routes");
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(document.bytes.size()) / 1e6;
    state.counters["reader_ms"] = readerTime.count() * 1e3 / iterations;
    state.counters["pugixml_ms"] = pugixmlTime.count() * 1e3 / iterations;
    state.counters["speed_vs_pugixml"] = pugixmlTime.count() / readerTime.count();
}

void BM_SerializeAndJoin(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    XML::TNodes nodes = XML::Parse(document.lines, nullptr);
    // The file bytes of the whole document, element by element. The result is sized once, so
    // what is measured is writing, not the growth of one string.
    std::size_t writtenBytes = 0;
    const auto saveBytes = [&nodes, &writtenBytes] {
        std::string bytes;
        bytes.reserve(writtenBytes);
        for (const std::unique_ptr<XML::TNode>& node : nodes)
            bytes += JoinLines(XML::Serialize(*static_cast<const XML::TElement*>(node.get())));
        return bytes;
    };
    // Text read back has gained indentation, so the bytes written exceed the file read.
    writtenBytes = saveBytes().size();
    for (auto _ : state) {
        std::string bytes = saveBytes();
        benchmark::DoNotOptimize(bytes.data());
    }
    nodes.clear();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(writtenBytes));
    state.counters["file_MB"] = static_cast<double>(writtenBytes) / 1e6;
}

// The file bytes of the whole document in one buffer, as a save makes them (SerializeBytes),
// the buffer starting empty as in a save.
void BM_SerializeBytes(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    XML::TNodes nodes = XML::Parse(document.lines, nullptr);
    std::size_t writtenBytes = 0;
    for (auto _ : state) {
        std::string bytes;
        for (const std::unique_ptr<XML::TNode>& node : nodes)
            XML::SerializeBytes(*static_cast<const XML::TElement*>(node.get()), bytes);
        writtenBytes = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
        state.PauseTiming();
        bytes = std::string();
        Settle();
        state.ResumeTiming();
    }
    nodes.clear();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(writtenBytes));
    state.counters["file_MB"] = static_cast<double>(writtenBytes) / 1e6;
}

void BM_SplitLines(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    if (SplitLines(document.bytes) != document.lines)
        state.SkipWithError("the file bytes do not split into the document's lines");
    for (auto _ : state) {
        TLineList lines = SplitLines(document.bytes);
        benchmark::DoNotOptimize(lines.data());
        // The lines are the caller's; releasing them is not part of splitting.
        state.PauseTiming();
        lines = TLineList();
        Settle();
        state.ResumeTiming();
    }
    SetFileCounters(state, document);
}

// The document's file in a directory of its own under the system's temporary directory, and a
// second file there for saving; removed when the program ends.
class DocumentFile {
public:
    explicit DocumentFile(int scale) {
        directory_ = std::filesystem::temp_directory_path() /
                     ("vm-bench-xml-" + std::to_string(::getpid()) + "-" + std::to_string(scale));
        std::filesystem::create_directories(directory_);
        Path = (directory_ / "Dokument.xml").string();
        SavePath = (directory_ / "Gespeichert.xml").string();
        WriteDocumentLines(Path, GetDocument(scale).lines);
    }
    ~DocumentFile() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    std::string Path;     // the document as made
    std::string SavePath; // where the saving benchmark writes

private:
    std::filesystem::path directory_;
};

const DocumentFile& GetDocumentFile(int scale) {
    static std::map<int, std::unique_ptr<DocumentFile>> files;
    std::unique_ptr<DocumentFile>& file = files[scale];
    if (!file)
        file = std::make_unique<DocumentFile>(scale);
    return *file;
}

// Opening a document as the user waits for it: the file's bytes read, the bytes parsed.
void BM_OpenDocument(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const std::string& path = GetDocumentFile(scale).Path;
    XML::TNodes nodes;
    for (auto _ : state) {
        nodes = XML::ParseBytes(ReadFileBytes(path), nullptr);
        benchmark::DoNotOptimize(nodes.data());
        state.PauseTiming();
        DestroyAndSettle(nodes);
        state.ResumeTiming();
    }
    SetFileCounters(state, GetDocument(scale));
}

// Saving a document as the user waits for it, as TDocument::Save does: the file bytes of every
// route element in one buffer, written to the file (a temporary file beside it, flushed to the
// disk, renamed over it).
void BM_SaveDocument(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const std::string& path = GetDocumentFile(scale).SavePath;
    XML::TNodes nodes = XML::Parse(GetDocument(scale).lines, nullptr);
    for (auto _ : state) {
        std::string bytes;
        for (const std::unique_ptr<XML::TNode>& node : nodes)
            XML::SerializeBytes(*static_cast<const XML::TElement*>(node.get()), bytes);
        WriteFileBytes(path, bytes);
        state.PauseTiming();
        bytes = std::string();
        Settle();
        state.ResumeTiming();
    }
    nodes.clear();
    SetFileCounters(state, GetDocument(scale));
}

// The writer side by side with pugixml's save_file on trees of the same shape: the document of
// `routes` routes read by each (pugixml's text nodes hold a text's lines in one value, its
// default format puts every element on a line of its own, indented, as the writer does). Each
// iteration runs both in turn into files of the same directory: the writer as a save does it
// (its bytes in one buffer, the safe save with its flush to the disk and the rename), pugixml
// through save_file (its buffered stream, no flush to the disk). The time is the writer's;
// speed_vs_pugixml is pugixml's time over the writer's, higher is better; writer_nosync_ms is
// the writer's bytes written to a plain file with no flush, to set beside save_file alone.
void BM_WriterBesidePugixml(benchmark::State& state) {
    const int routes = static_cast<int>(state.range(0));
    const Document& document = GetDocumentOfRoutes(routes);
    const XML::TNodes nodes = XML::ParseBytes(document.bytes, nullptr);
    pugi::xml_document pugixmlDocument;
    if (!pugixmlDocument.load_buffer(document.bytes.data(), document.bytes.size())) {
        state.SkipWithError("pugixml cannot read the document");
        return;
    }
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("vm-bench-writer-" + std::to_string(::getpid()) + "-" + std::to_string(routes));
    std::filesystem::create_directories(directory);
    const std::string writerPath = (directory / "Writer.xml").string();
    const std::string plainPath = (directory / "Plain.xml").string();
    const std::string pugixmlPath = (directory / "Pugixml.xml").string();
    using TClock = std::chrono::steady_clock;
    std::chrono::duration<double> writerTime{};
    std::chrono::duration<double> plainTime{};
    std::chrono::duration<double> pugixmlTime{};
    for (auto _ : state) {
        const auto writerStart = TClock::now();
        {
            std::string bytes;
            for (const std::unique_ptr<XML::TNode>& node : nodes)
                XML::SerializeBytes(*static_cast<const XML::TElement*>(node.get()), bytes);
            WriteFileBytes(writerPath, bytes);
        }
        const auto writerEnd = TClock::now();
        {
            std::string bytes;
            for (const std::unique_ptr<XML::TNode>& node : nodes)
                XML::SerializeBytes(*static_cast<const XML::TElement*>(node.get()), bytes);
            std::FILE* file = std::fopen(plainPath.c_str(), "wb");
            if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                state.SkipWithError("cannot write the plain file");
            if (file != nullptr)
                std::fclose(file);
        }
        const auto plainEnd = TClock::now();
        if (!pugixmlDocument.save_file(pugixmlPath.c_str(), " "))
            state.SkipWithError("pugixml cannot write its file");
        const auto pugixmlEnd = TClock::now();
        state.SetIterationTime(std::chrono::duration<double>(writerEnd - writerStart).count());
        writerTime += writerEnd - writerStart;
        plainTime += plainEnd - writerEnd;
        pugixmlTime += pugixmlEnd - plainEnd;
        Settle();
    }
    const auto iterations = static_cast<double>(state.iterations());
    const auto writerBytes = static_cast<double>(std::filesystem::file_size(writerPath));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(writerBytes));
    state.counters["writer_MB"] = writerBytes / 1e6;
    state.counters["pugixml_MB"] =
        static_cast<double>(std::filesystem::file_size(pugixmlPath)) / 1e6;
    state.counters["writer_ms"] = writerTime.count() * 1e3 / iterations;
    state.counters["writer_nosync_ms"] = plainTime.count() * 1e3 / iterations;
    state.counters["pugixml_ms"] = pugixmlTime.count() * 1e3 / iterations;
    state.counters["speed_vs_pugixml"] = pugixmlTime.count() / writerTime.count();
    state.counters["nosync_vs_pugixml"] = pugixmlTime.count() / plainTime.count();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

// The heap that the tree read from the file's bytes keeps (those bytes included), and the peak
// while parsing, against the file size.
void BM_ParsedTreeMemory(benchmark::State& state) {
    const Document& document = GetDocument(static_cast<int>(state.range(0)));
    const double fileBytes = static_cast<double>(document.bytes.size());
    double treeBytes = 0;
    double peak = 0;
    for (auto _ : state) {
        XML::TNodes nodes;
        liveBytes = 0;
        peakBytes = 0;
        counting = true;
        // The copy of the bytes is the tree's: its text lines are views into them.
        nodes = XML::ParseBytes(document.bytes, nullptr);
        treeBytes = static_cast<double>(liveBytes);
        peak = static_cast<double>(peakBytes);
        // Parse frees only blocks of its own, and so does the destruction of the tree.
        nodes.clear();
        counting = false;
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["tree_MB"] = treeBytes / 1e6;
    state.counters["tree_per_file"] = treeBytes / fileBytes;
    state.counters["peak_per_file"] = peak / fileBytes;
}

// A hostile file of syntax errors only: the time per byte must not grow with the count.
void BM_ParseSyntaxErrors(benchmark::State& state) {
    TLineList lines;
    for (int64_t i = 0; i < state.range(0); ++i) {
        lines.emplace_back("<a b=c\">");
        lines.emplace_back("</z>");
    }
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size() + 2;
    std::size_t messages = 0;
    XML::TNodes nodes;
    for (auto _ : state) {
        nodes = XML::Parse(lines, [&messages](const std::string&) { ++messages; });
        state.PauseTiming();
        nodes.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["messages"] =
        static_cast<double>(messages) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_OpenDocument)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBytes)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderBesidePugixml_2MB)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SerializeAndJoin)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeBytes)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterBesidePugixml)
    ->Arg(SmallDocumentRoutes)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SplitLines)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsedTreeMemory)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSyntaxErrors)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
