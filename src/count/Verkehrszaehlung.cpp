/*
 * Connects the record's title to the row's label and passes the item's calls on to the record.
 */
#include "count/Verkehrszaehlung.h"

#include <QLabel>

TVerkehrszaehlung::TVerkehrszaehlung() {
    Record.OnTitleChanged = [this](const std::string& title) {
        TitleLabel->setText(QString::fromStdString(title));
    };
}

TVerkehrszaehlung::~TVerkehrszaehlung() {
    // The title callback is still set while the window closes.
    Record.Window.reset();
    Record.OnTitleChanged = nullptr;
}

void TVerkehrszaehlung::Open() {
    Record.Open();
}

XML::TElement* TVerkehrszaehlung::SaveToXML() {
    return Record.SaveToXML();
}

void TVerkehrszaehlung::LoadFromXML(const XML::TElement& element) {
    Record.LoadFromXML(element);
}
