#pragma once
// Intrusive reference counting and autorelease pools: the ownership rule of
// every engine object. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace ge {

class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }
    // How many entries of the autorelease pools name this object: each one
    // releases it once when its pool is cleared.
    unsigned int getAutoreleaseCount() const { return _autoreleaseCount; }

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
    unsigned int _autoreleaseCount = 0;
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

// Engine object creation: allocate, initialise, autorelease; null when the
// initialiser fails. `init` is any member returning bool.
template <typename T, typename... Args>
T* createWith(bool (T::*init)(Args...), Args... args) {
    T* object = new T();
    if ((object->*init)(args...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace ge
