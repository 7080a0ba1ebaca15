// The open document: route list, choice of route, file commands and their questions, as a user
// meets them through the main window.

#include "document/Document.h"

#include "DocumentLines.h"
#include "ScriptedServices.h"
#include "ScriptedWindows.h"
#include "TestFiles.h"
#include "count/CountRecord.h"
#include "files/SafeFile.h"
#include "measurement/MeasurementRecord.h"
#include "routes/GpxRoute.h"
#include "routes/Route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        Path = fs::temp_directory_path() /
               ("vm-document-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TemporaryFolder() {
        std::error_code error;
        fs::permissions(Path, fs::perms::owner_all, error);
        fs::remove_all(Path, error);
    }
    fs::path Path;

private:
    static inline int counter_ = 0;
};

// Records what the document tells its window.
class LoggingView : public IDocumentView {
public:
    void RouteListChanged() override { ++ListChanges; }
    void RouteTextChanged(std::size_t index) override { TextChanges.push_back(index); }
    void ChoiceChanged() override { ++ChoiceChanges; }
    int ListChanges = 0;
    int ChoiceChanges = 0;
    std::vector<std::size_t> TextChanges;
};

const TLineList TwoRoutes = {
    "<ROUTEDATA title=\"Nord\">",
    " <ROUTE>",
    "  A\t0\t100",
    "  B\t500\t120",
    " </ROUTE>",
    " <MESSUNGEN>",
    "  <MESSUNG title=\"Fahrt 1\" start=\"0\" reverse=\"false\">",
    "  </MESSUNG>",
    " </MESSUNGEN>",
    " <ZAEHLUNGEN>",
    " </ZAEHLUNGEN>",
    "</ROUTEDATA>",
    "<ROUTEDATA title=\"Süd\">",
    " <ROUTE>",
    "  C\t0\t10",
    " </ROUTE>",
    " <MESSUNGEN>",
    " </MESSUNGEN>",
    " <ZAEHLUNGEN>",
    " </ZAEHLUNGEN>",
    "</ROUTEDATA>",
};

class DocumentTest : public testing::Test {
protected:
    DocumentTest() { document.SetView(&view); }

    std::vector<std::string> RouteNames() const {
        std::vector<std::string> names;
        for (const auto& entry : document.Routes())
            names.push_back(entry.Text);
        return names;
    }

    std::vector<std::string> MeasurementTitles() const {
        std::vector<std::string> titles;
        for (const TRecordItem* item : document.Messungen.Items())
            titles.push_back(item->Title());
        return titles;
    }

    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    TDocument document;
    LoggingView view;
    TemporaryFolder folder;
};

TEST_F(DocumentTest, StartsEmptyAndClosesWithoutAQuestion) {
    EXPECT_TRUE(document.Routes().empty());
    EXPECT_TRUE(document.FileName().empty());
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(document.Chosen(), TDocument::NoRoute);
    EXPECT_FALSE(document.NameEnabled());
    EXPECT_FALSE(document.Messungen.CanAdd());
    EXPECT_TRUE(document.FormClose());
    EXPECT_TRUE(dialogs.Questions.empty());
}

TEST_F(DocumentTest, NewRoutesAreNumberedByTheEntriesBeforeThem) {
    document.NewRoute();
    document.NewRoute();
    document.NewRoute();
    EXPECT_EQ(RouteNames(),
              (std::vector<std::string>{"NeueRoute 0", "NeueRoute 1", "NeueRoute 2"}));
    // A new route is unsaved work: "Neu", "Öffnen" and closing ask before it is lost.
    EXPECT_TRUE(document.Modified());
    dialogs.Answers = {TAnswer::Abort, TAnswer::Abort};
    EXPECT_FALSE(document.FormClose());
    document.NewFile();
    ASSERT_EQ(RouteNames().size(), 3u);
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[1].Caption, "Neu");
    dialogs.Questions.clear();
    EXPECT_EQ(document.Chosen(), TDocument::NoRoute);
    const XML::TElement& element = *document.Routes()[0].Element;
    EXPECT_EQ(element.name.str(), "ROUTEDATA");
    EXPECT_EQ(
        XML::Serialize(element),
        (TLineList{"<ROUTEDATA title=\"NeueRoute 0\">", " <ROUTE>", " </ROUTE>", " <MESSUNGEN>",
                   " </MESSUNGEN>", " <ZAEHLUNGEN>", " </ZAEHLUNGEN>", "</ROUTEDATA>"}));

    document.ChooseItem(0);
    dialogs.Answers = {TAnswer::Yes};
    document.DeleteRoute();
    document.NewRoute();
    EXPECT_EQ(RouteNames(),
              (std::vector<std::string>{"NeueRoute 1", "NeueRoute 2", "NeueRoute 2"}));
}

TEST_F(DocumentTest, ChoosingARouteLoadsItAndWritesThePreviousOneBack) {
    document.OpenLines(TwoRoutes);
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_FALSE(document.Modified());

    document.ChooseItem(0);
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(document.NameText(), "Nord");
    EXPECT_TRUE(document.NameEnabled());
    EXPECT_EQ(document.Route().Points.size(), 2u);
    EXPECT_EQ(MeasurementTitles(), std::vector<std::string>{"Fahrt 1"});
    EXPECT_TRUE(document.Messungen.CanAdd());
    document.Messungen.AddItem()->SetTitle("Neu");
    document.Zaehlungen.AddItem();

    document.ChooseItem(1);
    EXPECT_EQ(document.Route().Points.size(), 1u);
    EXPECT_TRUE(MeasurementTitles().empty());
    // The first route's records are in its elements now, so a save keeps them.
    document.SaveAs((folder.Path / "doc.xml").string());
    TDocument reread;
    reread.OpenLines(ReadDocumentLines(document.FileName()));
    reread.ChooseItem(0);
    std::vector<std::string> titles;
    for (const TRecordItem* item : reread.Messungen.Items())
        titles.push_back(item->Title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Fahrt 1", "Neu"}));
    EXPECT_EQ(reread.Zaehlungen.Items().size(), 1u);
}

TEST_F(DocumentTest, RenamingFollowsTheNameBoxAndAnEmptyNameRemovesTheTitle) {
    document.OpenLines(TwoRoutes);
    document.RouteTitleChanged("ohne Wahl");
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Süd"}));

    document.ChooseItem(1);
    document.RouteTitleChanged("S");
    document.RouteTitleChanged("Sü");
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Sü"}));
    EXPECT_EQ(view.TextChanges, (std::vector<std::size_t>{1, 1}));
    document.RouteTitleChanged("");
    EXPECT_EQ(document.Routes()[1].Element->attributes.size(), 0u);
    document.ChooseItem(TDocument::NoRoute);
    const TLineList lines = document.DocumentLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<ROUTEDATA>"), lines.end());
}

TEST_F(DocumentTest, DeletingTheChosenRouteAsksThenRemovesItWithEverything) {
    int editorsClosed = 0;
    struct Editor : IRecordWindow {
        explicit Editor(int& closed) : Closed(closed) {}
        ~Editor() override { ++Closed; }
        void Show() override {}
        int& Closed;
    };
    windows.RouteEditor = [&](TRoute&) { return std::make_unique<Editor>(editorsClosed); };
    document.OpenLines(TwoRoutes);

    document.DeleteRoute(); // nothing chosen: nothing happens
    EXPECT_TRUE(dialogs.Questions.empty());

    document.ChooseItem(0);
    document.EditRoute();
    dialogs.Answers = {TAnswer::No};
    document.DeleteRoute();
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Süd"}));
    EXPECT_EQ(document.Chosen(), 0u);
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Löschen");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Sind Sie sicher, dass Sie die gewählte Route samt Messungen löschen möchten?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);

    dialogs.Answers = {TAnswer::Yes};
    document.DeleteRoute();
    EXPECT_EQ(RouteNames(), std::vector<std::string>{"Süd"});
    EXPECT_EQ(document.Chosen(), TDocument::NoRoute);
    EXPECT_EQ(editorsClosed, 1);
    EXPECT_FALSE(document.NameEnabled());
    EXPECT_TRUE(MeasurementTitles().empty());
    EXPECT_FALSE(document.Messungen.CanAdd());
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(document.DocumentLines().front(), "<ROUTEDATA title=\"Süd\">");
}

TEST_F(DocumentTest, SaveKeepsTheChoiceAndWritesTheExactBytes) {
    document.SaveAs((folder.Path / "doc.xml").string());
    // A document without routes is an empty file.
    EXPECT_EQ(FileBytes(document.FileName()), "");
    EXPECT_FALSE(document.Modified());

    document.OpenLines(TwoRoutes);
    document.ChooseItem(1);
    document.Save();
    EXPECT_EQ(document.Chosen(), 1u);
    EXPECT_TRUE(document.Messungen.CanAdd());
    EXPECT_TRUE(document.NameEnabled());
    EXPECT_FALSE(document.Modified());
    EXPECT_TRUE(document.FormClose());
    EXPECT_TRUE(dialogs.Questions.empty());
    // No byte order mark, CR LF after every line, the last one too.
    EXPECT_EQ(FileBytes(document.FileName()), JoinLines(document.DocumentLines()));
    EXPECT_EQ(FileBytes(document.FileName()).substr(0, 12), "<ROUTEDATA t");
    EXPECT_EQ(FileBytes(document.FileName()).substr(FileBytes(document.FileName()).size() - 14),
              "</ROUTEDATA>\r\n");
}

// "Speichern" without a file name is "Speichern unter...": cancelled, nothing changes; with a
// name chosen, the document is written there.
TEST_F(DocumentTest, SaveWithoutAFileNameAsksForOne) {
    document.NewRoute();
    document.ChooseItem(0);
    dialogs.SaveFileAnswers = {std::nullopt};
    document.Save();
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_EQ(document.Chosen(), 0u);
    EXPECT_TRUE(document.FileName().empty());
    EXPECT_TRUE(document.Modified());

    const fs::path path = folder.Path / "neu.xml";
    dialogs.SaveFileAnswers = {path.string()};
    document.Save();
    EXPECT_EQ(document.FileName(), path.string());
    EXPECT_EQ(FileBytes(path), JoinLines(document.DocumentLines()));
    EXPECT_FALSE(document.Modified());
}

// A route whose text or records cannot be read is still chosen whole: the error is raised once
// everything is bound, the lists show its records, "+" adds to it, and what could not be read
// goes back into the file as it was.
TEST_F(DocumentTest, AChoiceThatFailsToReadIsStillComplete) {
    const TLineList lines{"<ROUTEDATA title=\"A\">",
                          " <ROUTE>",
                          "  A\t0\t100",
                          " </ROUTE>",
                          " <MESSUNGEN>",
                          "  <MESSUNG title=\"in A\" start=\"0\" reverse=\"false\">",
                          "  </MESSUNG>",
                          " </MESSUNGEN>",
                          "</ROUTEDATA>",
                          "<ROUTEDATA title=\"B\">",
                          " <ROUTE>",
                          "  B\t1e5,3\t0",
                          " </ROUTE>",
                          " <MESSUNGEN>",
                          "  <MESSUNG title=\"in B\" start=\"0\" reverse=\"false\">",
                          "  </MESSUNG>",
                          " </MESSUNGEN>",
                          " <ZAEHLUNGEN>",
                          "  <ZAEHLUNG title=\"kaputt\" start=\"0\" duration=\"\">",
                          "  </ZAEHLUNG>",
                          " </ZAEHLUNGEN>",
                          "</ROUTEDATA>"};
    document.OpenLines(lines);
    document.ChooseItem(0);
    ASSERT_EQ(MeasurementTitles(), std::vector<std::string>{"in A"});

    EXPECT_ANY_THROW(document.ChooseItem(1));
    EXPECT_EQ(document.Chosen(), 1u);
    EXPECT_EQ(document.NameText(), "B");
    EXPECT_TRUE(document.Route().Points.empty());
    EXPECT_EQ(MeasurementTitles(), std::vector<std::string>{"in B"});
    document.Messungen.AddItem()->SetTitle("neu in B");

    document.SaveAs((folder.Path / "doc.xml").string());
    TDocument reread;
    reread.OpenLines(ReadDocumentLines(document.FileName()));
    reread.ChooseItem(0);
    EXPECT_EQ(reread.Messungen.Items().size(), 1u);
    EXPECT_ANY_THROW(reread.ChooseItem(1));
    std::vector<std::string> titles;
    for (const TRecordItem* item : reread.Messungen.Items())
        titles.push_back(item->Title());
    EXPECT_EQ(titles, (std::vector<std::string>{"in B", "neu in B"}));
    const TLineList saved = ReadDocumentLines(document.FileName());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "  B\t1e5,3\t0"), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(),
                        "  <ZAEHLUNG title=\"kaputt\" start=\"0\" duration=\"\">"),
              saved.end());
}

TEST_F(DocumentTest, RenamingARouteIsUnsavedWork) {
    document.OpenLines(TwoRoutes);
    document.ChooseItem(0);
    document.SaveAs((folder.Path / "doc.xml").string());
    ASSERT_FALSE(document.Modified());
    // The chosen route "Nord" is given the name it has.
    document.RouteTitleChanged("Nord");
    EXPECT_FALSE(document.Modified());
    document.RouteTitleChanged("Nordost");
    EXPECT_TRUE(document.Modified());
}

TEST_F(DocumentTest, SaveAsAsksBeforeOverwritingAFile) {
    const fs::path existing = folder.Path / "da.xml";
    WriteBytes(existing, "alt");
    document.OpenLines(TwoRoutes);
    document.SaveAs((folder.Path / "vorher.xml").string());
    document.ChooseItem(0);

    dialogs.SaveFileAnswers = {std::nullopt}; // cancelled
    document.SaveAs();
    EXPECT_TRUE(dialogs.Questions.empty());

    dialogs.SaveFileAnswers = {existing.string()};
    dialogs.Answers = {TAnswer::No};
    document.SaveAs();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Überschreiben");
    EXPECT_EQ(dialogs.Questions[0].Message, "Die gewählte Datei existiert bereits. Überschreiben?");
    EXPECT_EQ(FileBytes(existing), "alt");
    EXPECT_EQ(document.FileName(), (folder.Path / "vorher.xml").string());
    EXPECT_EQ(document.Chosen(), 0u);
    EXPECT_TRUE(document.Modified());

    dialogs.SaveFileAnswers = {existing.string()};
    dialogs.Answers = {TAnswer::Yes};
    document.SaveAs();
    EXPECT_EQ(document.FileName(), existing.string());
    EXPECT_EQ(FileBytes(existing), JoinLines(document.DocumentLines()));
    EXPECT_FALSE(document.Modified());

    // A new name is saved without a question.
    dialogs.SaveFileAnswers = {(folder.Path / "neu.xml").string()};
    document.SaveAs();
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_TRUE(fs::exists(folder.Path / "neu.xml"));
}

TEST_F(DocumentTest, CloseAsksOnlyWhenModified) {
    document.OpenLines(TwoRoutes);
    EXPECT_TRUE(document.FormClose());
    document.ChooseItem(0);
    dialogs.Answers = {TAnswer::Abort};
    EXPECT_FALSE(document.FormClose());
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Schließen");
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem Schließen?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesSaveAbort);
    dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(document.FormClose());
}

// "Neu" and "Öffnen" ask before they throw away unsaved work; Abort leaves everything as it was.
TEST_F(DocumentTest, NewAndOpenAskAboutUnsavedWork) {
    const fs::path other = folder.Path / "anders.xml";
    WriteBytes(other, "<ROUTEDATA title=\"Anders\">\r\n</ROUTEDATA>\r\n");
    for (const char* command : {"Neu", "Öffnen"}) {
        document.OpenLines(TwoRoutes);
        const std::string old = (folder.Path / "alt.xml").string();
        document.SaveAs(old);
        document.ChooseItem(0);
        document.Messungen.AddItem();
        dialogs.Questions.clear();
        dialogs.FileDialogs.clear();

        dialogs.Answers = {TAnswer::Abort};
        dialogs.OpenFileAnswers = {other.string()};
        if (std::string(command) == "Neu")
            document.NewFile();
        else
            document.OpenFileWithDialog();
        ASSERT_EQ(dialogs.Questions.size(), 1u) << command;
        EXPECT_EQ(dialogs.Questions[0].Caption, command);
        EXPECT_EQ(dialogs.Questions[0].Message,
                  "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem fortfahren?");
        EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesSaveAbort);
        EXPECT_TRUE(dialogs.FileDialogs.empty()) << command;
        EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Süd"})) << command;
        EXPECT_EQ(document.Chosen(), 0u) << command;
        EXPECT_EQ(document.FileName(), old) << command;

        dialogs.Answers = {TAnswer::Yes};
        if (std::string(command) == "Neu") {
            document.NewFile();
            EXPECT_TRUE(RouteNames().empty());
            EXPECT_TRUE(document.FileName().empty());
        } else {
            document.OpenFileWithDialog();
            EXPECT_EQ(RouteNames(), std::vector<std::string>{"Anders"});
            EXPECT_EQ(document.FileName(), other.string());
        }
        EXPECT_EQ(document.Chosen(), TDocument::NoRoute) << command;
        EXPECT_FALSE(document.NameEnabled()) << command;
        EXPECT_FALSE(document.Messungen.CanAdd()) << command;
        // A document just made or read holds nothing unsaved.
        EXPECT_FALSE(document.Modified()) << command;
    }
}

// The three commands that ask before unsaved work is lost; whether each went on ("Öffnen"
// opens a document of the one route "Anders").
bool RunCommand(TDocument& document, const std::string& command) {
    if (command == "Schließen")
        return document.FormClose();
    if (command == "Neu") {
        document.NewFile();
        return document.Routes().empty();
    }
    document.OpenFileWithDialog();
    return document.Routes().size() == 1 && document.Routes()[0].Text == "Anders";
}

constexpr const char* OtherDocument = "<ROUTEDATA title=\"Anders\">\r\n</ROUTEDATA>\r\n";

const char* const AskingCommands[] = {"Neu", "Öffnen", "Schließen"};

// Choosing routes of a document read from its file, or a change undone, leaves nothing that a
// save would write differently: no command asks. A change that a save would write is asked
// about, with "Ja", "Speichern" and "Abbrechen".
TEST_F(DocumentTest, OnlyWorkThatASaveWouldWriteIsAskedAbout) {
    const fs::path path = folder.Path / "doc.xml";
    const fs::path other = folder.Path / "anders.xml";
    WriteBytes(path, JoinLines(TwoRoutes));
    WriteBytes(other, OtherDocument);
    for (const char* command : AskingCommands) {
        document.OpenFile(path.string());
        document.ChooseRoute(1);
        document.ChooseRoute(0);
        document.RouteTitleChanged("Nordost");
        document.RouteTitleChanged("Nord");
        dialogs.Questions.clear();
        dialogs.OpenFileAnswers = {other.string()};
        EXPECT_TRUE(RunCommand(document, command)) << command;
        EXPECT_TRUE(dialogs.Questions.empty()) << command;

        document.OpenFile(path.string());
        document.ChooseRoute(0);
        document.Zaehlungen.AddItem();
        dialogs.Answers = {TAnswer::Abort};
        EXPECT_FALSE(RunCommand(document, command)) << command;
        ASSERT_EQ(dialogs.Questions.size(), 1u) << command;
        EXPECT_EQ(dialogs.Questions[0].Caption, command);
        EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesSaveAbort);
        EXPECT_EQ(FileBytes(path), JoinLines(TwoRoutes)) << command;
    }
}

// "Speichern" in the question saves, then the command goes on. Without a file name it is
// "Speichern unter...": cancelled, the command goes on not. A save that fails is said, the file
// stays as it was and the command goes on not.
TEST(DocumentQuestion, SavingInTheQuestionSavesThenGoesOn) {
    ScriptedDialogs dialogs;
    TemporaryFolder folder;
    const fs::path path = folder.Path / "doc.xml";
    const fs::path other = folder.Path / "anders.xml";
    WriteBytes(other, OtherDocument);
    for (const char* command : AskingCommands) {
        const bool open = std::string(command) == "Öffnen";
        fs::remove_all(path);
        dialogs.Messages.clear();
        TDocument document;
        document.OpenLines(TwoRoutes);
        document.ChooseRoute(0);
        document.Zaehlungen.AddItem()->SetTitle("neu");
        // No file name: the save dialog, cancelled.
        dialogs.Answers = {TAnswer::Save};
        dialogs.SaveFileAnswers = {std::nullopt};
        dialogs.OpenFileAnswers = {other.string()};
        dialogs.FileDialogs.clear();
        EXPECT_FALSE(RunCommand(document, command)) << command;
        EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"}) << command;
        EXPECT_EQ(document.Zaehlungen.Items().size(), 1u) << command;
        EXPECT_FALSE(fs::exists(path));

        // A name chosen: saved there, then the command goes on.
        dialogs.Answers = {TAnswer::Save};
        dialogs.SaveFileAnswers = {path.string()};
        dialogs.OpenFileAnswers = {other.string()};
        dialogs.FileDialogs.clear();
        EXPECT_TRUE(RunCommand(document, command)) << command;
        EXPECT_EQ(dialogs.FileDialogs, open ? (std::vector<std::string>{"save", "open"})
                                            : std::vector<std::string>{"save"})
            << command;
        EXPECT_NE(FileBytes(path).find("<ZAEHLUNG title=\"neu\""), std::string::npos) << command;

        // With a file name "Speichern" saves there without a dialog.
        document.OpenFile(path.string());
        document.ChooseRoute(0);
        document.Messungen.AddItem()->SetTitle("dazu");
        dialogs.Answers = {TAnswer::Save};
        dialogs.OpenFileAnswers = {other.string()};
        dialogs.FileDialogs.clear();
        EXPECT_TRUE(RunCommand(document, command)) << command;
        EXPECT_NE(FileBytes(path).find("<MESSUNG title=\"dazu\""), std::string::npos) << command;
        EXPECT_EQ(dialogs.FileDialogs.size(), open ? 1u : 0u) << command;

        // The file has become a folder: the save fails, is said, and the command goes on not.
        document.OpenFile(path.string());
        document.ChooseRoute(0);
        document.Messungen.AddItem();
        fs::remove(path);
        fs::create_directory(path);
        dialogs.Answers = {TAnswer::Save};
        dialogs.OpenFileAnswers = {other.string()};
        EXPECT_FALSE(RunCommand(document, command)) << command;
        ASSERT_EQ(dialogs.Messages.size(), 1u) << command;
        EXPECT_NE(dialogs.Messages[0].find(path.string()), std::string::npos)
            << dialogs.Messages[0];
        EXPECT_EQ(dialogs.Messages[0].back(), '.');
        EXPECT_EQ(document.Messungen.Items().size(), 3u) << command;
        EXPECT_TRUE(fs::is_directory(path));
    }
}

TEST_F(DocumentTest, OpenWithoutUnsavedWorkAsksNothingAndCancelKeepsTheDocument) {
    document.OpenLines(TwoRoutes);
    dialogs.OpenFileAnswers = {std::nullopt};
    document.OpenFileWithDialog();
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"open"});
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"Nord", "Süd"}));
}

// The command line at start-up: no question, no dialog; a missing file reports its error after
// the route list has been emptied, and a save then creates the file.
TEST_F(DocumentTest, OpeningAMissingFileByNameThenSavingCreatesIt) {
    EXPECT_THROW(document.OpenFile((folder.Path / "fehlt.xml").string()), std::runtime_error);
    EXPECT_TRUE(document.Routes().empty());
    EXPECT_FALSE(document.Modified());
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    document.NewRoute();
    document.Save();
    EXPECT_EQ(FileBytes(document.FileName()).substr(0, 11), "<ROUTEDATA ");
}

TEST_F(DocumentTest, TopLevelElementsAreRoutesAndTextBetweenThemIsDropped) {
    document.OpenLines({"<ROUTEDATA title=\"a\">", "</ROUTEDATA>", "Text dazwischen",
                        "<ANDERS title=\"b\">", "</ANDERS>", "mehr", "<ROUTEDATA>",
                        "</ROUTEDATA>"});
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(document.DocumentLines(),
              (TLineList{"<ROUTEDATA title=\"a\">", "</ROUTEDATA>", "<ANDERS title=\"b\">",
                         "</ANDERS>", "<ROUTEDATA>", "</ROUTEDATA>"}));
    // A route element lacking its children gets them when it is chosen, at the end.
    document.ChooseItem(1);
    document.ChooseItem(TDocument::NoRoute);
    EXPECT_EQ(document.DocumentLines()[3], " <ROUTE>");
    EXPECT_EQ(document.DocumentLines()[7], " <ZAEHLUNGEN>");
}

// Past the twentieth syntax message the user may skip the rest; the file is read completely.
TEST_F(DocumentTest, ManySyntaxMessagesMayBeSkipped) {
    TLineList lines = {"<ROUTEDATA title=\"a\">"};
    for (int i = 0; i < 25; ++i)
        lines.push_back("</x>");
    lines.push_back("<ROUTEDATA title=\"b\">");
    lines.push_back("</ROUTEDATA>");
    for (const TAnswer answer : {TAnswer::Yes, TAnswer::No}) {
        dialogs.Messages.clear();
        dialogs.Questions.clear();
        dialogs.Answers = {answer};
        document.OpenLines(lines);
        EXPECT_EQ(RouteNames(), (std::vector<std::string>{"a", "b"}));
        ASSERT_EQ(dialogs.Questions.size(), 1u);
        EXPECT_EQ(dialogs.Questions[0].Message,
                  "Die Datei enthält 5 weitere Meldungen zu Syntaxfehlern. Sollen sie "
                  "übersprungen werden?");
        EXPECT_EQ(dialogs.Messages.size(), answer == TAnswer::Yes ? 20u : 25u);
        EXPECT_EQ(dialogs.Messages[0], "End-Tag \"</ROUTEDATA>\" erwartet, aber \"</x>\" gefunden "
                                       "(Zeile 1, Spalte 5)!");
    }
    // Twenty messages or fewer ask nothing.
    lines.erase(lines.begin() + 21, lines.begin() + 26);
    dialogs.Questions.clear();
    dialogs.Messages.clear();
    document.OpenLines(lines);
    EXPECT_TRUE(dialogs.Questions.empty());
    EXPECT_EQ(dialogs.Messages.size(), 20u);
}

// A failed save never destroys the previous file: it names the file and the reason, and the
// document stays modified.
TEST_F(DocumentTest, AFailedSaveKeepsTheOldFileAndStaysModified) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root: a read-only folder does not stop root from writing";
    const fs::path path = folder.Path / "doc.xml";
    WriteBytes(path, "alte Fassung\r\n");
    fs::permissions(folder.Path, fs::perms::owner_read | fs::perms::owner_exec);
    document.OpenLines(TwoRoutes);
    document.ChooseItem(0);
    try {
        document.SaveAs(path.string());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find("Keine Berechtigung"), std::string::npos) << message;
    }
    fs::permissions(folder.Path, fs::perms::owner_all);
    EXPECT_EQ(FileBytes(path), "alte Fassung\r\n");
    EXPECT_TRUE(document.Modified());
}

TEST_F(DocumentTest, ASaveOntoAFullFileSystemKeepsTheOldFile) {
    const fs::path mountPoint = folder.Path / "klein";
    fs::create_directories(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): the full file system is "
                        "not tested";
    const fs::path path = mountPoint / "doc.xml";
    WriteBytes(path, "alte Fassung\r\n");
    // A document larger than what is left.
    for (int i = 0; i < 40; ++i)
        document.NewRoute();
    for (auto& entry : document.Routes()) {
        auto* text = entry.Element->FindChild("ROUTE", 0);
        text->AppendChild(XML::TText::Create(TLineList(60, std::string(40, 'x'))));
    }
    std::string message;
    try {
        document.SaveAs(path.string());
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    const std::string oldBytes = FileBytes(path);
    ::umount(mountPoint.c_str());
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("Kein Speicherplatz"), std::string::npos) << message;
    EXPECT_EQ(oldBytes, "alte Fassung\r\n");
    EXPECT_TRUE(document.Modified());
}

// The windows of the chosen route's records are the document's: made once through the window
// service, told before their record is written back, and closed before their record goes.
TEST(DocumentWindows, AreMadeOnceToldOfTheWriteBackAndGoBeforeTheirRecords) {
    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    struct Window : IRecordWindow {
        Window(std::vector<std::string>& log, const TRecordItem& record)
            : Log(log), Record(record) {}
        ~Window() override { Log.push_back("close " + Record.Title()); }
        void Show() override { Log.push_back("show " + Record.Title()); }
        void BeforeWriteBack() override { Log.push_back("write " + Record.Title()); }
        std::vector<std::string>& Log;
        const TRecordItem& Record;
    };
    std::vector<std::string> log;
    const TRoute* routeSeen = nullptr;
    windows.MeasurementWindow = [&](TMeasurementRecord& record, const TRoute& route) {
        routeSeen = &route;
        return std::make_unique<Window>(log, record);
    };
    windows.CountWindow = [&](TCountRecord& record) {
        return std::make_unique<Window>(log, record);
    };
    // Declared after the log, so its windows go while the log is there.
    TDocument document;
    document.OpenLines(TwoRoutes);
    document.ChooseItem(0);
    TRecordItem& measurement = *document.Messungen.Items().at(0);
    document.Messungen.Open(measurement);
    document.Messungen.Open(measurement);
    EXPECT_EQ(routeSeen, &document.Route());
    EXPECT_NE(document.WindowOf(measurement), nullptr);
    TRecordItem* count = document.Zaehlungen.AddItem();
    count->SetTitle("Zählung");
    document.Zaehlungen.Open(*count);

    document.ChooseItem(1);
    EXPECT_EQ(log, (std::vector<std::string>{"show Fahrt 1", "show Fahrt 1", "show Zählung",
                                             "write Fahrt 1", "close Fahrt 1", "write Zählung",
                                             "close Zählung"}));

    // Deleting a record closes its window first; destroying the document closes the rest.
    document.ChooseItem(0);
    log.clear();
    document.Messungen.Open(*document.Messungen.Items().at(0));
    dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(document.Messungen.ConfirmDelete(*document.Messungen.Items().at(0)));
    EXPECT_EQ(log, (std::vector<std::string>{"show Fahrt 1", "close Fahrt 1"}));
    document.Zaehlungen.Open(*document.Zaehlungen.Items().at(0));
    log.clear();
    {
        TDocument other;
        other.OpenLines(TwoRoutes);
        other.ChooseItem(0);
        other.Messungen.Open(*other.Messungen.Items().at(0));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"show Fahrt 1", "close Fahrt 1"}));
}

} // namespace

namespace {

// A record window whose running work the test sets: a count that counts one vehicle each time
// the document asks it to store what it holds.
class RunningCountWindow : public IRecordWindow {
public:
    RunningCountWindow(TCountRecord& record, std::vector<std::string>& log)
        : Record(record), Log(log) {}
    ~RunningCountWindow() override { Log.push_back("close"); }
    void Show() override { Log.push_back("show"); }
    void BeforeWriteBack() override {
        Log.push_back("write");
        if (FailToWrite)
            throw std::runtime_error("Floating point overflow");
        if (Running)
            Record.Duration += 10; // the time counted so far
    }
    std::string PendingWork() const override {
        return Running ? "die Zählung \"" + Record.Title() + "\"" : std::string();
    }
    void EndPendingWork() override {
        Log.push_back("end");
        Running = false;
        if (FailToEnd)
            throw std::runtime_error("Floating point overflow");
    }
    TCountRecord& Record;
    std::vector<std::string>& Log;
    bool Running = true;
    bool FailToEnd = false;   // as a recording whose analysis fails when it stops
    bool FailToWrite = false; // as a window that cannot store its state
};

class DocumentWithWindows : public testing::Test {
protected:
    DocumentWithWindows() {
        windows.CountWindow = [this](TCountRecord& record) {
            auto window = std::make_unique<RunningCountWindow>(record, log);
            count = window.get();
            return window;
        };
        document.OpenLines(TwoRoutes);
        document.SaveAs((folder.Path / "doc.xml").string());
        document.ChooseItem(0);
        TRecordItem* record = document.Zaehlungen.AddItem();
        record->SetTitle("Kreuzung");
        document.Zaehlungen.Open(*record);
        log.clear();
    }

    ScriptedDialogs dialogs;
    ScriptedWindows windows;
    TemporaryFolder folder;
    std::vector<std::string> log;
    RunningCountWindow* count = nullptr;
    // Last, so that its windows go while the log is there.
    TDocument document;
};

// A save in the middle of a count writes what was counted so far and leaves the route chosen,
// the window open and the count running; what the count adds afterwards is unsaved work.
TEST_F(DocumentWithWindows, SavingLeavesTheChoiceTheWindowsAndARunningCountAsTheyWere) {
    document.Save();
    EXPECT_EQ(log, std::vector<std::string>{"write"});
    EXPECT_EQ(document.Chosen(), 0u);
    EXPECT_EQ(document.WindowOf(*document.Zaehlungen.Items().at(0)), count);
    EXPECT_TRUE(count->Running);
    EXPECT_FALSE(document.Modified());
    const std::string saved = FileBytes(document.FileName());
    EXPECT_NE(saved.find("<ZAEHLUNG title=\"Kreuzung\" start=\"0\" duration=\"10\">"),
              std::string::npos)
        << saved;

    // The count went on: the document differs from its file, and closing asks about both.
    dialogs.Answers = {TAnswer::Yes, TAnswer::Abort};
    EXPECT_FALSE(document.FormClose());
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[0].Message,
              "Noch nicht abgeschlossen: die Zählung \"Kreuzung\". Beim Fortfahren wird beendet "
              "oder verworfen, was nicht abgeschlossen ist. Trotzdem fortfahren?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesAbort);
    EXPECT_EQ(dialogs.Questions[1].Caption, "Schließen");

    // Saved again with the count ended, nothing is unsaved: closing asks nothing.
    count->Running = false;
    document.Save();
    dialogs.Questions.clear();
    EXPECT_TRUE(document.FormClose());
    EXPECT_TRUE(dialogs.Questions.empty());
    // Saving twice without a change gives the same bytes.
    const std::string once = FileBytes(document.FileName());
    document.Save();
    EXPECT_EQ(FileBytes(document.FileName()), once);
}

// Choosing another route, "Neu" and "Öffnen" while a count runs ask first; "Abbrechen" changes
// nothing, "Ja" ends the count and goes on. Choosing the route chosen already changes nothing.
TEST_F(DocumentWithWindows, CommandsThatWouldEndARunningCountAskFirst) {
    document.ChooseRoute(0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dialogs.Questions.empty());

    dialogs.Answers = {TAnswer::Abort};
    document.ChooseRoute(1);
    EXPECT_EQ(document.Chosen(), 0u);
    EXPECT_TRUE(count->Running);
    dialogs.Answers = {TAnswer::Closed};
    document.NewFile();
    EXPECT_EQ(document.Routes().size(), 2u);
    dialogs.Answers = {TAnswer::Abort};
    dialogs.OpenFileAnswers = {document.FileName()};
    document.OpenFileWithDialog();
    EXPECT_EQ(document.Routes().size(), 2u);
    EXPECT_TRUE(dialogs.FileDialogs.empty());
    ASSERT_EQ(dialogs.Questions.size(), 3u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Route wählen");
    EXPECT_EQ(dialogs.Questions[1].Caption, "Neu");
    EXPECT_EQ(dialogs.Questions[2].Caption, "Öffnen");
    EXPECT_TRUE(log.empty());

    dialogs.Answers = {TAnswer::Yes};
    document.ChooseRoute(1);
    EXPECT_EQ(document.Chosen(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"end", "write", "close"}));
}

// The file dialog of "Route aus GPX importieren…": its caption, the GPX files offered before
// all files, and the folder it starts in: the home folder while the document has no file, the
// document's folder once it has one, the folder of the file chosen at the last import after one
// (even when that file made no route), whatever the document's folder.
TEST_F(DocumentTest, TheImportsFileDialogIsNamedFilteredAndStartsWhereTheUserWas) {
    const fs::path home = folder.Path / "heim";
    const fs::path tracks = folder.Path / "spuren";
    fs::create_directories(home);
    fs::create_directories(tracks);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);

    document.ImportGpxRoute();
    document.SaveAs((folder.Path / "doc.xml").string());
    document.ImportGpxRoute();
    dialogs.OpenFileAnswers = {(tracks / "fehlt.gpx").string()};
    document.ImportGpxRoute();
    document.SaveAs((home / "doc.xml").string());
    document.ImportGpxRoute();
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");

    const std::vector<std::string> filters = {"GPX-Dateien (*.gpx)", "Alle Dateien (*)"};
    ASSERT_EQ(dialogs.OpenFileCalls.size(), 4u);
    for (const FileDialogCall& call : dialogs.OpenFileCalls) {
        EXPECT_EQ(call.Caption, "Route aus GPX importieren");
        EXPECT_EQ(call.Filters, filters);
    }
    EXPECT_EQ(dialogs.OpenFileCalls[0].Folder, home.string());
    EXPECT_EQ(dialogs.OpenFileCalls[1].Folder, folder.Path.string());
    EXPECT_EQ(dialogs.OpenFileCalls[2].Folder, folder.Path.string());
    EXPECT_EQ(dialogs.OpenFileCalls[3].Folder, tracks.string());
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{})) << "nothing was imported";
}

// A second import of the same track gets a name of its own: the track's name with the first
// number from 2 on that no route of the list has.
TEST_F(DocumentTest, AnImportedRouteGetsANameNoOtherRouteHas) {
    const fs::path gpx = fs::path(VM_EXAMPLES_DIR) / "gpx" / "cerknicko-jezero.gpx";
    const std::string name = ReadGpxRoute(gpx.string()).Name;
    document.ImportGpxRoute();
    dialogs.OpenFileAnswers = {gpx.string(), gpx.string()};
    document.ImportGpxRoute();
    document.ImportGpxRoute();
    document.RouteTitleChanged(name + " (3)");
    dialogs.OpenFileAnswers = {gpx.string()};
    document.ImportGpxRoute();
    EXPECT_EQ(RouteNames(), (std::vector<std::string>{name, name + " (3)", name + " (2)"}));
}

// A file with two or more tracks asks which one becomes the route, listed with name, points and
// length; "Abbrechen" imports nothing. A file with one track asks nothing.
TEST_F(DocumentTest, AFileWithSeveralTracksAsksWhichOne) {
    const fs::path tracks = fs::path(VM_TEST_DATA_DIR) / "gpx" / "tracks.gpx";
    const fs::path single = folder.Path / "eine.gpx";
    ASSERT_TRUE(fs::is_regular_file(tracks));
    WriteBytes(single, "<gpx><trk><name>Eine</name><trkseg>"
                       "<trkpt lat=\"46\" lon=\"14\"><ele>1</ele></trkpt>"
                       "<trkpt lat=\"46.001\" lon=\"14\"><ele>2</ele></trkpt>"
                       "</trkseg></trk></gpx>");
    dialogs.OpenFileAnswers = {tracks.string(), tracks.string(), single.string()};
    dialogs.ItemAnswers = {std::nullopt, 2};
    document.ImportGpxRoute();
    EXPECT_TRUE(document.Routes().empty());
    document.ImportGpxRoute();
    document.ImportGpxRoute();

    ASSERT_EQ(dialogs.ItemChoices.size(), 2u);
    for (const ItemChoice& choice : dialogs.ItemChoices) {
        EXPECT_EQ(choice.Caption, "Route aus GPX importieren");
        EXPECT_EQ(choice.Prompt, TDocument::GpxTrackPrompt);
        EXPECT_EQ(choice.Items, (std::vector<std::string>{"Hinweg – 3 Punkte – 1,0 km",
                                                          "Spur 3 – 2 Punkte – 0,5 km",
                                                          "Rückweg – 4 Punkte – 1,0 km"}));
    }
    ASSERT_EQ(RouteNames(),
              (std::vector<std::string>{"Rückweg", ReadGpxRoute(single.string()).Name}));
    document.ChooseItem(0);
    EXPECT_EQ(document.Route().BuildText(), ReadGpxRoute(tracks.string(), {}, 2).Text);
    EXPECT_TRUE(dialogs.Warnings.empty());
}

// The text of a track in the list: an unnamed one by its number, lengths rounded to 100 m with
// a decimal comma, an unknown length said so.
TEST(DocumentGpxTrackItem, NamesPointsAndLength) {
    const struct {
        TGpxTrack Track;
        std::string Expected;
    } cases[] = {
        {{"Hinweg", 2, true, 3, 1001.875}, "Hinweg – 3 Punkte – 1,0 km"},
        {{"", 7, true, 2, 12345.0}, "Spur 7 – 2 Punkte – 12,3 km"},
        {{"", 1, false, 55, 6650.0}, "Route 1 – 55 Punkte – 6,7 km"},
        {{"Kurz", 1, true, 2, 40.0}, "Kurz – 2 Punkte – 0,0 km"},
        {{"Kaputt", 1, true, 4, std::nan("")}, "Kaputt – 4 Punkte – Länge unbekannt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDocument::GpxTrackItem(c.Track), c.Expected);
}

// "Route aus GPX importieren…": a file that makes no route is answered with its message (with
// the warning icon) and changes nothing; the new route is chosen only after the question about the
// running count
// ("Abbrechen" changes nothing), then it holds the file's text, is unsaved work and shows in the
// route editor at once. The route is written as any other.
TEST_F(DocumentWithWindows, AGpxRouteIsImportedIntoANewRouteShownInTheEditor) {
    std::vector<TLineList> editorTexts;
    struct Editor : IRecordWindow {
        Editor(TRoute& route, std::vector<TLineList>& shown) : Route(route), Shown(shown) {}
        void Show() override { Shown.push_back(Route.TextToStore()); }
        TRoute& Route;
        std::vector<TLineList>& Shown;
    };
    windows.RouteEditor = [&](TRoute& route) {
        return std::make_unique<Editor>(route, editorTexts);
    };
    document.Save();
    const std::string saved = FileBytes(document.FileName());
    const fs::path gpx = fs::path(VM_EXAMPLES_DIR) / "gpx" / "cerknicko-jezero.gpx";
    const fs::path notGpx = folder.Path / "kaputt.gpx";
    WriteBytes(notGpx, "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\">");

    dialogs.OpenFileAnswers = {notGpx.string()};
    document.ImportGpxRoute();
    // A refusal carries the warning icon.
    EXPECT_TRUE(dialogs.Messages.empty());
    ASSERT_EQ(dialogs.Warnings.size(), 1u);
    EXPECT_NE(dialogs.Warnings[0].find(notGpx.string()), std::string::npos) << dialogs.Warnings[0];
    dialogs.Answers = {TAnswer::Abort};
    dialogs.OpenFileAnswers = {gpx.string()};
    document.ImportGpxRoute();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, TDocument::GpxImportCaption);
    EXPECT_EQ(document.Routes().size(), 2u);
    EXPECT_EQ(document.Chosen(), 0u);
    EXPECT_TRUE(count->Running);
    EXPECT_TRUE(editorTexts.empty());
    EXPECT_FALSE(document.Modified());

    dialogs.Answers = {TAnswer::Yes};
    dialogs.OpenFileAnswers = {gpx.string()};
    document.ImportGpxRoute();
    const TGpxRoute expected = ReadGpxRoute(gpx.string());
    ASSERT_EQ(document.Routes().size(), 3u);
    EXPECT_EQ(document.Chosen(), 2u);
    EXPECT_EQ(document.Routes()[2].Text, expected.Name);
    // The count ended as "Ja" ends it, then its window went with the choice of another route.
    EXPECT_EQ(log, (std::vector<std::string>{"write", "end", "write", "close"}));
    EXPECT_TRUE(document.Modified());
    EXPECT_EQ(editorTexts, std::vector<TLineList>{expected.Text});
    EXPECT_EQ(document.Route().BuildText(), expected.Text);
    EXPECT_EQ(document.Routes()[2].Element->FindChild("ROUTE", 0)->TextContent(true),
              expected.Text);
    EXPECT_TRUE(dialogs.Messages.empty()) << "the text passes the route's checks";
    EXPECT_EQ(dialogs.Warnings.size(), 1u);

    document.Save();
    TDocument reread;
    reread.OpenLines(ReadDocumentLines(document.FileName()));
    ASSERT_EQ(reread.Routes().size(), 3u);
    reread.ChooseItem(2);
    EXPECT_EQ(reread.Route().BuildText(), expected.Text);
    EXPECT_NE(FileBytes(document.FileName()).find(saved.substr(0, saved.rfind("</ROUTEDATA>"))),
              std::string::npos)
        << "the routes before stay as they were";
}

// A file cut off inside an element opens as far as it goes, and a message after the syntax
// messages says so, naming the element and its line; skipping the syntax messages does not skip
// it.
TEST(DocumentDamagedFile, AFileCutOffInsideAnElementSaysSo) {
    ScriptedDialogs dialogs;
    TDocument document;
    const TLineList cut{"<ROUTEDATA title=\"A\">", " <MESSUNGEN>",
                        "  <MESSUNG title=\"x\" start=\"0\" reverse=\"false\">", "   0\t1"};
    document.OpenLines(cut);
    ASSERT_EQ(document.Routes().size(), 1u);
    EXPECT_EQ(dialogs.Messages,
              std::vector<std::string>{"Die Datei endet innerhalb des Elements \"MESSUNG\" aus "
                                       "Zeile 2; sie ist unvollständig!"});

    TLineList damaged(30, "</x>");
    damaged.insert(damaged.end(), cut.begin(), cut.end());
    dialogs.Messages.clear();
    dialogs.Answers = {TAnswer::Yes}; // skip the rest of the syntax messages
    document.OpenLines(damaged);
    ASSERT_EQ(dialogs.Messages.size(), TDocument::MessagesBeforeSkip + 1);
    EXPECT_EQ(dialogs.Questions.back().Message,
              "Die Datei enthält 10 weitere Meldungen zu Syntaxfehlern. Sollen sie übersprungen "
              "werden?");
    EXPECT_EQ(dialogs.Messages.back(), "Die Datei endet innerhalb des Elements \"MESSUNG\" aus "
                                       "Zeile 32; sie ist unvollständig!");
}

// An error while the work ends (a recording whose analysis fails as it stops) does not stop the
// change of route the user agreed to; the error is raised afterwards.
TEST_F(DocumentWithWindows, AnErrorWhileWorkEndsDoesNotStopTheChoice) {
    count->FailToEnd = true;
    dialogs.Answers = {TAnswer::Yes};
    EXPECT_THROW(document.ChooseRoute(1), std::runtime_error);
    EXPECT_EQ(document.Chosen(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"end", "write", "close"}));
}

// Opening or "Neu" never raises an error of the document that goes: a window that cannot store
// its state is asked about (there may be something to lose), then the document goes with it.
TEST_F(DocumentWithWindows, OpeningNeverRaisesAnErrorOfTheDocumentThatGoes) {
    const fs::path other = folder.Path / "anders.xml";
    WriteBytes(other, "<ROUTEDATA title=\"Anders\">\r\n</ROUTEDATA>\r\n");
    count->FailToWrite = true;
    dialogs.Answers = {TAnswer::Yes, TAnswer::Yes};
    dialogs.OpenFileAnswers = {other.string()};
    EXPECT_NO_THROW(document.OpenFileWithDialog());
    ASSERT_EQ(document.Routes().size(), 1u);
    EXPECT_EQ(document.Routes()[0].Text, "Anders");
    EXPECT_EQ(document.FileName(), other.string());
    ASSERT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.Questions[1].Message,
              "Möglicher Weise liegen ungesicherte Änderungen vor. Trotzdem fortfahren?");
    EXPECT_EQ(log.back(), "close");
    EXPECT_TRUE(document.Zaehlungen.Items().empty());

    document.ChooseItem(0);
    TRecordItem* record = document.Zaehlungen.AddItem();
    document.Zaehlungen.Open(*record);
    count->FailToWrite = true;
    dialogs.Answers = {TAnswer::Yes, TAnswer::Yes};
    EXPECT_NO_THROW(document.NewFile());
    EXPECT_TRUE(document.Routes().empty());
}

// A record of the chosen route that cannot be read never blocks "Neu", "Öffnen" or closing.
TEST(DocumentDamagedRecord, NeverBlocksNewOpenOrClose) {
    ScriptedDialogs dialogs;
    TemporaryFolder folder;
    const fs::path other = folder.Path / "anders.xml";
    WriteBytes(other, "<ROUTEDATA title=\"Anders\">\r\n</ROUTEDATA>\r\n");
    const TLineList damaged{"<ROUTEDATA title=\"A\">",
                            " <ZAEHLUNGEN>",
                            "  <ZAEHLUNG title=\"kaputt\" start=\"0\" duration=\"\">",
                            "  </ZAEHLUNG>",
                            " </ZAEHLUNGEN>",
                            "</ROUTEDATA>"};
    TDocument document;
    document.OpenLines(damaged);
    EXPECT_ANY_THROW(document.ChooseItem(0));
    dialogs.OpenFileAnswers = {other.string()};
    dialogs.Answers = {TAnswer::Yes};
    document.OpenFileWithDialog();
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"open"});
    ASSERT_EQ(document.Routes().size(), 1u);
    EXPECT_EQ(document.Routes()[0].Text, "Anders");

    document.OpenLines(damaged);
    EXPECT_ANY_THROW(document.ChooseItem(0));
    dialogs.Answers = {TAnswer::Yes};
    document.NewFile();
    EXPECT_TRUE(document.Routes().empty());

    document.OpenLines(damaged);
    EXPECT_ANY_THROW(document.ChooseItem(0));
    dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(document.FormClose());
}

} // namespace
