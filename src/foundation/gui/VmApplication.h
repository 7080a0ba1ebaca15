#pragma once

#include <QApplication>

#include <functional>
#include <set>
#include <string>
#include <utility>

// The application object. It is the one place where exceptions stop: an error raised inside the
// handler of a user action ends that action and is shown in the error dialog, after which the
// program goes on with the state reached or, on Cancel, ends at once without saving. Cancel asks
// MayEnd first: with unsaved work the user may still decline, and the program goes on.
//
// Errors while painting or in a timer reach the same dialog, but they could come back with
// every repaint or tick and so never let the user out of the dialogs: each such error is shown
// once for its widget, and a paint error only after the painting is over. An error raised while
// the error dialog itself is open is not shown again either; it goes to standard error.
class VmApplication : public QApplication {
    Q_OBJECT
public:
    // Also installs Qt's German translations (the standard buttons and dialogs read German) and
    // the German locale for the date fields; number texts never go through the locale.
    VmApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Asked when the user chose to end the program in the error dialog: true when it may end now
    // (the main window asks about unsaved work). Not set, the program ends at once.
    std::function<bool()> MayEnd;

private:
    void Report(const std::string& message);

    bool reporting_ = false;
    std::set<std::pair<const QObject*, std::string>> repeatingErrorsShown_;
};
