#pragma once
// The base of every event: a type code, a propagation flag and the node of
// the listener being called. Producers usually build events on their stack
// and dispatch them synchronously; the dispatcher never copies or retains
// them.
#include "core/Ref.h"
#include "core/WeakRef.h"

namespace ge {

class Node;

class Event : public Ref {
public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Once stopped, an event stays stopped for the rest of its dispatch.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called; null for fixed-priority
    // listeners, and once that node has ended (a listener may free it).
    Node* getCurrentTarget() const { return _currentTarget; }

    // Whether a listener took the event in its dispatch: claimed a touch
    // (or heard it among all at once), or heard any other event.
    bool wasTaken() const { return _taken; }

protected:
    friend class EventDispatcher;
    void setCurrentTarget(const WeakRef<Node>& target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    bool _taken = false;
    WeakRef<Node> _currentTarget;
};

}  // namespace ge
