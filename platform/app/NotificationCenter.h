#pragma once
// The in-process notification centre: observers register a handler for a
// notification name and receive every post of it, in the order they
// registered, on the posting thread (the main thread in this app).
#include <functional>
#include <string>
#include <vector>

#include "core/Value.h"

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;
    ge::ValueMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    // Observers added or removed by a handler take effect from the next post.
    void post(const std::string& name, const void* object = nullptr, const ge::ValueMap& userInfo = {});

    size_t observerCount(const std::string& name) const;
    void removeAllObservers() { _observers.clear(); }

private:
    NotificationCenter() = default;

    struct Observer {
        const void* observer;
        std::string name;
        Handler handler;
    };
    std::vector<Observer> _observers;
};

}  // namespace platform
