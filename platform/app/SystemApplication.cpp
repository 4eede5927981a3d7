/*
 * Keeps the application's state in one process-wide object that callers configure and read back.
 * Requests are answered from that state, and openURL first puts the address to URLOpenPolicy.
 */
#include "app/SystemApplication.h"

#include "app/URLOpenPolicy.h"

#include <cctype>
#include <cstdlib>

namespace platform {

SystemApplication& SystemApplication::shared() {
    static SystemApplication application;
    return application;
}

bool SystemApplication::openURL(const std::string& url) {
    if (!URLOpenPolicy::allows(url)) return false;
    // Reached only by addresses the policy allows, and recorded even when the configured answer is
    // false.
    _openedURLs.push_back(url);
    return _openURLAnswer;
}

bool SystemApplication::canOpenURL(const std::string& url) const {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return _installedSchemes.count(scheme) > 0;
}

void SystemApplication::terminate(int status) {
    if (_terminate) {
        _terminate(status);
    } else {
        std::exit(status);
    }
}

// The constructor runs this too and relies on it to fill _installedSchemes, which has no
// initializer of its own.
void SystemApplication::reset() {
    _idleTimerDisabled = false;
    _statusBarHidden = false;
    _orientation = InterfaceOrientation::Portrait;
    _respondsToOpenURL = true;
    _openURLAnswer = true;
    _openedURLs.clear();
    _installedSchemes = {"http", "https"};
    _terminate = nullptr;
}

}  // namespace platform
