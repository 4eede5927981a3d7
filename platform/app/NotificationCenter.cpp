/*
 * Delivers each post synchronously to a flat list of observers kept in the order they were added.
 * The observer pointer serves only as an identity to compare and is never dereferenced, so an
 * owner has to remove its entries before anything its handler uses goes away.
 */
#include "app/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    if (!observer || !handler) return;
    // Adding the same observer and name twice makes two entries, and both run on a post.
    _observers.push_back(Observer{observer, name, std::move(handler)});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::erase_if(_observers, [observer](const Observer& entry) { return entry.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::erase_if(_observers,
                  [&](const Observer& entry) { return entry.observer == observer && entry.name == name; });
}

void NotificationCenter::post(const std::string& name, const void* object, const ge::ValueMap& userInfo) {
    const Notification notification{name, object, userInfo};
    // Handlers may change _observers while the loop runs, so it walks a copy; an observer removed
    // during a post still receives that post.
    const std::vector<Observer> observers = _observers;
    for (const Observer& entry : observers) {
        if (entry.name.empty() || entry.name == name) entry.handler(notification);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(_observers.begin(), _observers.end(),
                                             [&](const Observer& entry) { return entry.name == name; }));
}

}  // namespace platform
