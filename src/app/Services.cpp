/*
 * Keeps the dialogs and the clock that the rest of the program reaches through Dialogs() and
 * Clock(). Each accessor returns the installed object, or the built-in default while its pointer
 * is null, so both work before anything is installed. The setters store only the pointer: the
 * caller keeps ownership and must pass null or a replacement before destroying the object.
 */
#include "app/Services.h"

#include "app/DateTime.h"

#include <cstdio>

namespace {

class StandardErrorDialogs : public IDialogs {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // Nobody is asked: the question is printed and the answer is Closed at once.
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
        return TAnswer::Closed;
    }
    bool ReportError(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        // True lets VmApplication::notify carry on after the error.
        return true;
    }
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

IDialogs& Dialogs() { return installedDialogs ? *installedDialogs : defaultDialogs; }
IClock& Clock() { return installedClock ? *installedClock : defaultClock; }
void SetDialogs(IDialogs* dialogs) { installedDialogs = dialogs; }
void SetClock(IClock* clock) { installedClock = clock; }

// An empty message becomes a lone ".".
std::string ErrorDialogText(const std::string& message) {
    if (!message.empty() && message.back() == '.')
        return message;
    return message + ".";
}
