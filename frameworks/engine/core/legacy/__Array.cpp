/*
 * Wraps a geArray, a counted C list of object pointers, in a reference-counted object. Adding
 * methods ignore null objects, and indexes are checked before they reach the geArray functions.
 * setObject writes to the list directly and therefore does its own reference counting. The list
 * exists only after initWithCapacity, which the create functions run before they add elements.
 */
#include "core/legacy/__Array.h"

#include <cstdlib>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/legacy/__String.h"

namespace ge {

__Array* __Array::create() { return createWithCapacity(7); }

__Array* __Array::createWithCapacity(ssize_t capacity) {
    return createWith<__Array>(&__Array::initWithCapacity, capacity);
}

__Array* __Array::createWithObject(Ref* object) {
    __Array* array = create();
    if (array) array->addObject(object);
    return array;
}

// Goes through clone, so the result holds copies of the elements and leaves out those that are not
// Clonable; a null source gives an empty array.
__Array* __Array::createWithArray(__Array* other) { return other ? other->clone() : create(); }

__Array* __Array::createWithContentsOfFile(const std::string& filename) {
    __Array* array = newWithContentsOfFile(filename);
    if (array) array->autorelease();
    return array;
}

__Array* __Array::newWithContentsOfFile(const std::string& filename) {
    const ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(filename);
    auto* array = new __Array();
    if (!array->initWithCapacity(static_cast<ssize_t>(values.size()))) {
        delete array;
        return nullptr;
    }
    for (const Value& value : values) array->addObject(__String::create(value.asString()));
    return array;
}

__Array::~__Array() { geArrayFree(_elements); }

bool __Array::initWithCapacity(ssize_t capacity) {
    // Tested before the old storage goes, so a call refused here leaves the array as it was.
    if (capacity < 0) return false;
    geArrayFree(_elements);
    _elements = geArrayNew(capacity);
    return _elements != nullptr;
}

// limit is the first index refused: count() for existing elements, count() + 1 for insertObject,
// which may also append. For an empty array the log shows 0 ... -1.
bool __Array::checkIndex(ssize_t index, ssize_t limit, const char* operation) const {
    if (index >= 0 && index < limit) return true;
    log("ge: __Array::%s: index %zd outside 0 ... %zd", operation, index, limit - 1);
    return false;
}

ssize_t __Array::getIndexOfObject(Ref* object) const { return geCArrayGetIndexOfValue(_elements, object); }

Ref* __Array::getObjectAtIndex(ssize_t index) const {
    return checkIndex(index, count(), "getObjectAtIndex") ? _elements->items[index] : nullptr;
}

Ref* __Array::getLastObject() const { return count() > 0 ? _elements->items[count() - 1] : nullptr; }

Ref* __Array::getRandomObject() const {
    if (count() == 0) return nullptr;
    // Scales rand() into a fraction: 1073741824 gives 0.5, which with 5 elements makes 2.5 and so
    // index 2.
    float r = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    // As a float 2147483647 rounds up to 2147483648, giving exactly 1; that would point one past
    // the end, so it counts as 0.
    if (r >= 1.0f) r = 0.0f;
    ssize_t index = static_cast<ssize_t>(static_cast<float>(count()) * r);
    if (index >= count()) index = count() - 1;
    return _elements->items[index];
}

bool __Array::containsObject(Ref* object) const { return geArrayContainsObject(_elements, object); }

bool __Array::isEqualToArray(__Array* other) const {
    if (!other) return false;
    for (ssize_t i = 0; i < count(); ++i) {
        if (i >= other->count() || _elements->items[i] != other->_elements->items[i]) return false;
    }
    return true;
}

void __Array::addObject(Ref* object) {
    if (object) geArrayAppendObjectWithResize(_elements, object);
}

void __Array::addObjectsFromArray(__Array* other) {
    // Appending the array to itself is ignored, as the list would grow while it is being read.
    if (other && other != this) geArrayAppendArrayWithResize(_elements, other->_elements);
}

void __Array::insertObject(Ref* object, ssize_t index) {
    if (object && checkIndex(index, count() + 1, "insertObject")) geArrayInsertObjectAtIndex(_elements, object, index);
}

void __Array::setObject(Ref* object, ssize_t index) {
    if (!object || !checkIndex(index, count(), "setObject")) return;
    if (_elements->items[index] == object) return;
    // Retained before the release: the old object may hold the last reference to the new one.
    object->retain();
    _elements->items[index]->release();
    _elements->items[index] = object;
}

void __Array::removeLastObject(bool releaseObject) {
    if (count() == 0) {
        log("ge: __Array::removeLastObject: the array is empty");
        return;
    }
    geArrayRemoveObjectAtIndex(_elements, count() - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject) { geArrayRemoveObject(_elements, object, releaseObject); }

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject) {
    if (checkIndex(index, count(), "removeObjectAtIndex")) geArrayRemoveObjectAtIndex(_elements, index, releaseObject);
}

void __Array::removeObjectsInArray(__Array* other) {
    if (other) geArrayRemoveArray(_elements, other->_elements);
}

void __Array::removeAllObjects() { geArrayRemoveAllObjects(_elements); }

void __Array::fastRemoveObject(Ref* object) { geArrayFastRemoveObject(_elements, object); }

void __Array::fastRemoveObjectAtIndex(ssize_t index) {
    if (checkIndex(index, count(), "fastRemoveObjectAtIndex")) geArrayFastRemoveObjectAtIndex(_elements, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2) {
    const ssize_t index1 = getIndexOfObject(object1);
    const ssize_t index2 = getIndexOfObject(object2);
    if (index1 < 0 || index2 < 0) return;
    geArraySwapObjectsAtIndexes(_elements, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2) {
    if (checkIndex(index1, count(), "exchangeObjectAtIndex") && checkIndex(index2, count(), "exchangeObjectAtIndex")) {
        geArraySwapObjectsAtIndexes(_elements, index1, index2);
    }
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject) {
    if (!object || !checkIndex(index, count(), "replaceObjectAtIndex")) return;
    // The old object moves up one place and is removed from there: with X for B, [A, B, C] becomes
    // [A, X, B, C], then [A, X, C].
    geArrayInsertObjectAtIndex(_elements, object, index);
    geArrayRemoveObjectAtIndex(_elements, index + 1, releaseObject);
}

void __Array::reverseObjects() {
    const ssize_t n = count();
    // Half the length is enough: of 5 elements, 0 and 4, then 1 and 3 change places, and the
    // middle one stays.
    for (ssize_t i = 0; i < n / 2; ++i) geArraySwapObjectsAtIndexes(_elements, i, n - 1 - i);
}

void __Array::reduceMemoryFootprint() { geArrayShrink(_elements); }

__Array* __Array::clone() const {
    __Array* copy = createWithCapacity(count() > 0 ? count() : 1);
    if (!copy) return nullptr;
    for (ssize_t i = 0; i < count(); ++i) {
        Ref* object = _elements->items[i];
        if (!object) break;
        // Ref and Clonable are separate bases, so the casts between them are resolved at run time.
        // An element that is not Clonable is skipped and later ones move down, so the copy can be
        // shorter and its indexes need not match.
        auto* clonable = dynamic_cast<Clonable*>(object);
        if (!clonable) continue;
        if (Ref* cloned = dynamic_cast<Ref*>(clonable->clone())) copy->addObject(cloned);
    }
    return copy;
}

}  // namespace ge
