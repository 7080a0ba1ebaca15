/*
 * Hands out the installed dialog and clock services, or defaults that need no window. Dialogs()
 * and Clock() look up the installed pointer on each call, so a newly set service takes effect at
 * once, while a reference kept from an earlier call still names the old one.
 */
#include "foundation/Services.h"

#include "foundation/DateTime.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

class StandardErrorDialogs : public IDialogs {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
        return AnswerWithoutUser(buttons);
    }
    bool ReportError(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return true;
    }
    bool ChooseOpenFile(std::string&) override { return false; }
    bool ChooseSaveFile(std::string&) override { return false; }
};

class SystemClock : public IClock {
public:
    double Now() override { return SystemNow(); }
};

StandardErrorDialogs defaultDialogs;
SystemClock defaultClock;
IDialogs* installedDialogs = nullptr;
IClock* installedClock = nullptr;

} // namespace

IDialogs& Dialogs() {
    return installedDialogs ? *installedDialogs : defaultDialogs;
}
IClock& Clock() {
    return installedClock ? *installedClock : defaultClock;
}
void SetDialogs(IDialogs* dialogs) {
    installedDialogs = dialogs;
}
void SetClock(IClock* clock) {
    installedClock = clock;
}

std::string ErrorDialogText(const std::string& message) {
    // An empty message becomes a lone "."; the emptiness test comes first because back() needs at
    // least one character.
    if (!message.empty() && message.back() == '.')
        return message;
    return message + ".";
}

bool ChooseFileToWrite(std::string& fileName) {
    // The dialog works on a copy, so fileName stays unchanged when the user cancels or declines to
    // overwrite.
    std::string chosen = fileName;
    if (!Dialogs().ChooseSaveFile(chosen))
        return false;
    // With an error code, exists() reports a failed check by returning false instead of throwing,
    // and no question is asked.
    std::error_code error;
    if (std::filesystem::exists(chosen, error) &&
        !Consents(Dialogs().Ask("Überschreiben",
                                "Die gewählte Datei existiert bereits. Überschreiben?",
                                TButtons::YesNo),
                  TAnswer::No))
        return false;
    fileName = chosen;
    return true;
}
