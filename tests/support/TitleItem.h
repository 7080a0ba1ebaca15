#pragma once

// A record kind of the tests' own for record lists: it keeps the "title" of its element and
// fails to read an element marked with "fail", as a record whose stored number cannot be
// converted does. It counts its destruction when given a counter.

#include "foundation/RecordList.h"
#include "xml/XmlTree.h"

#include <memory>
#include <stdexcept>

class TitleItem : public TRecordItem {
public:
    explicit TitleItem(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~TitleItem() override {
        if (destroyed_)
            ++*destroyed_;
    }

    std::unique_ptr<XML::TElement> SaveToXML() const override {
        std::unique_ptr<XML::TElement> element = XML::TElement::Create();
        element->name = "ITEM";
        element->SetAttribute("title", Title());
        return element;
    }
    void LoadFromXML(const XML::TElement& element) override {
        if (!element.GetAttribute("fail").empty())
            throw std::runtime_error("\"x\" is an invalid integer");
        SetTitle(element.GetAttribute("title"));
    }

private:
    int* destroyed_;
};
