#include "platform/sim/sim_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::sim {

namespace {

// The answer of a box closed without a choice: the one that changes nothing.
int closedAnswer(std::uint32_t style) {
    switch (style & 0xF) {
        case kMbOkCancel: return kIdCancel;
        case kMbYesNo: return kIdNo;
        default: return kIdOk;
    }
}

}  // namespace

SimDialogs::SimDialogs() {
    if (const char* answers = std::getenv("QV_SIM_ANSWERS")) {
        std::string_view rest = answers;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string word(rest.substr(0, comma));
            if (!word.empty()) answers_.push_back(std::atoi(word.c_str()));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (const char* folder = std::getenv("QV_SIM_PICKED_FOLDER"); folder != nullptr) {
        folders_.emplace_back(std::optional<std::string>(folder));
    }
}

int SimDialogs::messageBox(std::string_view caption, std::string_view text, std::uint32_t style) {
    std::lock_guard guard(lock_);
    int answer = closedAnswer(style);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // A scripted run has no screen; standard error shows what the user would have seen.
    std::fprintf(stderr, "[%.*s] %.*s -> %d\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data(), answer);
    shown_.push_back(Shown{std::string(caption), std::string(text), style, answer});
    return answer;
}

base::Result<std::optional<std::string>> SimDialogs::pickFolder(std::string_view title) {
    std::lock_guard guard(lock_);
    pickerTitles_.emplace_back(title);
    if (folders_.empty()) return std::optional<std::string>();
    auto next = std::move(folders_.front());
    folders_.pop_front();
    return next;
}

void SimDialogs::scriptAnswers(std::vector<int> answers) {
    std::lock_guard guard(lock_);
    answers_.assign(answers.begin(), answers.end());
}

void SimDialogs::scriptFolders(std::vector<base::Result<std::optional<std::string>>> folders) {
    std::lock_guard guard(lock_);
    folders_.clear();
    for (auto& f : folders) folders_.push_back(std::move(f));
}

std::vector<SimDialogs::Shown> SimDialogs::shown() const {
    std::lock_guard guard(lock_);
    return shown_;
}

std::vector<std::string> SimDialogs::pickerTitles() const {
    std::lock_guard guard(lock_);
    return pickerTitles_;
}

}  // namespace platform::sim
