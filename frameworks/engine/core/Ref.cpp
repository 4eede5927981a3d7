/*
 * Counts references to engine objects and puts off releases through a stack of autorelease pools.
 * autorelease places an object in the pool on top of the stack, and clearing or destroying that
 * pool pays one release for each entry. Pools push themselves when built and pop the top when
 * destroyed, so they must end in reverse order of creation. The stack has no lock.
 */
#include "core/Ref.h"

#include <atomic>
#include <utility>

#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "core/WeakRef.h"

namespace ge {
namespace {
// Loader threads build objects of their own (handed to the main thread
// whole), so the ids are drawn atomically.
std::atomic<unsigned int> g_nextObjectId{0};
PoolManager* g_poolManager = nullptr;
}  // namespace

// Ids start at 1. Relaxed order is enough, as the counter only has to give distinct numbers.
Ref::Ref() : _ID(g_nextObjectId.fetch_add(1, std::memory_order_relaxed) + 1) {}

// The slots are unlinked and nulled but not freed here.
Ref::~Ref() {
    // Whoever still points here weakly now reads null.
    for (WeakSlot* slot = std::exchange(_weakSlots, nullptr); slot;) {
        WeakSlot* next = std::exchange(slot->_next, nullptr);
        slot->_object = nullptr;
        slot->_pointer = nullptr;
        slot->_previous = nullptr;
        slot = next;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine && (_luaID != 0 || engine->getScriptType() == kScriptTypeOther)) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() { ++_referenceCount; }

void Ref::release() {
    // Stops the count from going below 0 and the object from being deleted again.
    if (_referenceCount == 0) {
        log("ge: release of an object whose reference count is already 0");
        return;
    }
    if (--_referenceCount == 0) {
        delete this;
    }
}

// Does not retain: the pool takes over a reference the caller holds and releases it later.
Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (g_poolManager) g_poolManager->pop();
}

// An object added twice is listed, counted and later released twice.
void AutoreleasePool::addObject(Ref* object) {
    _managedObjects.push_back(object);
    ++object->_autoreleaseCount;
}

void AutoreleasePool::clear() {
    std::vector<Ref*> releasing;
    // A destructor run by the loop may autorelease more objects; they land in the fresh list, not
    // the one being walked, and wait for the next clear.
    releasing.swap(_managedObjects);
    _managedObjects.reserve(150);
    for (Ref* object : releasing) {
        // Lowered first, since the release may delete the object.
        --object->_autoreleaseCount;
        object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    for (const Ref* o : _managedObjects) {
        if (o == object) return true;
    }
    return false;
}

PoolManager* PoolManager::getInstance() {
    if (!g_poolManager) {
        // Assigned before the pool is built, because the pool's constructor calls getInstance
        // again and must find the manager.
        g_poolManager = new PoolManager();
        new AutoreleasePool("ge autorelease pool");  // pushes itself
    }
    return g_poolManager;
}

void PoolManager::destroyInstance() {
    // The pointer is nulled only after the delete: each pool pops itself through it, and the
    // destructor's loop would otherwise never see the stack shrink.
    delete g_poolManager;
    g_poolManager = nullptr;
}

PoolManager::PoolManager() { _releasePoolStack.reserve(10); }

PoolManager::~PoolManager() {
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();  // the pool pops itself
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const { return _releasePoolStack.back(); }

bool PoolManager::isObjectInPools(const Ref* object) const { return object->getAutoreleaseCount() > 0; }

void PoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) _releasePoolStack.pop_back();
}

}  // namespace ge
