#include "app/SystemApplication.h"

#include <cstdlib>

namespace platform {

SystemApplication& SystemApplication::shared() {
    static SystemApplication application;
    return application;
}

bool SystemApplication::openURL(const std::string& url) {
    _openedURLs.push_back(url);
    return _openURLAnswer;
}

void SystemApplication::terminate(int status) {
    if (_terminate) {
        _terminate(status);
    } else {
        std::exit(status);
    }
}

void SystemApplication::reset() {
    _idleTimerDisabled = false;
    _statusBarHidden = false;
    _orientation = InterfaceOrientation::Portrait;
    _respondsToOpenURL = true;
    _openURLAnswer = true;
    _openedURLs.clear();
    _terminate = nullptr;
}

}  // namespace platform
