// verkehrsmessung: the desktop program. Its only argument, when given and not empty, is the
// document to open at start-up.
#include "document/RecoveryOffer.h"
#include "document/WindowService.h"
#include "document/gui/MainWindow.h"
#include "document/gui/QtWindows.h"
#include "foundation/gui/QtDialogs.h"
#include "foundation/gui/VmApplication.h"
#include "recovery/RecoveryRecord.h"

#include <QTimer>

#include <string>

int main(int argc, char** argv) {
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    QtWindows windows;
    SetWindows(&windows);
    int result = 0;
    {
        MainWindow mainWindow;
        // Closing the main window ends the program, whatever record windows are open.
        QObject::connect(&mainWindow, &MainWindow::Closed, &app, &QApplication::quit);
        // Ending the program from the error dialog asks about unsaved work as closing does.
        app.MayEnd = [&mainWindow] { return mainWindow.Document.FormClose(); };
        mainWindow.show();
        // The work of a program that ended without saving it is offered first; a document
        // restored takes the place of the one the command line names. Opened from the event
        // loop, so an error (a missing file) reaches the error dialog like that of any
        // command, and the window shows the empty document.
        const std::string fileName = argc > 1 ? argv[1] : "";
        const std::string recoveryFolder = RecoveryFolder();
        mainWindow.Document.SetRecoveryFolder(recoveryFolder);
        QTimer::singleShot(0, &mainWindow, [&mainWindow, fileName, recoveryFolder] {
            if (!OfferRecovery(mainWindow.Document, recoveryFolder))
                mainWindow.OpenCommandLineFile(fileName);
        });
        result = app.exec();
        app.MayEnd = nullptr;
    }
    SetWindows(nullptr);
    SetDialogs(nullptr);
    return result;
}
