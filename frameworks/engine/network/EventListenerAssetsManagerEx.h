#pragma once
// A custom-event listener bound to one manifest-based asset manager: its
// listener id is the manager's event name, so it hears that manager only, and
// it hands each event to its callback already typed. The creator adds it to
// the event dispatcher and removes it; it keeps no reference to the manager.
#include <functional>
#include <string>

#include "scene/EventListenerCustom.h"

namespace ge::extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    static const std::string LISTENER_PREFIX;  // "__ge_assets_manager_"

    using Callback = std::function<void(EventAssetsManagerEx*)>;

    static EventListenerAssetsManagerEx* create(const AssetsManagerEx* manager, const Callback& callback);

    // The listener id of a manager's listeners, which is also the event name
    // of every event it sends.
    static std::string listenerIdOf(const AssetsManagerEx* manager);

    EventListenerAssetsManagerEx() = default;
    bool init(const AssetsManagerEx* manager, const Callback& callback);

    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

protected:
    Callback _onAssetsManagerEvent;
    const AssetsManagerEx* _manager = nullptr;  // not retained
};

}  // namespace ge::extension
