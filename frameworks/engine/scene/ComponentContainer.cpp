/*
 * Holds a node's components in a map that is allocated on the first add, with one reference held
 * for each entry. Adding sets the owner before onEnter runs; removing takes the entry out, runs
 * onExit while the owner is still set, and only then clears the owner and drops the reference.
 */
#include "scene/ComponentContainer.h"

#include <vector>

#include "core/Log.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace ge {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    if (!_components) return;
    for (auto& entry : *_components) entry.second->release();
    delete _components;
}

Component* ComponentContainer::get(const std::string& name) const {
    if (!_components) return nullptr;
    auto it = _components->find(name);
    return it == _components->end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component) {
        log("ge: ComponentContainer::add: the component is null");
        return false;
    }
    if (!_components) {
        _components = new ComponentMap();
        _components->max_load_factor(1.0f);
    }
    const std::string name = component->getName();
    if (_components->count(name)) return false;
    component->setOwner(_owner);
    component->retain();
    _components->emplace(name, component);
    // Runs last, so the hook can already find the component in the container and reach its owner.
    component->onEnter();
    return true;
}

void ComponentContainer::removeEntry(ComponentMap::iterator entry) {
    Component* component = entry->second;
    // Erased before the hook, so onExit may change the container without touching this iterator.
    // The reference the map held keeps the component alive until the release below.
    _components->erase(entry);
    component->onExit();
    component->setOwner(nullptr);
    component->release();
}

bool ComponentContainer::remove(const std::string& name) {
    if (!_components) return false;
    auto it = _components->find(name);
    if (it == _components->end()) return false;
    removeEntry(it);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!_components || !component) return false;
    // Searches by pointer, not by name, because the component may have been renamed since its key
    // was stored.
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second == component) {
            removeEntry(it);
            return true;
        }
    }
    return false;
}

void ComponentContainer::removeAll() {
    if (!_components) return;
    // Detach the map first so that hooks see an empty container.
    ComponentMap* components = _components;
    _components = nullptr;
    for (auto& entry : *components) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    // A second loop, so that no component is released before all have had onExit.
    for (auto& entry : *components) entry.second->release();
    delete components;
}

void ComponentContainer::visit(float delta) {
    if (!_components) return;
    // A component may remove the owner from the tree, or components from the
    // container, while it updates: work on a retained snapshot.
    std::vector<Component*> components;
    components.reserve(_components->size());
    for (auto& entry : *_components) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    Node* owner = _owner;
    if (owner) owner->retain();
    // Components added during this pass wait for the next one; those removed during it are still
    // updated, as the snapshot holds them.
    for (Component* component : components) component->update(delta);
    for (Component* component : components) component->release();
    // This may end the owner and this container with it, so the pointer is kept in a local and no
    // member is read afterwards.
    if (owner) owner->release();
}

bool ComponentContainer::isEmpty() const { return !_components || _components->empty(); }

}  // namespace ge
