#pragma once

// A dialog service for benchmarks and fuzz harnesses: messages and errors go nowhere, every
// question is answered as a service without a user answers it (AnswerWithoutUser), the file
// dialogs are cancelled.

#include "foundation/Services.h"

#include <string>

class SilentDialogs : public IDialogs {
public:
    void ShowMessage(const std::string&) override {}
    TAnswer Ask(const std::string&, const std::string&, TButtons buttons) override {
        return AnswerWithoutUser(buttons);
    }
    bool ReportError(const std::string&) override { return true; }
    bool ChooseOpenFile(std::string&) override { return false; }
    bool ChooseSaveFile(std::string&) override { return false; }
};
