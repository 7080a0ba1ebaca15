#pragma once

// Scripted stand-ins for the dialog and clock services: they record every message and question
// and give the answers a test has queued, so no test blocks on a modal dialog.

#include "foundation/Services.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// A file dialog of ChooseOpenFileIn, as it was asked.
struct FileDialogCall {
    std::string Caption;
    std::vector<std::string> Filters;
    std::string Folder;
};

// A list of ChooseItem, as it was asked.
struct ItemChoice {
    std::string Caption;
    std::string Prompt;
    std::vector<std::string> Items;
};

struct AskedQuestion {
    std::string Caption;
    std::string Message;
    TButtons Buttons;
};

class ScriptedDialogs : public IDialogs {
public:
    // Installs itself for its lifetime.
    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    TAnswer Ask(const std::string& caption, const std::string& message, TButtons buttons) override {
        Questions.push_back({caption, message, buttons});
        if (Answers.empty())
            return AnswerWithoutUser(buttons);
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    bool ReportError(const std::string& text) override {
        Errors.push_back(text);
        return GoOnAfterError;
    }
    bool ChooseOpenFile(std::string& fileName) override {
        return Choose("open", OpenFileAnswers, fileName);
    }
    bool ChooseSaveFile(std::string& fileName) override {
        return Choose("save", SaveFileAnswers, fileName);
    }
    void ShowError(const std::string& text) override { Warnings.push_back(text); }
    // Answered from OpenFileAnswers, as the plain open-file dialog is; recorded as "open" in
    // FileDialogs and with its arguments in OpenFileCalls.
    bool ChooseOpenFileIn(const std::string& caption, const std::vector<std::string>& filters,
                          const std::string& folder, std::string& fileName) override {
        OpenFileCalls.push_back({caption, filters, folder});
        return Choose("open", OpenFileAnswers, fileName);
    }
    std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& prompt,
                                          const std::vector<std::string>& items) override {
        ItemChoices.push_back({caption, prompt, items});
        if (ItemAnswers.empty())
            return IDialogs::ChooseItem(caption, prompt, items);
        const std::optional<std::size_t> answer = ItemAnswers.front();
        ItemAnswers.pop_front();
        return answer;
    }

    std::vector<std::string> Messages;
    std::vector<std::string> Errors;
    // The messages of ShowError, with the warning icon.
    std::vector<std::string> Warnings;
    bool GoOnAfterError = true;
    std::vector<AskedQuestion> Questions;
    std::deque<TAnswer> Answers; // given in order; AnswerWithoutUser once they run out
    // The file dialogs: a name chosen, or nullopt for Cancel; Cancel once they run out. Each
    // dialog shown is recorded as "open" or "save".
    std::deque<std::optional<std::string>> OpenFileAnswers;
    std::deque<std::optional<std::string>> SaveFileAnswers;
    std::vector<std::string> FileDialogs;
    std::vector<FileDialogCall> OpenFileCalls;
    // The lists of ChooseItem: an index chosen, or nullopt for Cancel; once they run out, the
    // first item, as a service without a user chooses.
    std::deque<std::optional<std::size_t>> ItemAnswers;
    std::vector<ItemChoice> ItemChoices;

private:
    bool Choose(const char* kind, std::deque<std::optional<std::string>>& answers,
                std::string& fileName) {
        FileDialogs.push_back(kind);
        if (answers.empty())
            return false;
        const std::optional<std::string> answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        fileName = *answer;
        return true;
    }
};

class FixedClock : public IClock {
public:
    explicit FixedClock(double now = 0) : Time(now) { SetClock(this); }
    ~FixedClock() override { SetClock(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    double Now() override { return Time; }
    double Time;
};
