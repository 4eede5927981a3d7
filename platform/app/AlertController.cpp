/*
 * Keeps the presented alerts in a list of retained pointers, the last of which is the top alert.
 * Presenting takes one reference, and dismissing or resetting gives it back. A tap looks up the
 * button on the top alert, dismisses that alert and then runs the button's handler, which may
 * therefore present another alert.
 */
#include "app/AlertController.h"

#include <algorithm>

namespace platform {

AlertController* AlertController::create(const std::string& title, const std::string& message) {
    auto* alert = new AlertController();
    alert->_title = title;
    alert->_message = message;
    alert->autorelease();
    return alert;
}

AlertPresenter& AlertPresenter::shared() {
    static AlertPresenter presenter;
    return presenter;
}

void AlertPresenter::present(AlertController* alert, bool) {
    // An alert already on screen is skipped, so each list entry matches exactly one retain.
    if (!alert || std::find(_visible.begin(), _visible.end(), alert) != _visible.end()) return;
    alert->retain();
    _visible.push_back(alert);
    ++_presentedCount;
}

void AlertPresenter::dismiss(AlertController* alert, bool) {
    auto it = std::find(_visible.begin(), _visible.end(), alert);
    if (it == _visible.end()) return;
    _visible.erase(it);
    alert->release();
}

bool AlertPresenter::tapButton(size_t index) {
    AlertController* alert = topAlert();
    if (!alert || index >= alert->actions().size()) return false;
    // dismiss drops the presenter's reference, perhaps the last one, so this hold keeps the alert
    // alive until its handler has returned.
    alert->retain();
    std::function<void()> handler = alert->actions()[index].handler;
    dismiss(alert, true);
    if (handler) handler();
    alert->release();
    return true;
}

bool AlertPresenter::tapButton(const std::string& title) {
    AlertController* alert = topAlert();
    if (!alert) return false;
    const auto& actions = alert->actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].title == title) return tapButton(i);
    }
    return false;
}

void AlertPresenter::reset() {
    std::vector<AlertController*> visible;
    visible.swap(_visible);
    for (AlertController* alert : visible) alert->release();
    _presentedCount = 0;
}

}  // namespace platform
