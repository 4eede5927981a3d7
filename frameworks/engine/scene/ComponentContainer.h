#pragma once
// The per-node store of components, keyed by name. A node creates its
// container on its first addComponent and deletes it with itself.
#include <string>
#include <unordered_map>

namespace ge {

class Component;
class Node;

class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Releases the components (without onExit: the node calls removeAll first).
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    virtual Component* get(const std::string& name) const;
    // False (nothing changes) for null or when the name is already taken.
    virtual bool add(Component* component);
    // Whether a component was found and removed; it gets onExit and loses
    // its owner.
    virtual bool remove(const std::string& name);
    virtual bool remove(Component* component);
    virtual void removeAll();
    // Updates every component; the owner is kept alive meanwhile.
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    using ComponentMap = std::unordered_map<std::string, Component*>;

    void removeEntry(ComponentMap::iterator entry);

    ComponentMap* _components = nullptr;  // values retained; null until the first add
    Node* _owner;                         // not retained
};

}  // namespace ge
