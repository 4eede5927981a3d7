#pragma once
// The Director's and the nodes' calls into the event dispatcher
// (core/EventDispatcher.h), gathered in one place; each forwards to the
// EventDispatcher call its name gives and ignores a null dispatcher.
#include <functional>

namespace ge {

class EventCustom;
class EventDispatcher;
class EventListenerCustom;
class Node;

namespace eventseam {

// A new dispatcher owned by the caller (reference count 1), or null.
EventDispatcher* createDispatcher();
void retainDispatcher(EventDispatcher* dispatcher);
void releaseDispatcher(EventDispatcher* dispatcher);
void setEnabled(EventDispatcher* dispatcher, bool enabled);

// Listener ownership of a node; none of these recurse into children.
void removeListenersForTarget(EventDispatcher* dispatcher, Node* target);
void pauseListenersForTarget(EventDispatcher* dispatcher, Node* target);
void resumeListenersForTarget(EventDispatcher* dispatcher, Node* target);
// The node's place in the scene graph changed: re-rank its listeners.
void setDirtyForNode(EventDispatcher* dispatcher, Node* node);

// A custom event with the given name and user data, owned by the caller.
EventCustom* createCustomEvent(const char* name, void* userData);
void deleteCustomEvent(EventCustom* event);
void dispatchCustomEvent(EventDispatcher* dispatcher, EventCustom* event);

// Registers a listener for a custom event name; the result is retained for
// the caller (release it after removeListener).
EventListenerCustom* addCustomListener(EventDispatcher* dispatcher, const char* name,
                                       const std::function<void()>& callback);
void removeListener(EventDispatcher* dispatcher, EventListenerCustom* listener);
void releaseListener(EventListenerCustom* listener);

}  // namespace eventseam
}  // namespace ge
