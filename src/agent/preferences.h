#pragma once

// The user's preferences the agent keeps in force: the F7 start settings and the UI language.
// Each is changed together with its file: the change lock is held across the write, so the
// file always holds the value in force. The value itself has a lock of its own, taken only for
// the read or the write, and never while waiting for another lock.

#include <mutex>
#include <string>

#include "shortcuts/settings.h"

namespace agent {

class Preferences {
public:
    Preferences() = default;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    shortcuts::Config startShortcut() const;
    void setStartShortcut(const shortcuts::Config& config);
    // How F7 varies its runs; changed with the F7 settings.
    shortcuts::Pacing startPacing() const;
    void setStartPacing(const shortcuts::Pacing& pacing);
    std::string language() const;
    void setLanguage(std::string language);

    // Held across a change and the write of its file, so two changes never interleave.
    std::mutex& shortcutChange() { return shortcutChange_; }
    std::mutex& languageChange() { return languageChange_; }

private:
    mutable std::mutex lock_;
    shortcuts::Config startShortcut_ = shortcuts::defaultConfig();
    shortcuts::Pacing startPacing_;
    std::string language_ = "ko";
    std::mutex shortcutChange_;
    std::mutex languageChange_;
};

}  // namespace agent
