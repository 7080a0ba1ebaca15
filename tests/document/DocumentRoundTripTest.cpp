// The document survives a save and a reopen: every record reads the same from the saved file,
// and saving that again gives the same bytes (see DocumentRoundTrip.h).

#include "DocumentRoundTrip.h"
#include "DocumentLines.h"
#include "ScriptedServices.h"
#include "files/SafeFile.h"
#include "numerics/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using document_round_trip::RoundTrip;

// The property with no route chosen, with every route chosen and with every other one.
void ExpectRoundTrip(const TLineList& lines, const std::string& what,
                     const document_round_trip::TEdit& edit = {}) {
    ScriptedDialogs dialogs;
    const document_round_trip::TChoice choices[] = {
        document_round_trip::NoRoute, document_round_trip::EveryRoute,
        [](std::size_t route) { return route % 2 == 1; }};
    const char* names[] = {"no route chosen", "every route chosen", "every other route chosen"};
    for (std::size_t c = 0; c < 3; ++c) {
        const auto result = RoundTrip(lines, choices[c], edit);
        EXPECT_EQ(result.First, result.Second) << what << ", " << names[c];
        EXPECT_EQ(result.FirstSaved, result.SecondSaved) << what << ", " << names[c];
        EXPECT_EQ(result.FirstSaved, result.ThirdSaved) << what << ", " << names[c];
    }
}

// A document the program wrote, opened and saved without a change, gives the same bytes.
TEST(DocumentRoundTrip, TheExampleSavedWithoutAChoiceKeepsItsBytes) {
    ScriptedDialogs dialogs;
    for (const char* file : {"/Beispiel.xml", "/Fahrzyklen.xml"}) {
        const TLineList lines = ReadDocumentLines(std::string(VM_EXAMPLES_DIR) + file);
        const auto result = RoundTrip(lines, document_round_trip::NoRoute);
        EXPECT_EQ(result.FirstSaved, JoinLines(lines)) << file;
    }
}

// Every route chosen, so that every record writes its element again: the example, whose
// measurements use the default vehicle, and a copy in which one measurement has a vehicle of
// its own give the bytes of their files.
TEST(DocumentRoundTrip, RecordsWrittenAgainKeepTheBytesWithAndWithoutAVehicle) {
    ScriptedDialogs dialogs;
    for (const std::string& file :
         {std::string(VM_EXAMPLES_DIR) + "/Beispiel.xml",
          std::string(VM_TEST_DATA_DIR) + "/document/eigenes-fahrzeug.xml"}) {
        const TLineList lines = ReadDocumentLines(file);
        const auto result = RoundTrip(lines, document_round_trip::EveryRoute);
        EXPECT_EQ(result.FirstSaved, JoinLines(lines)) << file;
        EXPECT_EQ(result.First, result.Second) << file;
    }
    const auto result = RoundTrip(
        ReadDocumentLines(std::string(VM_TEST_DATA_DIR) + "/document/eigenes-fahrzeug.xml"),
        document_round_trip::EveryRoute);
    EXPECT_NE(
        std::find(result.First.begin(), result.First.end(),
                  "vehicle Lieferwagen <3,5 t> \"Ost\" 2950 3,9 0,38 45 100 20 0,05 0,3 14500"),
        result.First.end());
}

TEST(DocumentRoundTrip, TheExampleDocument) {
    ExpectRoundTrip(ReadDocumentLines(VM_EXAMPLES_DIR "/Beispiel.xml"), "Beispiel.xml");
}

// The documents under tests/data/document: the example and damaged ones the fuzz harness found
// (a NUL in the middle of a tag name ends the input there).
TEST(DocumentRoundTrip, StoredDocuments) {
    std::size_t documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VM_TEST_DATA_DIR "/document")) {
        ++documents;
        ExpectRoundTrip(ReadDocumentLines(entry.path().string()), entry.path().filename().string(),
                        [](TDocument& document, std::size_t) {
                            // The edit of the fuzz harness: the first waypoint loses its name.
                            TLineList text = document.Route().TextToStore();
                            if (text.empty() || document.Route().HoldsUnreadText())
                                return;
                            const std::size_t tab = text.front().find('\t');
                            text.front().erase(0, tab == std::string::npos ? text.front().size()
                                                                           : tab);
                            document.ApplyRouteText(text);
                        });
    }
    // A missing or empty folder would let the test pass without checking anything.
    EXPECT_GT(documents, 0U);
}

// A route whose first point has no name begins its text with a tab, which must survive the
// indentation of the saved file: saved, reopened and chosen, it gives the same points.
TEST(DocumentRoundTrip, ARouteBeginningWithAnUnnamedPoint) {
    ScriptedDialogs dialogs;
    TLineList saved;
    const TLineList text = {"\t0\t100", "A\t50\t110", "\t70\t108", "B\t90\t105"};
    {
        TDocument document;
        document.NewRoute();
        document.ChooseItem(0);
        ASSERT_TRUE(document.ApplyRouteText(text));
        document.ChooseItem(TDocument::NoRoute);
        saved = document.DocumentLines();
    }
    TDocument document;
    document.OpenLines(saved);
    document.ChooseItem(0);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front();
    EXPECT_EQ(document.Route().BuildText(), text);
}

// Random documents of the system's own elements, with every kind of value the records store.
class DocumentGenerator {
public:
    explicit DocumentGenerator(uint64_t seed) : random_(seed) {}

    TLineList Document() {
        TLineList lines;
        const int routes = Pick(0, 4);
        for (int r = 0; r < routes; ++r) {
            std::unique_ptr<XML::TElement> route = Element("ROUTEDATA");
            if (Pick(0, 5) > 0)
                route->SetAttribute("title", Text());
            if (Pick(0, 3) == 0)
                route->SetAttribute("fremd", Text());
            route->AppendChild(Element("ROUTE"))->AppendChild(XML::TText::Create(RouteText()));
            XML::TElement* measurements = route->AppendChild(Element("MESSUNGEN"));
            for (int m = Pick(0, 3); m > 0; --m)
                measurements->AppendChild(Measurement());
            if (Pick(0, 3) > 0) {
                XML::TElement* counts = route->AppendChild(Element("ZAEHLUNGEN"));
                for (int c = Pick(0, 3); c > 0; --c)
                    counts->AppendChild(Count());
            }
            if (Pick(0, 4) == 0)
                route->AppendChild(Element("ANHANG"))->SetAttribute("a", Text());
            TLineList routeLines = XML::Serialize(*route);
            lines.insert(lines.end(), routeLines.begin(), routeLines.end());
        }
        return lines;
    }

    // What a user does in the windows of a chosen route: applies a route text in the editor and
    // records a measurement.
    void Edit(TDocument& document) {
        document.ApplyRouteText(RouteText());
        auto* record = static_cast<TMeasurementRecord*>(document.Messungen.AddItem());
        const std::unique_ptr<XML::TElement> element = Measurement();
        record->LoadFromXML(*element);
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    static std::unique_ptr<XML::TElement> Element(const char* name) {
        std::unique_ptr<XML::TElement> element = XML::TElement::Create();
        element->name = name;
        return element;
    }

    std::string Text() {
        static const char* const pieces[] = {"Weg", " ", "Ölmühle", "\"", "<", "&",  "&amp;",
                                             "→",   "a", "B 27",    "'",  ">", "x y"};
        std::string text;
        for (int k = Pick(0, 4); k > 0; --k)
            text += pieces[Pick(0, static_cast<int>(std::size(pieces)) - 1)];
        return text;
    }

    std::string Name() {
        // Names of waypoints and log points: no tab, blanks inside, never at the ends, since
        // the text of an element is trimmed when it is read.
        static const char* const names[] = {
            "", "A", "Alte Brücke", "Kreuzung B 27 / L 1100", "<Tor>", "\"Eck\""};
        return names[Pick(0, static_cast<int>(std::size(names)) - 1)];
    }

    float Float() {
        if (Pick(0, 3) == 0)
            return static_cast<float>(Pick(-1000, 100000)) / 8.0f;
        for (;;) {
            const float value = std::bit_cast<float>(static_cast<uint32_t>(random_()));
            if (std::isfinite(value))
                return value;
        }
    }

    TLineList RouteText() {
        TLineList lines;
        float distance = static_cast<float>(Pick(0, 50));
        for (int p = Pick(0, 8); p > 0; --p) {
            lines.push_back(Name() + "\t" + FormatFloat(distance) + "\t" +
                            FormatFloat(static_cast<float>(Pick(-50, 3000)) / 4.0f));
            distance += static_cast<float>(Pick(1, 500));
        }
        if (Pick(0, 3) == 0 && !lines.empty())
            lines.front().erase(0, lines.front().find('\t')); // an unnamed first point
        if (Pick(0, 6) == 0 && !lines.empty())
            lines.push_back("kaputt\t-5\t1"); // fails validation: kept as read
        return lines;
    }

    std::string Field(float value) { return Pick(0, 2) == 0 ? "" : FormatFloat(value); }

    std::unique_ptr<XML::TElement> Measurement() {
        std::unique_ptr<XML::TElement> element = Element("MESSUNG");
        element->SetAttribute("title", Text());
        static const char* const starts[] = {"45426,34166666667", "0",      "3000000", "1E300",
                                             "-700000",           "45426,5"};
        element->SetAttribute("start", starts[Pick(0, static_cast<int>(std::size(starts)) - 1)]);
        element->SetAttribute("reverse", Pick(0, 1) ? "true" : "false");
        TLineList log;
        for (int p = Pick(0, 12); p > 0; --p)
            log.push_back(FormatFloat(std::fabs(Float())) + "\t" + Field(Float()) + "\t" +
                          Field(Float()) + "\t" + Name() + "\t" + Field(Float()) + "\t" +
                          Field(Float()));
        if (Pick(0, 5) == 0)
            log.push_back("keine Zeit\t5");
        element->AppendChild(XML::TText::Create(log));
        return element;
    }

    std::unique_ptr<XML::TElement> Count() {
        std::unique_ptr<XML::TElement> element = Element(Pick(0, 8) == 0 ? "ANDERS" : "ZAEHLUNG");
        element->SetAttribute("title", Text());
        element->SetAttribute("start", FormatFloat(static_cast<double>(Pick(0, 50000)) + 0.25));
        element->SetAttribute("duration", std::to_string(Pick(-10, 100000)));
        TLineList text;
        for (const char* word : {"Motorrad", "pkw", "Jeep", "Transporter", "LKW", "Bus"})
            if (Pick(0, 3) > 0)
                text.push_back(std::string(word) + "\t" + std::to_string(Pick(-3, 2000)) + "\t" +
                               std::to_string(Pick(0, 2000)));
        element->AppendChild(XML::TText::Create(text));
        // The moments of a count counted in the window, now and then with lines that are passed
        // over, or none at all.
        if (Pick(0, 2) == 0) {
            XML::TElement* moments = element->AppendChild(Element("ZEITPUNKTE"));
            static const char* const lines[] = {"12\tPKW\tmit",
                                                "-3\tlkw\tGEGEN",
                                                "2147483647\tJeep\tgegen",
                                                "7\tBus\tmit",
                                                "x",
                                                "900\tTransporter\tmit\tmehr"};
            TLineList momentLines;
            for (int m = Pick(0, 5); m > 0; --m)
                momentLines.push_back(lines[Pick(0, static_cast<int>(std::size(lines)) - 1)]);
            if (!momentLines.empty())
                moments->AppendChild(XML::TText::Create(momentLines));
        }
        return element;
    }

    std::mt19937_64 random_;
};

TEST(DocumentRoundTrip, GeneratedDocuments) {
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        DocumentGenerator generator(seed);
        ExpectRoundTrip(generator.Document(), "seed " + std::to_string(seed));
        if (HasFailure())
            break;
    }
}

// The same with the records changed as a user changes them, so the first saved document is
// written by the records themselves (route texts that begin with an unnamed point among them).
TEST(DocumentRoundTrip, GeneratedDocumentsEditedInTheWindows) {
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        DocumentGenerator generator(seed);
        const TLineList lines = generator.Document();
        ExpectRoundTrip(
            lines, "seed " + std::to_string(seed),
            [&generator](TDocument& document, std::size_t) { generator.Edit(document); });
        if (HasFailure())
            break;
    }
}

} // namespace
