// verkehrsmessung-screenshots: renders the program's windows offscreen with the example document
// and saves them as PNG files for the README and the guide. Run it through
// scripts/screenshots.sh, which builds it and sets the offscreen platform.
//
// Usage: verkehrsmessung-screenshots EXAMPLE_DOCUMENT OUTPUT_FOLDER

#include "count/CountRecord.h"
#include "document/gui/MainWindow.h"
#include "document/gui/QtWindows.h"
#include "foundation/Services.h"
#include "foundation/gui/QtDialogs.h"
#include "foundation/gui/RecordListPanel.h"
#include "foundation/gui/VmApplication.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/MeasurementWindow.h"
#include "measurement/gui/VehicleDialog.h"
#include "routes/Route.h"
#include "study/gui/StudyWindow.h"

#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool Save(QWidget& window, const std::string& folder, const char* name) {
    QCoreApplication::processEvents();
    const std::string path = folder + "/" + name;
    if (!window.grab().save(QString::fromStdString(path))) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: %s BEISPIELDOKUMENT AUSGABEORDNER\n", argv[0]);
        return 2;
    }
    VmApplication app(argc, argv);
    QtDialogs dialogs;
    SetDialogs(&dialogs);
    QtWindows windows;
    SetWindows(&windows);
    const std::string folder = argv[2];
    bool saved = true;
    {
        MainWindow form;
        form.show();
        form.OpenCommandLineFile(argv[1]);
        QListWidget* routes = form.routeList;
        if (routes->count() > 0)
            QTest::mouseClick(routes->viewport(), Qt::LeftButton, {},
                              routes->visualItemRect(routes->item(0)).center());
        saved = Save(form, folder, "hauptfenster.png") && saved;

        // The measurement window of the route's first measurement with both diagrams, opened
        // as the user opens it: "..." in the first row of the measurement list.
        const std::vector<RecordRow*> rows = form.measurementList->Rows();
        if (!rows.empty()) {
            QTest::mouseClick(rows.front()->openButton, Qt::LeftButton);
            TRecordItem* record = rows.front()->Record;
            if (auto* window = dynamic_cast<MeasurementWindow*>(form.Document.WindowOf(*record))) {
                // The figures follow once the analysis, which runs on the window's worker
                // thread, has ended.
                if (!QTest::qWaitFor([window] { return !window->Logic.AnalysisPending(); }))
                    std::fprintf(stderr, "Die Tabelle nach Ursachen blieb grau\n");
                saved = Save(*window, folder, "messfenster.png") && saved;
                // Its dialog "Fahrzeug…" with the measurement's vehicle.
                VehicleDialog dialog(window->Logic.Record().Vehicle, window);
                dialog.show();
                saved = Save(dialog, folder, "fahrzeug.png") && saved;
            } else {
                std::fprintf(stderr, "Das Messfenster hat sich nicht geöffnet\n");
                saved = false;
            }
        }

        // The counting window of the first count that has the moments of its vehicles (the
        // example's morning count, on its second route), with its table of intervals; without
        // one, of the first route's first count.
        TRecordItem* shown = nullptr;
        for (int row = 0; row < routes->count() && shown == nullptr; ++row) {
            QTest::mouseClick(routes->viewport(), Qt::LeftButton, {},
                              routes->visualItemRect(routes->item(row)).center());
            for (TRecordItem* item : form.Document.Zaehlungen.Items())
                if (shown == nullptr && static_cast<TCountRecord*>(item)->Moments)
                    shown = item;
        }
        if (shown == nullptr && routes->count() > 0) {
            QTest::mouseClick(routes->viewport(), Qt::LeftButton, {},
                              routes->visualItemRect(routes->item(0)).center());
            const std::vector<TRecordItem*> counts = form.Document.Zaehlungen.Items();
            if (!counts.empty())
                shown = counts.front();
        }
        if (shown != nullptr) {
            form.Document.OpenRecord(*shown);
            if (auto* window = dynamic_cast<QWidget*>(form.Document.WindowOf(*shown)))
                saved = Save(*window, folder, "zaehlfenster.png") && saved;
        }

        // The route editor of the example's route imported from a GPX track (its name ends in
        // "(GPX)"), as "Route aus GPX importieren…" leaves it.
        const auto clickRoute = [routes](int row) {
            QTest::mouseClick(routes->viewport(), Qt::LeftButton, {},
                              routes->visualItemRect(routes->item(row)).center());
        };
        for (int row = 0; row < routes->count(); ++row) {
            if (!routes->item(row)->text().endsWith("(GPX)"))
                continue;
            clickRoute(row);
            form.Document.EditRoute();
            if (auto* editor = dynamic_cast<QWidget*>(form.Document.RouteEditorWindow()))
                saved = Save(*editor, folder, "gpx-route.png") && saved;
            break;
        }

        // The study of the route with the most measurements (the example's "Stadtring Nord"),
        // opened with "Studie…" of the main window, once its runs are analysed.
        int studied = -1;
        std::size_t most = 0;
        for (int row = 0; row < routes->count(); ++row) {
            clickRoute(row);
            if (form.Document.Messungen.Items().size() > most) {
                most = form.Document.Messungen.Items().size();
                studied = row;
            }
        }
        if (studied >= 0) {
            clickRoute(studied);
            QTest::mouseClick(form.studyButton, Qt::LeftButton);
            auto* study = dynamic_cast<StudyWindow*>(
                form.Document.StudyWindowOf(static_cast<std::size_t>(studied)));
            if (study != nullptr &&
                QTest::qWaitFor([study] { return !study->Logic.AnalysisPending(); })) {
                saved = Save(*study, folder, "studie.png") && saved;
            } else {
                std::fprintf(stderr, "Das Studienfenster hat sich nicht geöffnet\n");
                saved = false;
            }
        }
    }
    SetWindows(nullptr);
    SetDialogs(nullptr);
    return saved ? 0 : 1;
}
