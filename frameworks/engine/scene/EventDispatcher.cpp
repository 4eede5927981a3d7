/*
 * Files listeners by id and calls them in order: negative fixed priorities, scene-graph listeners
 * from the topmost node down, then positive fixed priorities. Changes only mark an order dirty; it
 * is sorted again just before the next dispatch that uses it. Callbacks may add, remove or
 * dispatch again, so during a dispatch adds wait in a queue and listed listeners are merely
 * unregistered, until the outermost dispatch cleans up. Player input first passes a filter that
 * keeps back what begins during a hold. A listener is retained from its add until it leaves the
 * tables.
 */
#include "scene/EventDispatcher.h"

#include <algorithm>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "core/EventTouch.h"
#include "core/FrameScope.h"
#include "core/Log.h"
#include "core/Touch.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerFocus.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerMouse.h"
#include "scene/EventListenerTouch.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace ge {

namespace {

// Room reserved up front to save regrowth; neither number is a limit.
const size_t kListenerVectorCapacity = 100;
const size_t kToAddCapacity = 50;

// Asked again right before each call, so a listener that an earlier callback of the same dispatch
// removed, paused or disabled is skipped although it still stands in its list.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// A listener takes part only when its callbacks are set, and only once.
bool canRegister(EventListener* listener) {
    if (!listener->checkAvailable()) {
        log("ge: EventDispatcher: the listener has no handler for its events (a touch listener's began, a "
            "keyboard listener's pressed or released...) and is not added");
        return false;
    }
    // The flag is set before a listener is queued, so a second add is refused even while the first
    // still waits for a dispatch to end.
    if (listener->isRegistered()) {
        log("ge: EventDispatcher: the listener is already registered");
        return false;
    }
    return true;
}

// Releases listeners after the tables are consistent again: a release may
// destroy objects whose destructors call back into the dispatcher.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

// The player's own input, which a hold keeps back (holdInput).
bool isPlayerInput(Event::Type type) {
    switch (type) {
        case Event::Type::TOUCH:
        case Event::Type::KEYBOARD:
        case Event::Type::ACCELERATION:
        case Event::Type::MOUSE:
        case Event::Type::CONTROLLER:
            return true;
        // Focus and custom events fall through to here and reach their listeners during a hold as
        // well.
        default:
            return false;
    }
}

// Keeps the dispatch depth right on every way out of a dispatch, also when
// a callback throws.
class DispatchDepth {
public:
    // A count rather than a flag, because a callback may dispatch again: at 2 the inner dispatch
    // leaves the clean-up to the outer one.
    explicit DispatchDepth(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepth() { --_depth; }
    DispatchDepth(const DispatchDepth&) = delete;
    DispatchDepth& operator=(const DispatchDepth&) = delete;

private:
    int& _depth;
};

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Holding each id at most once means that a single eraseOne() forgets it.
void addOnce(std::vector<int>& ids, int id) {
    if (!contains(ids, id)) ids.push_back(id);
}

// Whether `id` was there.
bool eraseOne(std::vector<int>& ids, int id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
}

}  // namespace

// Puts some of a touch event's touches and a code in place for one
// dispatch, and the event's own back on every way out.
class EventDispatcher::TouchesPassedOn {
public:
    TouchesPassedOn(EventTouch& event, std::vector<Touch*>& touches, EventTouch::EventCode code)
        : _event(event), _touches(touches), _code(event.getEventCode()) {
        // The swap leaves the event's own touches in the caller's vector until the destructor
        // swaps them back. That vector must therefore outlive this object and stay untouched in
        // the meantime.
        _event._touches.swap(_touches);
        _event.setEventCode(code);
    }
    ~TouchesPassedOn() {
        _event._touches.swap(_touches);
        _event.setEventCode(_code);
    }
    TouchesPassedOn(const TouchesPassedOn&) = delete;
    TouchesPassedOn& operator=(const TouchesPassedOn&) = delete;

private:
    EventTouch& _event;
    std::vector<Touch*>& _touches;
    const EventTouch::EventCode _code;
};

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kToAddCapacity);
    // removeAllEventListeners() passes over these ids, so listeners for them survive a general
    // clear.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Everything goes, the engine's own lifecycle listeners included.
    _internalCustomListenerIDs.clear();
    // With the set above emptied, this takes the lists of all ids. Queued listeners whose id has
    // no list yet are not reached by it, which is why the queue is released separately below.
    removeAllEventListeners();
    ListenerVector pending;
    pending.swap(_toAddedListeners);
    releaseAll(pending);
}

// --- registration --------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("ge: EventDispatcher: a scene-graph listener needs a listener and a node");
        return;
    }
    if (!canRegister(listener)) return;
    listener->setAssociatedNode(node);
    // Priority 0 is the mark of a scene-graph listener: insertEventListener() picks the list by
    // it.
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    if (fixedPriority == 0) {
        log("ge: EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    if (!canRegister(listener)) return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // A fixed listener has no node whose entering the scene would resume it, so a pause left from
    // earlier use must be cleared here.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the callback after the scene-graph listeners. Should create() give null,
    // the add ignores it and the caller gets the null.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // This reference belongs to the list or to the queue, whichever takes the listener, and is
    // released when the listener leaves it.
    listener->retain();
    // Inserting while a list is being walked could move its elements, so the add waits. The new
    // listener does not hear the event that is being dispatched.
    if (_inDispatch == 0) {
        insertEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
}

void EventDispatcher::insertEventListener(EventListener* listener) {
    const EventListener::ListenerID& id = listener->getListenerID();
    std::unique_ptr<ListenerLists>& slot = _listenerMap[id];
    if (!slot) slot = std::make_unique<ListenerLists>();
    ListenerLists* lists = slot.get();

    // A listener removed during a dispatch can wait, unregistered, in its old
    // place; registering it again must not leave it listed twice.
    ListenerVector stale;
    // Both lists are searched, since the listener may come back with the other kind of priority.
    // The clean-up after a dispatch sweeps only the lists of that event's id, so an entry under
    // another id can still be here.
    for (ListenerVector* vector : {lists->fixedListeners.get(), lists->sceneGraphListeners.get()}) {
        if (!vector) continue;
        auto it = std::find(vector->begin(), vector->end(), listener);
        if (it != vector->end()) {
            vector->erase(it);
            // The old place held a reference of its own besides the one taken for this add, so one
            // has to be released.
            stale.push_back(listener);
        }
    }

    const bool sceneGraph = listener->getFixedPriority() == 0;
    std::unique_ptr<ListenerVector>& vector = sceneGraph ? lists->sceneGraphListeners : lists->fixedListeners;
    if (!vector) {
        vector = std::make_unique<ListenerVector>();
        vector->reserve(kListenerVectorCapacity);
    }
    vector->push_back(listener);

    if (sceneGraph) {
        Node* node = listener->getAssociatedNode();
        markDirty(id, SCENE_GRAPH_PRIORITY);
        bindListenerToNode(node, listener);
        // A node that is already running will not enter again and resume its listeners, so it is
        // done here. This reaches all listeners of the node, not just the new one; false leaves
        // its children alone.
        if (node->isRunning()) resumeEventListenersForTarget(node, false);
    } else {
        markDirty(id, FIXED_PRIORITY);
    }
    releaseAll(stale);
}

EventDispatcher::ListenerLists* EventDispatcher::findLists(const EventListener::ListenerID& listenerID) const {
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second.get();
}

void EventDispatcher::bindListenerToNode(Node* node, EventListener* listener) {
    // No reference is taken here: the listener lists own the listener, so it must be unbound
    // before they release it.
    _nodeListenersMap[node].push_back(listener);
}

void EventDispatcher::unbindListenerFromNode(Node* node, EventListener* listener) {
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end()) return;
    ListenerVector& listeners = it->second;
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end()) listeners.erase(found);
    // Dropping the empty entry keeps the rule that a node found in this map has at least one
    // listener. setDirtyForNode() and rankNodes() test for just that.
    if (listeners.empty()) _nodeListenersMap.erase(it);
}

// --- ordering --------------------------------------------------------------------------

void EventDispatcher::markDirty(const EventListener::ListenerID& listenerID, int flag) {
    // The flags are combined, so one id can wait for both of its lists to be sorted.
    _priorityDirtyFlagMap[listenerID] |= flag;
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) return;
    // A change to one node moves its whole subtree in the drawing order, so the descendants are
    // visited too. Only nodes with bound listeners are noted; the sorting waits for the next
    // dispatch.
    if (_nodeListenersMap.count(node)) _dirtyNodes.insert(node);
    for (Node* child : node->getChildren()) setDirtyForNode(child);
}

void EventDispatcher::flushDirtyNodes() {
    if (_dirtyNodes.empty()) return;
    // Turns dirty nodes into dirty listener ids. One node can have listeners under several ids,
    // and each of these ids needs a new sort.
    for (Node* node : _dirtyNodes) {
        auto it = _nodeListenersMap.find(node);
        if (it == _nodeListenersMap.end()) continue;
        for (EventListener* listener : it->second) markDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortListeners(const EventListener::ListenerID& listenerID) {
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end() || it->second == NONE) return;
    const int flags = it->second;
    // Cleared before the sorting, because the branch without a scene sets the scene-graph flag
    // again.
    it->second = NONE;
    if (flags & FIXED_PRIORITY) sortFixedPriorityListeners(listenerID);
    if (flags & SCENE_GRAPH_PRIORITY) {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (scene) {
            sortSceneGraphListeners(listenerID, scene);
        } else {
            // Nothing to rank against yet: sort at the first dispatch with a scene.
            _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::runningSceneChanged() {
    // Ranks come from the tree of the running scene, so another scene makes every scene-graph
    // order stale. Fixed priorities do not depend on the scene and keep their order.
    for (const auto& entry : _listenerMap) {
        if (entry.second->sceneGraphListeners && !entry.second->sceneGraphListeners->empty()) {
            markDirty(entry.first, SCENE_GRAPH_PRIORITY);
        }
    }
}

void EventDispatcher::sortFixedPriorityListeners(const EventListener::ListenerID& listenerID) {
    ListenerLists* lists = findLists(listenerID);
    if (!lists || !lists->fixedListeners) return;
    ListenerVector& fixed = *lists->fixedListeners;
    // Stable, so equal priorities keep their registration order.
    std::stable_sort(fixed.begin(), fixed.end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // Marks where the scene-graph listeners cut in. Priorities -5, -1 and 2 give a count of 2: the
    // first two are called before the scene-graph listeners, the third after them.
    int64_t negativeCount = 0;
    while (negativeCount < static_cast<int64_t>(fixed.size()) && fixed[negativeCount]->getFixedPriority() < 0) {
        ++negativeCount;
    }
    lists->negativeCount = negativeCount;
}

void EventDispatcher::sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* root) {
    ListenerLists* lists = findLists(listenerID);
    if (!lists || !lists->sceneGraphListeners) return;
    // The ranks are built anew from the root for each id that is sorted, so none is left over from
    // an earlier tree.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    rankNodes(root, true);
    ListenerVector& sceneGraph = *lists->sceneGraphListeners;
    // Look each rank up once (a node without one counts as 0), then sort
    // stably so that the listeners of one node keep their registration order.
    std::vector<std::pair<int, EventListener*>> ranked;
    ranked.reserve(sceneGraph.size());
    for (EventListener* listener : sceneGraph) {
        // Ranks start at 1, so a node that was not reached from the root gets 0 and its listeners
        // come last.
        ranked.emplace_back(_nodePriorityMap[listener->getAssociatedNode()], listener);
    }
    // Highest rank first: the node drawn last lies on top and hears the event before those beneath
    // it.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < ranked.size(); ++i) sceneGraph[i] = ranked[i].second;
}

// Visits the nodes in drawing order: children with a negative local z, the node itself, then the
// other children. This counts on the children being sorted by local z, since the first one at 0 or
// above ends the first loop.
void EventDispatcher::rankNodes(Node* node, bool isRoot) {
    const auto& children = node->getChildren();
    const size_t count = children.size();
    size_t i = 0;
    // Children behind their parent are drawn first.
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0) break;
        rankNodes(child, false);
    }
    // Nodes are grouped by global z while the walk goes on, because that outranks their place in
    // the tree. Nodes without listeners need no rank and are left out.
    if (_nodeListenersMap.count(node)) _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    for (; i < count; ++i) {
        if (Node* child = children.at(i)) rankNodes(child, false);
    }

    // Numbers are given only once the outermost call has gathered the whole tree. If A (global z
    // 0), B (1) and C (0) are visited in this order, A gets 1, C gets 2 and B gets 3, so B's
    // listeners are called first.
    if (isRoot) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap) globalZOrders.push_back(entry.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float z : globalZOrders) {
            for (Node* ranked : _globalZOrderNodeMap[z]) _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
        _globalZOrderNodeMap.clear();
    }
}

// --- dispatch --------------------------------------------------------------------------

EventListener::ListenerID EventDispatcher::listenerIdOf(Event* event) {
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION:
            return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE:
            return EventListenerMouse::LISTENER_ID;
        case Event::Type::FOCUS:
            return EventListenerFocus::LISTENER_ID;
        case Event::Type::CONTROLLER:
            return "__ge_controller";
        case Event::Type::CUSTOM:
            // A custom event is matched by name: its name is the id under which its listeners are
            // filed.
            return static_cast<EventCustom*>(event)->getEventName();
        // Touch events have two listener ids instead of one, so both callers handle them before
        // asking here.
        default:
            return "";
    }
}

void EventDispatcher::deliverInput(Event* event) {
    FrameScope scope(FrameStage::Input, "EventSink::deliverInput");
    // When the scope is not entered the event is dropped, not kept for later.
    if (!scope.entered()) return;
    dispatchEvent(event);
    // dispatchEvent() accepts null and ignores it, hence the test here. An event counts once,
    // however many listeners took it.
    if (event && event->wasTaken()) ++_inputEventsTaken;
}

void EventDispatcher::releaseInput() {
    // Holds are counted, so input flows again only after as many releases as holds. A surplus
    // release must not push the count below zero, or the next hold would have no effect.
    if (_inputHolds > 0) {
        --_inputHolds;
    } else {
        log("ge: EventDispatcher: releaseInput without a hold; ignored");
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;
    // The filter can be needed after the hold is over too: the release of a key pressed during the
    // hold must not reach listeners that never heard the press.
    if ((_inputHolds > 0 || holdsInputBack()) && isPlayerInput(event->getType())) {
        dispatchHeldInput(event);
        return;
    }
    deliverToListeners(event);
}

// A release shares the fate of its press. A key pressed during the hold and released after it is
// heard neither time. A key pressed before the hold and released during it has its release
// delivered, so that no listener is left believing the key is down.
void EventDispatcher::dispatchHeldInput(Event* event) {
    const bool held = _inputHolds > 0;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            dispatchHeldTouches(static_cast<EventTouch*>(event));
            return;
        case Event::Type::KEYBOARD: {
            const auto* key = static_cast<EventKeyboard*>(event);
            if (key->_isPressed) {
                if (held) {
                    // Repeated presses of a key leave a single entry, which its one release then
                    // clears.
                    addOnce(_heldBackKeys, key->_keyCode);
                    return;
                }
                eraseOne(_heldBackKeys, key->_keyCode);  // pressed again: the player's from now on
            } else if (eraseOne(_heldBackKeys, key->_keyCode)) {
                return;
            }
            break;
        }
        case Event::Type::MOUSE: {
            const auto* mouse = static_cast<EventMouse*>(event);
            const int button = mouse->getMouseButton();
            switch (mouse->getMouseEventType()) {
                case EventMouse::MouseEventType::MOUSE_DOWN:
                    if (held) {
                        addOnce(_heldBackButtons, button);
                        return;
                    }
                    eraseOne(_heldBackButtons, button);
                    break;
                case EventMouse::MouseEventType::MOUSE_UP:
                    if (eraseOne(_heldBackButtons, button)) return;
                    break;
                default:
                    // Other mouse events have no later counterpart, so they are dropped during a
                    // hold without being remembered.
                    if (held) return;
                    break;
            }
            break;
        }
        default:
            // Acceleration and controller events are dropped while the hold lasts and pass again
            // as soon as it ends; nothing is noted about them.
            if (held) return;
            break;
    }
    deliverToListeners(event);
}

void EventDispatcher::dispatchHeldTouches(EventTouch* event) {
    const bool held = _inputHolds > 0;
    const EventTouch::EventCode code = event->getEventCode();
    std::vector<Touch*> passed;
    passed.reserve(event->_touches.size());
    // Each touch is judged by itself, so an event may be delivered with only some of its touches.
    for (Touch* touch : event->_touches) {
        const int id = touch->getId();
        bool pass = true;
        switch (code) {
            case EventTouch::EventCode::BEGAN:
                if (held) {
                    addOnce(_heldBackTouches, id);
                    pass = false;
                } else {
                    eraseOne(_heldBackTouches, id);  // the id taken again by a new touch
                }
                break;
            case EventTouch::EventCode::ENDED:
            case EventTouch::EventCode::CANCELLED:
                // The end of a touch passes unless its beginning was kept back, and with it the id
                // is forgotten.
                pass = !eraseOne(_heldBackTouches, id);
                break;
            default:  // moves: the listeners hear where it ends
                // During a hold no move passes. Afterwards a touch that began in the hold stays
                // silent until it is lifted, while one that began earlier is heard again.
                pass = !held && !contains(_heldBackTouches, id);
                break;
        }
        if (pass) passed.push_back(touch);
    }
    if (passed.empty()) return;
    // A touch lifted during the hold is cancelled: its listeners let it go
    // without acting on it, as a menu or a button does, since its scene is
    // going. The producer gets its event back as it gave it (it releases
    // the touches after the dispatch).
    const EventTouch::EventCode delivered =
        held && code == EventTouch::EventCode::ENDED ? EventTouch::EventCode::CANCELLED : code;
    // The scope must last until the delivery returns, and `passed`, declared before it, is
    // destroyed after it.
    TouchesPassedOn scope(*event, passed, delivered);
    deliverToListeners(event);
}

void EventDispatcher::deliverToListeners(Event* event) {
    // Comes before any sorting, since it sets the dirty flags that sortListeners() reads.
    flushDirtyNodes();
    DispatchDepth depth(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID id = listenerIdOf(event);
    sortListeners(id);
    // The pointer holds through the callbacks: a removal during a dispatch leaves the listener in
    // its vector, so the entry is not erased before the clean-up.
    if (ListenerLists* lists = findLists(id)) {
        dispatchToListeners(lists, [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent) {
                // Set before the call, so the event counts as taken whatever the callback does
                // with it.
                event->_taken = true;
                listener->_onEvent(event);
            }
            return event->isStopped();
        });
    }
    cleanUpAfterDispatch(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack and delivery is finished on return, so a listener must not keep
    // the pointer.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchToListeners(ListenerLists* lists, const std::function<bool(EventListener*)>& call) {
    // Indexes, not iterators: a nested dispatch of the same id may re-sort
    // the vectors. Nothing is inserted or erased while a dispatch runs, and a
    // call that returns true may have cleaned the lists up, so nothing is
    // read after it.
    size_t i = 0;
    // `i` outlives this loop: the last loop goes on from where this one stopped, so no fixed
    // listener is called twice. With priorities -2, -1 and 3 it stops at 2, the scene-graph
    // listeners follow, then index 2.
    if (lists->fixedListeners && !lists->fixedListeners->empty()) {
        while (static_cast<int64_t>(i) < lists->negativeCount && i < lists->fixedListeners->size()) {
            EventListener* listener = (*lists->fixedListeners)[i];
            if (isEligible(listener) && call(listener)) return;
            ++i;
        }
    }
    if (lists->sceneGraphListeners) {
        const size_t end = lists->sceneGraphListeners->size();
        for (size_t j = 0; j < end && j < lists->sceneGraphListeners->size(); ++j) {
            EventListener* listener = (*lists->sceneGraphListeners)[j];
            if (isEligible(listener) && call(listener)) return;
        }
    }
    if (lists->fixedListeners) {
        const size_t end = lists->fixedListeners->size();
        for (; i < end && i < lists->fixedListeners->size(); ++i) {
            EventListener* listener = (*lists->fixedListeners)[i];
            if (isEligible(listener) && call(listener)) return;
        }
    }
}

// Works in two passes. One-by-one listeners are offered each touch singly and may claim and
// swallow it; all-at-once listeners then get the touches that are left, together in one call.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    ListenerLists* oneByOne = findLists(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerLists* allAtOnce = findLists(EventListenerTouchAllAtOnce::LISTENER_ID);
    // No callback has run at this point, so this dispatch leaves nothing to clean up.
    if (!oneByOne && !allAtOnce) return;

    // Taking swallowed touches out matters only when a second pass follows that must not see them.
    const bool needsMutableSet = oneByOne && allAtOnce;
    // A copy, so the walk below does not depend on what callbacks do to the event.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOne) {
        // Stays put when a touch is swallowed, because the next one moves into its place. With
        // touches A, B and C and A swallowed, `k` remains 0 and now points at B; if B is kept, it
        // becomes 1 and points at C.
        size_t k = 0;  // position of the current touch in mutableTouches
        for (Touch* touch : originalTouches) {
            bool swallowed = false;
            auto call = [&](EventListener* base) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                if (!listener->isRegistered()) return false;
                event->setCurrentTarget(listener->getAssociatedNode());

                bool claimed = false;
                std::vector<Touch*>& claimedTouches = listener->_claimedTouches;
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        claimed = listener->onTouchBegan(touch, event);
                        // Only a listener that claimed the touch here hears its moves and its end.
                        // One that removed itself inside the callback gets no entry, as it will
                        // hear nothing more.
                        if (claimed && listener->isRegistered()) claimedTouches.push_back(touch);
                    }
                } else if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) != claimedTouches.end()) {
                    claimed = true;
                    // Runs after the callback and searches again, since a nested dispatch inside
                    // the callback may have changed the list.
                    auto forget = [&] {
                        if (!listener->isRegistered()) return;
                        auto it = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
                        if (it != claimedTouches.end()) claimedTouches.erase(it);
                    };
                    switch (code) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                            forget();
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (listener->onTouchCancelled) listener->onTouchCancelled(touch, event);
                            forget();
                            break;
                        default:
                            break;
                    }
                }

                if (claimed) event->_taken = true;
                if (event->isStopped()) {
                    // May free the very lists that are being walked. Returning true right after it
                    // makes dispatchToListeners() leave without reading them again.
                    cleanUpAfterDispatch(event);
                    return true;
                }
                // Swallowing ends the walk for this touch, so listeners further down are not
                // offered it. A claim without swallowing lets the walk go on, and several
                // listeners can claim the same touch.
                if (claimed && listener->isRegistered() && listener->_needSwallow) {
                    if (needsMutableSet) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<ptrdiff_t>(k));
                        swallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchToListeners(oneByOne, call);
            if (event->isStopped()) return;
            if (!swallowed) ++k;
        }
    }

    // When every touch was swallowed this pass is skipped. Listeners here cannot claim: each gets
    // the whole remaining set until one of them stops the event.
    if (allAtOnce && !mutableTouches.empty()) {
        dispatchToListeners(allAtOnce, [&](EventListener* base) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            if (!listener->isRegistered()) return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            const auto* handler = code == EventTouch::EventCode::BEGAN     ? &listener->onTouchesBegan
                                  : code == EventTouch::EventCode::MOVED   ? &listener->onTouchesMoved
                                  : code == EventTouch::EventCode::ENDED   ? &listener->onTouchesEnded
                                  : code == EventTouch::EventCode::CANCELLED ? &listener->onTouchesCancelled
                                                                             : nullptr;
            if (handler && *handler) {
                event->_taken = true;
                (*handler)(mutableTouches, event);
            }
            if (event->isStopped()) {
                cleanUpAfterDispatch(event);
                return true;
            }
            return false;
        });
        if (event->isStopped()) return;
    }

    cleanUpAfterDispatch(event);
}

void EventDispatcher::cleanUpListenersWithID(const EventListener::ListenerID& listenerID) {
    ListenerLists* lists = findLists(listenerID);
    if (!lists) return;
    ListenerVector released;
    for (std::unique_ptr<ListenerVector>* vector : {&lists->sceneGraphListeners, &lists->fixedListeners}) {
        if (!*vector) continue;
        ListenerVector& listeners = **vector;
        // Stable, so the listeners that stay keep their sorted order.
        auto kept = std::stable_partition(listeners.begin(), listeners.end(),
                                          [](const EventListener* listener) { return listener->isRegistered(); });
        released.insert(released.end(), kept, listeners.end());
        listeners.erase(kept, listeners.end());
        if (listeners.empty()) vector->reset();
    }
    releaseAll(released);
}

void EventDispatcher::cleanUpAfterDispatch(Event* event) {
    // All clean-up waits for the outermost dispatch.
    if (_inDispatch > 1) return;

    if (event->getType() == Event::Type::TOUCH) {
        cleanUpListenersWithID(EventListenerTouchOneByOne::LISTENER_ID);
        cleanUpListenersWithID(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        cleanUpListenersWithID(listenerIdOf(event));
    }

    // Looks at all ids, not just that of the event, and drops the dirty flags together with the
    // lists so that no flag outlives its entry.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    if (!_toAddedListeners.empty()) {
        ListenerVector pending;
        // The queue is emptied first because the release below can run destructors that add
        // listeners. The depth is still 1 here, so such an add joins the new queue and does not
        // disturb this loop.
        pending.swap(_toAddedListeners);
        _toAddedListeners.reserve(kToAddCapacity);
        for (EventListener* listener : pending) {
            // The add's reference passes to the lists; one removed again
            // while waiting is dropped.
            if (listener->isRegistered()) {
                insertEventListener(listener);
            } else {
                listener->release();
            }
        }
    }
}

// --- removal ---------------------------------------------------------------------------

void EventDispatcher::eraseListsIfEmpty(const EventListener::ListenerID& listenerID) {
    auto it = _listenerMap.find(listenerID);
    if (it == _listenerMap.end() || !it->second->empty()) return;
    _priorityDirtyFlagMap.erase(listenerID);
    _listenerMap.erase(it);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    for (auto& entry : _listenerMap) {
        ListenerLists* lists = entry.second.get();
        const std::pair<ListenerVector*, int> places[] = {
            {lists->sceneGraphListeners.get(), SCENE_GRAPH_PRIORITY},
            {lists->fixedListeners.get(), FIXED_PRIORITY},
        };
        for (const auto& [vector, flag] : places) {
            if (!vector) continue;
            auto it = std::find(vector->begin(), vector->end(), listener);
            if (it == vector->end()) continue;

            listener->retain();  // kept alive until the tables are consistent
            listener->setRegistered(false);
            if (Node* node = listener->getAssociatedNode()) {
                unbindListenerFromNode(node, listener);
                listener->setAssociatedNode(nullptr);
            }
            // Outside a dispatch the list's reference goes at once. Within one the entry stays,
            // unregistered and skipped, until cleanUpListenersWithID() removes and releases it.
            if (_inDispatch == 0) {
                vector->erase(it);
                listener->release();
            }
            // Removal keeps the order but can make negativeCount wrong. With -2, -1 and 3 the
            // count is 2; once -2 is gone, an old count of 2 would call 3 ahead of the scene-graph
            // listeners.
            markDirty(listener->getListenerID(), flag);
            const EventListener::ListenerID id = entry.first;
            eraseListsIfEmpty(id);  // invalidates `entry`; we leave the loop now
            listener->release();
            return;
        }
    }

    // A queued listener is not bound to its node yet, so there is nothing to unbind. It can be
    // erased even during a dispatch, because the queue is not what a dispatch walks.
    auto it = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (it != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(it);
        listener->release();
    }
}

void EventDispatcher::removeListenersWithID(const EventListener::ListenerID& listenerID) {
    // A copy: the argument may belong to a listener released below.
    const EventListener::ListenerID id = listenerID;
    ListenerVector released;

    if (ListenerLists* lists = findLists(id)) {
        for (ListenerVector* vector : {lists->sceneGraphListeners.get(), lists->fixedListeners.get()}) {
            if (!vector) continue;
            for (EventListener* listener : *vector) {
                // Unregistering is enough to silence a listener, so this takes effect at once even
                // when the entries have to stay until the clean-up.
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    unbindListenerFromNode(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
            }
            if (_inDispatch == 0) {
                released.insert(released.end(), vector->begin(), vector->end());
                vector->clear();
            }
        }
        _priorityDirtyFlagMap.erase(id);
        if (_inDispatch == 0) _listenerMap.erase(id);
    }

    // Listeners still waiting to be added count as well; otherwise they would appear under this id
    // after the dispatch.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getListenerID() == id) {
            listener->setRegistered(false);
            released.push_back(listener);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    releaseAll(released);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            removeListenersWithID(EventListenerTouchOneByOne::LISTENER_ID);
            break;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            removeListenersWithID(EventListenerTouchAllAtOnce::LISTENER_ID);
            break;
        case EventListener::Type::KEYBOARD:
            removeListenersWithID(EventListenerKeyboard::LISTENER_ID);
            break;
        case EventListener::Type::MOUSE:
            removeListenersWithID(EventListenerMouse::LISTENER_ID);
            break;
        case EventListener::Type::ACCELERATION:
            removeListenersWithID(EventListenerAcceleration::LISTENER_ID);
            break;
        default:
            // Focus and custom listeners are removed by id or one by one.
            break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeListenersWithID(customEventName);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    // These tables are keyed by plain node pointers, so a node that is about to go must be taken
    // out of them.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A copy, because each removal shrinks the node's own vector and the last one erases it.
        // The extra references keep the later listeners in the copy alive if releasing an earlier
        // one sets off further removals.
        const ListenerVector listeners = found->second;
        for (EventListener* listener : listeners) listener->retain();
        for (EventListener* listener : listeners) removeEventListener(listener);
        releaseAll(listeners);
    }

    ListenerVector released;
    // Queued listeners know their node but are not in its map entry yet, so they are looked for
    // separately.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            released.push_back(listener);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    releaseAll(released);

    if (recursive) {
        for (Node* child : target->getChildren()) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeAllEventListeners() {
    // The ids are collected first, since removeListenersWithID() erases entries from the map this
    // loop walks.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (!_internalCustomListenerIDs.count(entry.first)) ids.push_back(entry.first);
    }
    for (const auto& id : ids) removeListenersWithID(id);
}

// --- pause, resume, priority ---------------------------------------------------------------

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A paused listener keeps its place and its registration; isEligible() merely passes over
        // it.
        for (EventListener* listener : found->second) listener->setPaused(true);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(true);
    }
    if (recursive) {
        for (Node* child : target->getChildren()) pauseEventListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : found->second) listener->setPaused(false);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(false);
    }
    // The target's own listeners only: a node entering the scene resumes each
    // of its descendants in turn, and marking the whole subtree every time
    // made entering a deep tree take time in the square of its depth.
    if (_nodeListenersMap.count(target)) _dirtyNodes.insert(target);
    if (recursive) {
        for (Node* child : target->getChildren()) resumeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    for (auto& entry : _listenerMap) {
        ListenerVector* fixed = entry.second->fixedListeners.get();
        // Only listeners in a fixed list are changed. For one that is tied to a node or still
        // queued, the loop finds nothing and the call has no effect.
        if (!fixed || std::find(fixed->begin(), fixed->end(), listener) == fixed->end()) continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            // The list is not sorted here: the new place takes effect at the next dispatch for
            // this id.
            markDirty(listener->getListenerID(), FIXED_PRIORITY);
        }
        return;
    }
}

}  // namespace ge
