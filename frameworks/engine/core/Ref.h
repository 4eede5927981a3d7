#pragma once
// Intrusive reference counting and autorelease pools: the ownership rule of
// every engine object. Main thread only, with one exception: a loader thread
// may construct objects and fill them, unseen by the main thread, and hand
// them over whole through a lock (construction draws its id atomically);
// it never retains, releases or autoreleases an object the main thread sees.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ge {

class WeakSlot;

class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }
    // How many entries of the autorelease pools name this object: each one
    // releases it once when its pool is cleared.
    unsigned int getAutoreleaseCount() const { return _autoreleaseCount; }
    // Objects the engine holds for as long as it runs (the Director, its
    // scheduler, action manager, event dispatcher and texture cache, the
    // shared caches) mark themselves so: a script's release may not take the
    // engine's own reference, which would leave the engine a freed object.
    bool isHeldByEngine() const { return _heldByEngine; }
    void setHeldByEngine(bool held) { _heldByEngine = held; }

    virtual ~Ref();

    // Identity used by the script bindings.
    unsigned int _ID;
    int _luaID = 0;
    void* _scriptObject = nullptr;

protected:
    Ref();

    unsigned int _referenceCount = 1;

private:
    friend class AutoreleasePool;
    friend class WeakSlot;
    unsigned int _autoreleaseCount : 31 = 0;
    unsigned int _heldByEngine : 1 = 0;
    // The weak references to this object (core/WeakRef.h), emptied when it ends.
    WeakSlot* _weakSlots = nullptr;
};

class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name = "");
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every object held when the clear began, in insertion order.
    // Objects added during the clear stay in the pool for the next clear.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(const Ref* object) const;

private:
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

// Engine object creation, the one form every `create` takes: allocate with
// T's default constructor, run the initialiser, autorelease; when the
// initialiser returns false the object is deleted and the result is null.
// createWith<T>() is for objects that need no initialiser.
// The initialiser is a member function (of T or of a base) or a callable
// taking T*; T is always named, since a member inherited from a base would
// name the base:
//   createWith<Node>(&Node::init)
//   createWith<Camera>(&Camera::initPerspective, fieldOfView, aspectRatio, nearPlane, farPlane)
//   createWith<EaseIn>(&EaseIn::initWithAction, action, rate)
//   createWith<MoveBy>([&](MoveBy* move) { move->_is3D = false; return move->initWithDuration(d, v); })
// A class that keeps its default constructor private or protected makes
// createWith able to reach it with `friend struct ge::CreateAccess;`.
struct CreateAccess {
    template <typename T>
    static T* make() {
        return new T();
    }
};

template <typename T>
T* createWith() {
    T* object = CreateAccess::make<T>();
    object->autorelease();
    return object;
}

template <typename T, typename Init, typename... Args>
T* createWith(Init&& init, Args&&... args) {
    T* object = CreateAccess::make<T>();
    if (std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace ge
