#pragma once

// The simulated desktop's boxes. Nobody sits in front of a Linux test, so the answers come from
// a script: the test sets it, or a scripted run of the program passes it in the environment
// (QV_SIM_ANSWERS: answer numbers separated by commas, e.g. "1" for OK, "6" for Yes;
// QV_SIM_PICKED_FOLDER: the folder the picker returns). When the script has no answer left, the
// user is taken to have closed the box: Cancel, No, or the picker cancelled.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform::sim {

class SimDialogs final : public Dialogs {
public:
    struct Shown {
        std::string caption;
        std::string text;
        std::uint32_t style = 0;
        int answer = 0;
        bool operator==(const Shown&) const = default;
    };

    // Reads the script from the environment variables above.
    SimDialogs();

    int messageBox(std::string_view caption, std::string_view text, std::uint32_t style) override;
    base::Result<std::optional<std::string>> pickFolder(std::string_view title) override;

    // Replaces the answers still to come.
    void scriptAnswers(std::vector<int> answers);
    // The picker's next results: a folder, nothing (cancelled) or an error text.
    void scriptFolders(std::vector<base::Result<std::optional<std::string>>> folders);

    // Every box shown so far, with the answer it got.
    std::vector<Shown> shown() const;
    // The titles the picker was opened with.
    std::vector<std::string> pickerTitles() const;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::deque<base::Result<std::optional<std::string>>> folders_;
    std::vector<Shown> shown_;
    std::vector<std::string> pickerTitles_;
};

}  // namespace platform::sim
