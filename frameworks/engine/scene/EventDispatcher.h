#pragma once
// Delivers events to listeners. Listeners are grouped by listener id; within
// an id, fixed-priority listeners with a priority below 0 come first
// (ascending), then scene-graph listeners from the node drawn last down to
// the node drawn first, then the fixed priorities above 0. Ordering is
// recomputed lazily, for dirty ids only, at the next dispatch of the id.
// Listeners added during a dispatch wait until the outermost dispatch ends;
// listeners removed during a dispatch are only unregistered until then.
// It is the Director's EventSink, the entry the platform layer sends touches
// and acceleration samples through. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventSink.h"
#include "scene/EventListener.h"

namespace ge {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

class EventDispatcher : public Ref, public EventSink {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // A scene-graph listener is called while its node is running and not
    // paused, in the order the nodes are drawn (topmost first).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is reserved for scene-graph listeners and is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Registers a new custom listener at fixed priority 1 and returns it.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the listeners of the engine's own lifecycle events.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setPriority(EventListener* listener, int fixedPriority);

    // Switches all dispatching off or on (the Director: off until it has a
    // view and once it is purged; scripts may too).
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    // While at least one hold is taken, nothing new the player does reaches
    // a listener: a touch's began, a key press, a mouse button going down,
    // moves, scrolls, accelerometer samples and controllers are dropped, and
    // the later phases of a touch, key or button whose start was dropped
    // stay dropped, also after the hold. What began before the hold ends as
    // it should: the end of such a touch reaches the listeners that had it
    // as a cancel (no tap lands on a scene that is going), a key or button
    // released is heard released. Every other event (physics contacts,
    // custom events, the engine's own) is delivered at once. A scene
    // transition takes one hold for its run. Each holdInput is paired with
    // one releaseInput.
    void holdInput() { ++_inputHolds; }
    void releaseInput();
    bool isInputHeld() const { return _inputHolds > 0; }

    // The running scene changed: the scene-graph order of every id is
    // computed again at its next dispatch, against the new scene.
    void runningSceneChanged();

    void dispatchEvent(Event* event);
    // The event sink's entry: dispatchEvent inside the frame guard's input stage.
    void deliverInput(Event* event) override;
    // How many events delivered through deliverInput a listener took
    // (Event::wasTaken): what the replayed input compares around a line to
    // tell one that reached no listener.
    uint64_t inputEventsTaken() const { return _inputEventsTaken; }
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // The node's z-order changed: its listeners (and its children's) are
    // re-ranked at their next dispatch.
    void setDirtyForNode(Node* node);

private:
    enum DirtyFlag : int {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
    };

    using ListenerVector = std::vector<EventListener*>;

    // The listeners of one id; each vector is created on first use.
    struct ListenerLists {
        std::unique_ptr<ListenerVector> fixedListeners;
        std::unique_ptr<ListenerVector> sceneGraphListeners;
        // After the last fixed-priority sort: how many fixed listeners have a
        // priority below 0.
        int64_t negativeCount = 0;

        bool empty() const {
            return (!fixedListeners || fixedListeners->empty()) &&
                   (!sceneGraphListeners || sceneGraphListeners->empty());
        }
    };

    void addEventListener(EventListener* listener);
    void insertEventListener(EventListener* listener);
    ListenerLists* findLists(const EventListener::ListenerID& listenerID) const;
    void eraseListsIfEmpty(const EventListener::ListenerID& listenerID);

    void bindListenerToNode(Node* node, EventListener* listener);
    void unbindListenerFromNode(Node* node, EventListener* listener);

    void markDirty(const EventListener::ListenerID& listenerID, int flag);
    void flushDirtyNodes();
    void sortListeners(const EventListener::ListenerID& listenerID);
    void sortFixedPriorityListeners(const EventListener::ListenerID& listenerID);
    void sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* root);
    void rankNodes(Node* node, bool isRoot);

    // Calls `call` on each eligible listener in dispatch order until a call
    // returns true.
    void dispatchToListeners(ListenerLists* lists, const std::function<bool(EventListener*)>& call);
    void dispatchTouchEvent(EventTouch* event);
    // dispatchEvent past the hold: every event to its listeners.
    void deliverToListeners(Event* event);
    // The player's input while held, or while the later phases of input
    // begun during a hold are still to come: drops or passes it on.
    void dispatchHeldInput(Event* event);
    void dispatchHeldTouches(EventTouch* event);
    bool holdsInputBack() const {
        return !_heldBackTouches.empty() || !_heldBackKeys.empty() || !_heldBackButtons.empty();
    }
    class TouchesPassedOn;
    void cleanUpAfterDispatch(Event* event);
    void cleanUpListenersWithID(const EventListener::ListenerID& listenerID);
    void removeListenersWithID(const EventListener::ListenerID& listenerID);
    static EventListener::ListenerID listenerIdOf(Event* event);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<ListenerLists>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, int> _priorityDirtyFlagMap;
    // Scene-graph listeners of each node in registration order; an entry
    // exists only while its vector is not empty.
    std::unordered_map<Node*, ListenerVector> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;  // scratch of rankNodes
    ListenerVector _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    int _inputHolds = 0;
    // Touches (by id), keys and mouse buttons whose start a hold dropped:
    // their later phases are dropped too, until their end.
    std::vector<int> _heldBackTouches;
    std::vector<int> _heldBackKeys;
    std::vector<int> _heldBackButtons;
    uint64_t _inputEventsTaken = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace ge
