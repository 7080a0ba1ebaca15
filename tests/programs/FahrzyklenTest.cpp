// The example document of real trips (examples/Fahrzyklen.xml, written by
// examples/make_fahrzyklen.py from four standard drive cycles): it opens without any message,
// and it is written exactly as the program writes it, so a save gives back the same bytes.
#include "programs/report/ReportCommands.h"

#include "DocumentLines.h"
#include "ScriptedServices.h"
#include "document/Document.h"
#include "files/SafeFile.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const std::string Fahrzyklen = std::string(VM_EXAMPLES_DIR) + "/Fahrzyklen.xml";

TEST(FahrzyklenExample, CheckFindsNothing) {
    std::ostringstream out, err;
    EXPECT_EQ(report::Run({"check", Fahrzyklen}, out, err), report::ExitOk) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

TEST(FahrzyklenExample, EveryRouteChosenAndSavedGivesTheSameLines) {
    ScriptedDialogs dialogs;
    const TLineList lines = ReadDocumentLines(Fahrzyklen);
    TDocument document;
    document.OpenLines(lines);
    ASSERT_EQ(document.Routes().size(), 4u);
    // Choosing a route writes the one chosen before back through its records: the route text
    // and every measurement are then the records' own text.
    for (std::size_t r = 0; r < document.Routes().size(); ++r) {
        document.ChooseItem(r);
        EXPECT_FALSE(document.Route().HoldsUnreadText()) << document.Routes()[r].Text;
        EXPECT_GE(document.Route().Points.size(), 15u) << document.Routes()[r].Text;
        EXPECT_EQ(document.Messungen.Items().size(), 2u) << document.Routes()[r].Text;
        EXPECT_TRUE(document.Messungen.UnreadElements().empty()) << document.Routes()[r].Text;
    }
    document.ChooseItem(TDocument::NoRoute);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front();
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(document.DocumentLines(), lines);
}

} // namespace
