// verkehrsmessung: the desktop program. Its only argument, when given and not empty, is the
// document to open at start-up; --version prints the version instead and opens no window.
// With "--pdf AUSGABE.pdf DOKUMENT [ROUTE]" it writes the report of the document's routes as
// PDF instead and ends, without a window and without a display.
#include "document/RecoveryOffer.h"
#include "document/WindowService.h"
#include "document/gui/MainWindow.h"
#include "document/gui/QtWindows.h"
#include "foundation/gui/QtDialogs.h"
#include "foundation/gui/VmApplication.h"
#include "programs/PdfReport.h"
#include "programs/Version.h"
#include "recovery/RecoveryRecord.h"

#include <QByteArray>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Answered before the application exists, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("verkehrsmessung %s\n", VersionNumber);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == PdfOption) {
        // No display is needed for a PDF: offscreen unless a platform is asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
        VmApplication app(argc, argv);
        return WritePdfReport(std::vector<std::string>(argv + 2, argv + argc), std::cerr);
    }
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    QtWindows windows;
    SetWindows(&windows);
    int result = 0;
    {
        MainWindow mainWindow;
        // The reports of the records' windows name the document and the chosen route.
        windows.Document = &mainWindow.Document;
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
        windows.Document = nullptr;
    }
    SetWindows(nullptr);
    SetDialogs(nullptr);
    return result;
}
