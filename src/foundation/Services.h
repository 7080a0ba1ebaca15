#pragma once

// The services through which the logic reaches the user and the clock. The program installs the
// Qt implementations at start-up; tests install scripted ones (tests/support), so no test ever
// blocks on a modal dialog or depends on the real time, and the core runs without any window at all
// (the report program, tests without a display).
//
// Only the logic that owns a conversation asks through the dialogs: a window's logic, the Qt
// layer, the document and the record lists. Records and computations return their faults, and
// the build keeps them from naming the dialogs (cmake/CheckDialogs.cmake).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The fixed sets of buttons a confirmation dialog offers. YesSaveAbort is the question before
// unsaved work would be lost: "Ja" goes on and throws it away, "Speichern" saves first and then
// goes on, "Abbrechen" (the default button) changes nothing. YesNoDiscard ("Ja", "Nein",
// "Verwerfen") is the offer of a recovery record at start-up.
enum class TButtons { YesNo, YesAbort, AbortIgnore, YesSaveAbort, YesNoDiscard };

// What the user did with a confirmation dialog. Closed: the dialog went away without a button.
enum class TAnswer { Yes, No, Abort, Ignore, Save, Closed, Discard };

// A question is answered by a button: only the declining button that the caller names declines,
// the other ones consent (a caller that offers Save tells it from Yes itself). A dialog closed
// without an answer (Escape, the window's close button) declines too: nothing may happen that
// the user did not choose.
inline bool Consents(TAnswer answer, TAnswer declining) {
    return answer != declining && answer != TAnswer::Closed;
}

// The answer of a service that cannot ask anyone (no window layer, a benchmark): Yes to Yes/No,
// Yes/Abort and Yes/Save/Abort, so the command is carried out as it would be without the
// question, Abort to Abort/Ignore, so a faulty log line stops the reading instead of being
// passed over, and No to Yes/No/Discard, so a recovery record stays for a start with a user.
inline TAnswer AnswerWithoutUser(TButtons buttons) {
    if (buttons == TButtons::YesNoDiscard)
        return TAnswer::No;
    return buttons == TButtons::AbortIgnore ? TAnswer::Abort : TAnswer::Yes;
}

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A modal message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal confirmation dialog with a caption, a message and a fixed set of buttons.
    virtual TAnswer Ask(const std::string& caption, const std::string& message,
                        TButtons buttons) = 0;
    // The error dialog of the error net: the text and the choice between going on (true) and
    // ending the program at once (false).
    virtual bool ReportError(const std::string& text) = 0;
    // The open-file and save-file dialogs (no filter, no default extension): true with the
    // chosen name in `fileName`, false when the user cancels. `fileName` comes in as the
    // name to start from (may be empty).
    virtual bool ChooseOpenFile(std::string& fileName) = 0;
    virtual bool ChooseSaveFile(std::string& fileName) = 0;

    // A modal message box about a fault, with the warning icon and an OK button. A service
    // that draws no icons shows it as ShowMessage does.
    virtual void ShowError(const std::string& text) { ShowMessage(text); }
    // The open-file dialog of a command that reads one kind of file: its caption, its filters
    // ("GPX-Dateien (*.gpx)", the first one chosen at the start) and the folder it starts in.
    // True with the chosen name in `fileName`, false when the user cancels. A service without
    // such a dialog offers its plain ChooseOpenFile.
    virtual bool ChooseOpenFileIn(const std::string& caption,
                                  const std::vector<std::string>& filters,
                                  const std::string& folder, std::string& fileName) {
        (void)caption;
        (void)filters;
        (void)folder;
        return ChooseOpenFile(fileName);
    }
    // A modal list of `items` (at least one) under a caption and a prompt: the index of the
    // item the user chose, or nullopt when the user cancels. A service that cannot ask anyone
    // takes the first item, so the command is carried out as it would be without the question.
    virtual std::optional<std::size_t> ChooseItem(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::vector<std::string>& items) {
        (void)caption;
        (void)prompt;
        if (items.empty())
            return std::nullopt;
        return 0;
    }
};

// The save-file dialog for a file about to be written, then, when the chosen file exists, the
// question "Überschreiben" (Yes/No): true with the name in `fileName` when the file may be
// written, false when the user cancels the dialog or answers No.
bool ChooseFileToWrite(std::string& fileName);

// The text the error dialog shows for an error message: a full stop is added when it lacks one.
std::string ErrorDialogText(const std::string& message);

class IClock {
public:
    virtual ~IClock() = default;
    // Now as a date-time: days since 1899-12-30, local time, the fraction being the time of day.
    virtual double Now() = 0;
};

// The installed services. Before anything is installed, Dialogs() writes messages to standard
// error, answers every question with AnswerWithoutUser and cancels the file dialogs, and Clock()
// reads the system clock.
IDialogs& Dialogs();
IClock& Clock();
// Installs a service (not owned); nullptr returns to the default.
void SetDialogs(IDialogs* dialogs);
void SetClock(IClock* clock);
