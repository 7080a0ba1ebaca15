// The study's settings: the "STUDIE" element written and read back, stored in the route element
// only when a setting differs from its default, and carried through opening and saving a
// document byte for byte.
#include "study/StudySettings.h"

#include "DocumentLines.h"
#include "DocumentRoundTrip.h"
#include "files/SafeFile.h"
#include "foundation/DocumentLayout.h"
#include "measurement/MeasurementRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shared fixture of the tests below: both numbers, two left-out runs and two reference speeds.
// The quotes, the ampersand and the umlaut make the names depend on correct escaping and encoding
// once the settings pass through XML text.
TStudySettings SomeSettings() {
    TStudySettings settings;
    settings.SetStopThreshold(7.5);
    settings.SetErrorMargin(1.5);
    // A left-out run is named by index and title together, so both have to come back. The second
    // entry covers index 0 with an empty title.
    settings.SetLeftOut(3, "Mo 12.05.2025 07:30:00", true);
    settings.SetLeftOut(0, "", true);
    settings.SetReferenceSpeed("Kreuzung \"Nord\"", "Brücke & Tor", 50);
    settings.SetReferenceSpeed("B", "C", 30.5);
    return settings;
}

// Reads the settings back twice, first from the element in memory and then from its serialized
// text. A failure in the second half alone therefore points at writing or parsing the text, not at
// the mapping between settings and attributes.
TEST(StudySettings, StoredAndReadBack) {
    const TStudySettings settings = SomeSettings();
    const auto element = settings.SaveToXML();
    EXPECT_EQ(element->name.str(), "STUDIE");
    TStudySettings read;
    read.LoadFromXML(*element);
    EXPECT_EQ(read, settings);
    // Through the text of the file as well.
    const TLineList lines = XML::Serialize(*element);
    const XML::TNodes nodes = XML::Parse(lines, [](const std::string&) {});
    // Has to stop the test on failure, because nodes[0] is used right after.
    ASSERT_EQ(nodes.size(), 1u);
    TStudySettings reread;
    reread.LoadFromXML(*AsElement(nodes[0].get()));
    EXPECT_EQ(reread, settings);
}

// Loading judges each value by itself and doesn't throw, while the setters refuse such numbers
// with a StudyError. Here -3 and "abc" leave the two defaults, index "x" and speed 0 drop their
// entries, and the unknown element is passed over. The valid entry from A to C still arrives with
// 40, although it follows bad ones.
TEST(StudySettings, WhatAReaderCannotUseKeepsItsDefault) {
    const XML::TNodes nodes = XML::Parse({"<STUDIE stop=\"-3\" error=\"abc\">",
                                          "<AUSGELASSEN index=\"x\" title=\"t\"></AUSGELASSEN>",
                                          "<BEZUG from=\"A\" to=\"B\" speed=\"0\"></BEZUG>",
                                          "<BEZUG from=\"A\" to=\"C\" speed=\"40\"></BEZUG>",
                                          "<UNBEKANNT></UNBEKANNT>", "</STUDIE>"},
                                         [](const std::string&) {});
    TStudySettings settings;
    settings.LoadFromXML(*AsElement(nodes[0].get()));
    EXPECT_EQ(settings.StopThreshold, DefaultStopThreshold);
    EXPECT_EQ(settings.ErrorMargin, DefaultErrorMargin);
    EXPECT_TRUE(settings.LeftOut.empty());
    ASSERT_EQ(settings.ReferenceSpeeds.size(), 1u);
    EXPECT_EQ(settings.ReferenceSpeed("A", "C"), 40);
}

// A route with three children: text, measurement list and count list. The child count of 4
// expected below is these three plus the settings element.
std::unique_ptr<XML::TElement> RouteElement() {
    auto route = XML::TElement::Create();
    route->name = DocumentLayout::RouteElement;
    route->SetAttribute(DocumentLayout::TitleAttribute, "Ring");
    auto* text = route->AppendChild(XML::TElement::Create());
    text->name = DocumentLayout::RouteTextElement;
    text->AppendChild(XML::TText::Create({"A\t0\t100", "B\t1000\t100"}));
    auto* list = route->AppendChild(XML::TElement::Create());
    list->name = DocumentLayout::MeasurementListElement;
    TMeasurementRecord record;
    record.StartTime = 45000.25;
    record.ParseText({"0\t10\t\t\t\t", "1\t10\t\tA\t0\t100"});
    list->AppendChild(record.SaveToXML());
    route->AppendChild(XML::TElement::Create())->name = DocumentLayout::CountListElement;
    return route;
}

TEST(StudySettings, StoredInTheRouteOnlyWhenASettingIsSet) {
    auto route = RouteElement();
    // The text before any settings are stored, against which both the first and the last step
    // compare.
    const TLineList plain = XML::Serialize(*route);
    StoreStudySettings(*route, TStudySettings{});
    EXPECT_EQ(XML::Serialize(*route), plain);
    EXPECT_EQ(StudySettingsOfRoute(*route), TStudySettings{});

    StoreStudySettings(*route, SomeSettings());
    EXPECT_EQ(StudySettingsOfRoute(*route), SomeSettings());
    EXPECT_EQ(route->children.size(), 4u);
    // Stored again, it stays one element in its place.
    TStudySettings changed = SomeSettings();
    // Passing false takes run 3 off the left-out list. The other settings still differ from the
    // defaults, so the element is rewritten and not removed.
    changed.SetLeftOut(3, "Mo 12.05.2025 07:30:00", false);
    StoreStudySettings(*route, changed);
    EXPECT_EQ(route->children.size(), 4u);
    EXPECT_EQ(StudySettingsOfRoute(*route), changed);
    // Back at the defaults, the element goes.
    StoreStudySettings(*route, TStudySettings{});
    EXPECT_EQ(XML::Serialize(*route), plain);
}

// The document keeps the children of a route it does not bind as they were read, so the
// settings survive opening, choosing the route and saving, byte for byte; and a document that
// never set them saves without them.
TEST(StudySettings, SurviveOpenAndSaveByteForByte) {
    auto route = RouteElement();
    // Must be taken before the next line, since storing changes the route in place.
    const TLineList without = XML::Serialize(*route);
    StoreStudySettings(*route, SomeSettings());
    const TLineList with = XML::Serialize(*route);
    for (const TLineList* lines : {&with, &without}) {
        // Two documents by two choices make four round trips, so the settings are carried both by
        // a chosen route and by one left untouched.
        for (const auto& choice : {document_round_trip::TChoice(document_round_trip::EveryRoute),
                                   document_round_trip::TChoice(document_round_trip::NoRoute)}) {
            const auto result = document_round_trip::RoundTrip(*lines, choice);
            EXPECT_EQ(result.FirstSaved, JoinLines(*lines));
            EXPECT_EQ(result.SecondSaved, result.FirstSaved);
        }
    }
    const auto result = document_round_trip::RoundTrip(without, document_round_trip::EveryRoute);
    EXPECT_EQ(result.FirstSaved.find("STUDIE"), std::string::npos);

    TDocument document;
    document.OpenLines(with);
    // Choosing the route must leave the settings readable from its live element, not only from the
    // saved text.
    document.ChooseItem(0);
    EXPECT_EQ(StudySettingsOfRoute(*document.Routes()[0].Element), SomeSettings());
}

TEST(StudySettings, TheExampleDocumentHasNoneAndKeepsItsBytes) {
    const TLineList lines = ReadDocumentLines(std::string(VM_EXAMPLES_DIR) + "/Beispiel.xml");
    TDocument document;
    document.OpenLines(lines);
    // The routes are read here without being chosen; a route without the element yields the
    // default settings. The round trip below then chooses every route and must not add one.
    for (const auto& route : document.Routes())
        EXPECT_EQ(StudySettingsOfRoute(*route.Element), TStudySettings{});
    const auto result = document_round_trip::RoundTrip(lines, document_round_trip::EveryRoute);
    EXPECT_EQ(result.FirstSaved.find("STUDIE"), std::string::npos);
}

} // namespace
