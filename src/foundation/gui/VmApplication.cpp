/*
 * Wraps the delivery of events so that an exception from a handler becomes an error report instead
 * of leaving the event loop. notify sorts the errors: most go straight to Report, paint errors go
 * there through a zero timer, and repeated paint or timer errors go to standard error. Report
 * shows one dialog at a time, guarded by reporting_, and may end the process.
 */
#include "foundation/gui/VmApplication.h"

#include "foundation/Services.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A translation that cannot be loaded is not an error: Qt's own texts then stay untranslated. An
// installed translator must live on, so the application owns it.
void InstallGermanTranslations(QApplication& application) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::German), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

bool IsPaint(const QEvent* event) {
    return event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
           event->type() == QEvent::UpdateLater;
}

} // namespace

VmApplication::VmApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Verkehrsmessung");
    setApplicationDisplayName("Verkehrsmessung");
    InstallGermanTranslations(*this);
}

bool VmApplication::notify(QObject* receiver, QEvent* event) {
    std::string message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unbekannter Fehler";
    }
    const bool paint = IsPaint(event);
    if (paint || event->type() == QEvent::Timer) {
        // insert yields false for a pair already in the set. The same message from the same
        // receiver is therefore only printed, while a different message still gets its dialog.
        if (!repeatingErrorsShown_.insert({receiver, message}).second) {
            std::fprintf(stderr, "%s\n", ErrorDialogText(message).c_str());
            return false;
        }
    }
    if (paint) {
        // A modal dialog in the middle of painting would paint again under it.
        QTimer::singleShot(0, this, [this, message] { Report(message); });
        return false;
    }
    Report(message);
    return false;
}

void VmApplication::Report(const std::string& message) {
    const std::string text = ErrorDialogText(message);
    if (reporting_) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    reporting_ = true;
    const bool goOn = Dialogs().ReportError(text);
    // The question about unsaved work is part of the dialog: an error raised while it is open
    // is not shown over it either.
    const bool end = !goOn && (!MayEnd || MayEnd());
    reporting_ = false;
    // Ends the process without running destructors or exit handlers, so nothing is saved on the
    // way out.
    if (end)
        std::_Exit(EXIT_FAILURE);
}
