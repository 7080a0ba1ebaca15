#pragma once

#include <QApplication>

// The application object. It is the one place where exceptions stop: an error raised inside the
// handler of a user action ends that action and is shown in the error dialog, after which the
// program goes on with the state reached or, on Cancel, ends at once without saving.
class VmApplication : public QApplication {
    Q_OBJECT
public:
    VmApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
