#pragma once
// The older interface's array of engine objects (GEArray in scripts), over
// geArray. Indexes outside the array are refused with a log line.
#include <string>
#include <sys/types.h>

#include "core/Clonable.h"
#include "core/ObjectArray.h"
#include "core/Ref.h"

namespace ge {

class __Array : public Ref, public Clonable {
public:
    static __Array* create();
    // A capacity of 0 means 7.
    static __Array* createWithCapacity(ssize_t capacity);
    static __Array* createWithObject(Ref* object);
    static __Array* createWithArray(__Array* other);
    // One __String per element of the file's root array.
    static __Array* createWithContentsOfFile(const std::string& filename);
    // The same, owned by the caller (not autoreleased).
    static __Array* newWithContentsOfFile(const std::string& filename);

    ~__Array() override;
    bool initWithCapacity(ssize_t capacity);

    ssize_t count() const { return _elements ? _elements->count : 0; }
    ssize_t capacity() const { return _elements ? _elements->capacity : 0; }
    ssize_t getIndexOfObject(Ref* object) const;
    // Null outside the array.
    Ref* getObjectAtIndex(ssize_t index) const;
    Ref* getLastObject() const;
    Ref* getRandomObject() const;
    bool containsObject(Ref* object) const;
    bool isEqualToArray(__Array* other) const;

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* other);
    void insertObject(Ref* object, ssize_t index);
    void setObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(__Array* other);
    void removeAllObjects();
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    __Array* clone() const override;

    geArray* data() const { return _elements; }

private:
    bool checkIndex(ssize_t index, ssize_t limit, const char* operation) const;

    geArray* _elements = nullptr;
};

}  // namespace ge
