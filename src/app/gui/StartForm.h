#pragma once

#include <QMainWindow>

// The main window. For now it only carries the caption; the route list, the two data item
// lists and the file commands are added with the document handling.
class TStartForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TStartForm(QWidget* parent = nullptr);
};
