#pragma once

#include "foundation/Services.h"

class QWidget;

// The dialog service of the program: modal Qt message boxes, confirmation dialogs and file
// dialogs, the list choice.
class QtDialogs : public IDialogs {
public:
    void ShowMessage(const std::string& text) override;
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override;
    bool ReportError(const std::string& text) override;
    bool ChooseOpenFile(std::string& fileName) override;
    bool ChooseSaveFile(std::string& fileName) override;
    void ShowError(const std::string& text) override;
    bool ChooseOpenFileIn(const std::string& caption, const std::vector<std::string>& filters,
                          const std::string& folder, std::string& fileName) override;
    // A dialog with the prompt above a list of the items and "OK" and "Abbrechen"; the first
    // item is selected, a double click chooses an item at once.
    std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& prompt,
                                          const std::vector<std::string>& items) override;

private:
    // The question before unsaved work is lost: "Ja", "Speichern", "Abbrechen" (the default).
    static TAnswer AskYesSaveAbort(const std::string& caption, const std::string& message);
};
