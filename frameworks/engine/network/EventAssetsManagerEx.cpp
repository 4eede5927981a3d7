/*
 * Ties a manager's events to its listeners through a name made from the manager's address: an
 * event sent under that name reaches a wrapper lambda, which casts it to its own type and passes
 * it to the callback given at creation.
 */
#include "network/EventAssetsManagerEx.h"

#include <cstdio>

#include "core/Ref.h"
#include "network/EventListenerAssetsManagerEx.h"

namespace ge::extension {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                                           const std::string& assetId, const std::string& message, int curleCode,
                                           int curlmCode, float percent, float percentByFile)
    : EventCustom(eventName),
      _code(code),
      _manager(manager),
      _message(message),
      _assetId(assetId),
      _curleCode(curleCode),
      _curlmCode(curlmCode),
      _percent(percent),
      _percentByFile(percentByFile) {}

EventAssetsManagerEx::~EventAssetsManagerEx() = default;

const std::string EventListenerAssetsManagerEx::LISTENER_PREFIX = "__ge_assets_manager_";

std::string EventListenerAssetsManagerEx::listenerIdOf(const AssetsManagerEx* manager) {
    char address[32];
    // The text form of %p is the platform's choice, so event names and listener ids match only
    // when both come from here.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(manager));
    return LISTENER_PREFIX + address;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(const AssetsManagerEx* manager,
                                                                   const Callback& callback) {
    return createWith<EventListenerAssetsManagerEx>(&EventListenerAssetsManagerEx::init, manager, callback);
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* manager, const Callback& callback) {
    _manager = manager;
    _onAssetsManagerEvent = callback;
    auto onCustom = [this](EventCustom* event) {
        // An event of another class under the same name casts to null, and the callback still runs
        // with that null.
        if (_onAssetsManagerEvent) _onAssetsManagerEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    };
    return EventListenerCustom::init(listenerIdOf(manager), onCustom);
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    return EventListenerCustom::checkAvailable() && _manager != nullptr && _onAssetsManagerEvent != nullptr;
}

// Built anew through create because the wrapper lambda captures `this`: a copied one would call
// into the original listener.
EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() { return create(_manager, _onAssetsManagerEvent); }

}  // namespace ge::extension
