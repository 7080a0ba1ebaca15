#pragma once

#include "foundation/Services.h"

class QWidget;

// The dialog service of the program: modal Qt message boxes, confirmation dialogs and file
// dialogs.
class QtDialogs : public IDialogs {
public:
    void ShowMessage(const std::string& text) override;
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override;
    bool ReportError(const std::string& text) override;
    bool ChooseOpenFile(std::string& fileName) override;
    bool ChooseSaveFile(std::string& fileName) override;

private:
    // The question before unsaved work is lost: "Ja", "Speichern", "Abbrechen" (the default).
    static TAnswer AskYesSaveAbort(const std::string& caption, const std::string& message);
};
