// "Bericht…" of the document: the report of the chosen route as it is live, headed with the
// file's name, or a message when no route is chosen.

#include "document/Document.h"

#include "ScriptedServices.h"
#include "foundation/DateTime.h"
#include "measurement/MeasurementRecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(DocumentReportTest, TheReportOfTheChosenRouteAsItIsLive) {
    ScriptedDialogs dialogs;
    FixedClock clock(EncodeDateTime(2027, 1, 3, 9, 41, 0, 0));
    TDocument document;
    document.OpenFile(VM_EXAMPLES_DIR "/Beispiel.xml");
    document.ChooseItem(0);
    // A name typed but not yet written back is the report's.
    document.RouteTitleChanged("Hügelrunde neu");
    // And so is a change of a record not yet saved.
    dynamic_cast<TMeasurementRecord&>(*document.Messungen.Items().at(0)).Reverse = true;

    const std::optional<TReport> report = document.ChosenRouteReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->FileName, "Beispiel.xml");
    EXPECT_EQ(report->Route, "Hügelrunde neu");
    EXPECT_EQ(report->PrintDate, "03.01.2027");
    ASSERT_GE(report->Sections.size(), 2u);
    bool reversed = false;
    for (const TReportBlock& block : report->Sections[1].Blocks)
        reversed = reversed || block.Text == "Richtung: umgekehrt (vom Ende der Route zum Anfang)";
    EXPECT_TRUE(reversed);
    EXPECT_TRUE(dialogs.Messages.empty());
    // The route stays chosen.
    EXPECT_EQ(document.Chosen(), 0u);
}

TEST(DocumentReportTest, WithoutAChosenRouteTheUserIsTold) {
    ScriptedDialogs dialogs;
    TDocument document;
    document.OpenFile(VM_EXAMPLES_DIR "/Beispiel.xml");
    EXPECT_FALSE(document.ChosenRouteReport());
    EXPECT_EQ(dialogs.Messages, std::vector<std::string>{TDocument::NoRouteForReport});
}
