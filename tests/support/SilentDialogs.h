#pragma once

// A dialog service for benchmarks and fuzz harnesses: messages and errors go nowhere, every
// question is answered with Closed (consent), the file dialogs are cancelled.

#include "foundation/Services.h"

#include <string>

class SilentDialogs : public IDialogs {
public:
    void ShowMessage(const std::string&) override {}
    TAnswer Ask(const std::string&, const std::string&, TButtons) override {
        return TAnswer::Closed;
    }
    bool ReportError(const std::string&) override { return true; }
    bool ChooseOpenFile(std::string&) override { return false; }
    bool ChooseSaveFile(std::string&) override { return false; }
};
