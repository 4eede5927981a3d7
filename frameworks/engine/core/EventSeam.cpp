#include "core/EventSeam.h"

// Stand-ins until the event dispatcher lands: no dispatcher exists, so no
// listener can be registered or called.
namespace ge::eventseam {

EventDispatcher* createDispatcher() { return nullptr; }
void retainDispatcher(EventDispatcher*) {}
void releaseDispatcher(EventDispatcher*) {}
void setEnabled(EventDispatcher*, bool) {}

void removeListenersForTarget(EventDispatcher*, Node*) {}
void pauseListenersForTarget(EventDispatcher*, Node*) {}
void resumeListenersForTarget(EventDispatcher*, Node*) {}
void setDirtyForNode(EventDispatcher*, Node*) {}

EventCustom* createCustomEvent(const char*, void*) { return nullptr; }
void deleteCustomEvent(EventCustom*) {}
void dispatchCustomEvent(EventDispatcher*, EventCustom*) {}

EventListenerCustom* addCustomListener(EventDispatcher*, const char*, const std::function<void()>&) {
    return nullptr;
}
void removeListener(EventDispatcher*, EventListenerCustom*) {}
void releaseListener(EventListenerCustom*) {}

}  // namespace ge::eventseam
