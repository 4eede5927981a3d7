/*
 * Gives callers plain functions over the event dispatcher, so they need only forward declarations
 * of its types. Ownership is by reference count: what a create or add function returns carries one
 * reference for the caller, which the matching release or delete function gives back.
 */
#include "core/EventSeam.h"

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"

namespace ge::eventseam {

EventDispatcher* createDispatcher() { return new EventDispatcher(); }
void retainDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher) dispatcher->retain();
}
void releaseDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher) dispatcher->release();
}
void setEnabled(EventDispatcher* dispatcher, bool enabled) {
    if (dispatcher) dispatcher->setEnabled(enabled);
}

void removeListenersForTarget(EventDispatcher* dispatcher, Node* target) {
    if (dispatcher) dispatcher->removeEventListenersForTarget(target, false);
}
void pauseListenersForTarget(EventDispatcher* dispatcher, Node* target) {
    if (dispatcher) dispatcher->pauseEventListenersForTarget(target, false);
}
void resumeListenersForTarget(EventDispatcher* dispatcher, Node* target) {
    if (dispatcher) dispatcher->resumeEventListenersForTarget(target, false);
}
void setDirtyForNode(EventDispatcher* dispatcher, Node* node) {
    if (dispatcher) dispatcher->setDirtyForNode(node);
}

// `name` becomes a `std::string`, so it must not be null. Only the pointer `userData` is stored,
// so what it points to must stay valid while listeners may read it.
EventCustom* createCustomEvent(const char* name, void* userData) {
    auto* event = new EventCustom(name);
    event->setUserData(userData);
    return event;
}
// Gives up the caller's reference; the event lives on if something else has retained it.
void deleteCustomEvent(EventCustom* event) {
    if (event) event->release();
}
void dispatchCustomEvent(EventDispatcher* dispatcher, EventCustom* event) {
    if (dispatcher && event) dispatcher->dispatchEvent(event);
}

EventListenerCustom* addCustomListener(EventDispatcher* dispatcher, const char* name,
                                       const std::function<void()>& callback) {
    if (!dispatcher) return nullptr;
    // The lambda holds its own copy of `callback`, so the caller's function object may go away,
    // but anything it captured by reference must outlive the listener. An empty callback is
    // accepted and does nothing.
    EventListenerCustom* listener = dispatcher->addCustomEventListener(name, [callback](EventCustom*) {
        if (callback) callback();
    });
    // This extra reference keeps the returned pointer valid even after the dispatcher lets go of
    // the listener.
    if (listener) listener->retain();
    return listener;
}
void removeListener(EventDispatcher* dispatcher, EventListenerCustom* listener) {
    if (dispatcher && listener) dispatcher->removeEventListener(listener);
}
void releaseListener(EventListenerCustom* listener) {
    if (listener) listener->release();
}

}  // namespace ge::eventseam
