#include "agent/preferences.h"

namespace agent {

shortcuts::Config Preferences::startShortcut() const {
    std::lock_guard guard(lock_);
    return startShortcut_;
}

void Preferences::setStartShortcut(const shortcuts::Config& config) {
    std::lock_guard guard(lock_);
    startShortcut_ = config;
}

shortcuts::Pacing Preferences::startPacing() const {
    std::lock_guard guard(lock_);
    return startPacing_;
}

void Preferences::setStartPacing(const shortcuts::Pacing& pacing) {
    std::lock_guard guard(lock_);
    startPacing_ = pacing;
}

std::string Preferences::language() const {
    std::lock_guard guard(lock_);
    return language_;
}

void Preferences::setLanguage(std::string language) {
    std::lock_guard guard(lock_);
    language_ = std::move(language);
}

}  // namespace agent
