#include "measurement/Tempoprobe.h"

#include <QLabel>
#include <QString>

TTempoprobe::TTempoprobe() {
    // A title is shown as it stands, never read as markup.
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setText(QString::fromStdString(Record.Title()));
    Record.OnTitleChanged = [this](const std::string& title) {
        TitleLabel->setText(QString::fromStdString(title));
        TitleLabel->adjustSize();
    };
}

TTempoprobe::~TTempoprobe() {
    // The record (and with it the window) goes before the row; nothing may reach the label then.
    Record.OnTitleChanged = nullptr;
}

void TTempoprobe::Open() {
    Record.Open();
}

XML::TElement* TTempoprobe::SaveToXML() {
    return Record.SaveToXML();
}

void TTempoprobe::LoadFromXML(const XML::TElement& element) {
    Record.LoadFromXML(element);
}
