/*
 * Wraps the delivery of events so that an exception from a handler is reported through Dialogs()
 * instead of leaving notify.
 */
#include "app/gui/VmApplication.h"

#include "app/Services.h"

#include <cstdlib>
#include <exception>

VmApplication::VmApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Verkehrsmessung");
    setApplicationDisplayName("Verkehrsmessung");
}

bool VmApplication::notify(QObject* receiver, QEvent* event) {
    // Copied out of the exception, which is gone once its catch block ends.
    std::string message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unbekannter Fehler";
    }
    // _Exit runs no destructors and no exit handlers.
    if (!Dialogs().ReportError(ErrorDialogText(message)))
        std::_Exit(EXIT_FAILURE);
    return false;
}
