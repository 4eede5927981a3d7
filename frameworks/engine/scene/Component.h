#pragma once
// A unit of behaviour attached to a node by name: it learns its owner, is
// told when it is attached and detached, and is stepped with the owner's
// per-frame update.
#include <string>

#include "core/Ref.h"
#include "core/WeakRef.h"

namespace ge {

class Node;

class Component : public Ref {
public:
    static Component* create();

    ~Component() override = default;
    virtual bool init();

    // With a script engine of the other kind (script type 2) these forward a
    // component event (enter 0, exit 1, update 2) to it; otherwise nothing.
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);

    virtual bool serialize(void* data);

    // Stored only: a disabled component is still updated.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    // Renaming an attached component does not move its entry in the container.
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner.get(); }
    void setOwner(Node* owner);

    Component();

protected:

    void sendScriptEvent(int action);

    WeakRef<Node> _owner;  // not retained; null once it ends
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

}  // namespace ge
