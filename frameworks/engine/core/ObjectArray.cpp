/*
 * Implements two growable pointer arrays as plain structs with free functions: geArray retains the
 * Ref objects it holds, while geCArray stores raw pointers and never touches what they point to.
 * Both share the templates below for resizing and searching. Items occupy the slots from 0 to
 * count - 1, within a malloc-family buffer of capacity slots. Bad indexes and failed growth are
 * logged and leave the array as it was. Apart from the free functions and the searches, the
 * functions expect a non-null array.
 */
#include "core/ObjectArray.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/Log.h"
#include "core/Ref.h"

namespace {

constexpr ssize_t kDefaultCapacity = 7;

ssize_t initialCapacity(ssize_t capacity) { return capacity > 0 ? capacity : kDefaultCapacity; }

// Reallocates the item buffer to `capacity` slots, zero-filling new ones.
// Leaves the array untouched (and logs) when memory runs out.
template <typename Array>
bool resizeItems(Array* array, ssize_t capacity) {
    using Item = std::remove_pointer_t<decltype(array->items)>;
    // The result goes into a separate pointer because a failed realloc returns null while the old
    // block stays valid and owned by the array. Shrinking cuts off slots without releasing them,
    // so callers keep capacity at or above count.
    auto* items = static_cast<Item*>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Item)));
    if (items == nullptr) {
        ge::log("object array: cannot grow to %zd items", capacity);
        return false;
    }
    if (capacity > array->capacity) {
        std::memset(items + array->capacity, 0, static_cast<size_t>(capacity - array->capacity) * sizeof(Item));
    }
    array->items = items;
    array->capacity = capacity;
    return true;
}

// Doubles the capacity until `extra` more items fit: with 7 of 7 slots used and 10 extra, 7 goes
// to 14, then 28. Starting from at least 1 matters, since doubling zero would never end. Returns
// false only when the reallocation fails.
template <typename Array>
bool ensureRoom(Array* array, ssize_t extra) {
    ssize_t capacity = array->capacity > 0 ? array->capacity : 1;
    while (capacity < array->count + extra) capacity *= 2;
    return capacity == array->capacity || resizeItems(array, capacity);
}

// `limit` is exclusive. Insertions pass count + 1, which lets an index equal to count append at
// the end.
bool checkIndex(const char* operation, ssize_t index, ssize_t limit) {
    if (index >= 0 && index < limit) return true;
    ge::log("%s: index %zd out of range (0 ... %zd)", operation, index, limit - 1);
    return false;
}

// Compares addresses, not contents, and returns the first match; a null array gives -1 like a
// missing value.
template <typename Array, typename Value>
ssize_t indexOf(const Array* array, const Value* value) {
    if (array == nullptr) return -1;
    for (ssize_t i = 0; i < array->count; ++i) {
        if (array->items[i] == value) return i;
    }
    return -1;
}

}  // namespace

geArray* geArrayNew(ssize_t capacity) {
    capacity = initialCapacity(capacity);
    auto* array = static_cast<geArray*>(std::malloc(sizeof(geArray)));
    auto* items = static_cast<ge::Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(ge::Ref*)));
    // Either allocation may have failed alone; both are freed, which is harmless for the null one.
    if (array == nullptr || items == nullptr) {
        ge::log("geArrayNew: cannot allocate %zd items", capacity);
        std::free(array);
        std::free(items);
        return nullptr;
    }
    *array = geArray{0, capacity, items};
    return array;
}

// Objects are released while the buffer still exists, and the caller's own pointer is set to null
// through the reference.
void geArrayFree(geArray*& array) {
    if (array == nullptr) return;
    geArrayRemoveAllObjects(array);
    std::free(array->items);
    std::free(array);
    array = nullptr;
}

void geArrayDoubleCapacity(geArray* array) { resizeItems(array, array->capacity > 0 ? array->capacity * 2 : 1); }

// A failed growth is not reported to the caller except through the log and the unchanged capacity.
void geArrayEnsureExtraCapacity(geArray* array, ssize_t extra) { ensureRoom(array, extra); }

void geArrayShrink(geArray* array) {
    // One slot is kept even for an empty array, so realloc is never asked for zero bytes here.
    if (array->capacity <= array->count || (array->count == 0 && array->capacity == 1)) return;
    resizeItems(array, array->count > 0 ? array->count : 1);
}

ssize_t geCArrayGetIndexOfValue(const geArray* array, const ge::Ref* object) { return indexOf(array, object); }

ssize_t geCArrayGetIndexOfValue(const geCArray* array, const void* value) { return indexOf(array, value); }

bool geArrayContainsObject(const geArray* array, const ge::Ref* object) {
    return geCArrayGetIndexOfValue(array, object) != -1;
}

void geArrayAppendObject(geArray* array, ge::Ref* object) {
    if (object == nullptr) {
        ge::log("geArrayAppendObject: null object refused");
        return;
    }
    // Room is secured before retaining, so a failed growth leaves the object's reference count
    // alone. Each stored occurrence holds its own reference.
    if (!ensureRoom(array, 1)) return;
    object->retain();
    array->items[array->count++] = object;
}

void geArrayAppendObjectWithResize(geArray* array, ge::Ref* object) {
    geArrayEnsureExtraCapacity(array, 1);
    geArrayAppendObject(array, object);
}

void geArrayAppendArray(geArray* array, const geArray* other) {
    // Taken up front: appending an array to itself must stop at its old end.
    const ssize_t count = other->count;
    // Growing once here means the appends below find room already. When both arguments are the
    // same array the buffer may move, which is why the loop reads other->items afresh each time.
    if (!ensureRoom(array, count)) return;
    for (ssize_t i = 0; i < count; ++i) {
        if (other->items[i] != nullptr) geArrayAppendObject(array, other->items[i]);
    }
}

void geArrayAppendArrayWithResize(geArray* array, const geArray* other) {
    geArrayEnsureExtraCapacity(array, other->count);
    geArrayAppendArray(array, other);
}

void geArrayInsertObjectAtIndex(geArray* array, ge::Ref* object, ssize_t index) {
    if (!checkIndex("geArrayInsertObjectAtIndex", index, array->count + 1)) return;
    if (object == nullptr) {
        ge::log("geArrayInsertObjectAtIndex: null object refused");
        return;
    }
    if (!ensureRoom(array, 1)) return;
    // The ranges overlap, hence memmove: inserting at 1 with a count of 3 shifts two pointers up
    // and frees slot 1.
    std::memmove(array->items + index + 1, array->items + index,
                 static_cast<size_t>(array->count - index) * sizeof(ge::Ref*));
    object->retain();
    array->items[index] = object;
    ++array->count;
}

void geArraySwapObjectsAtIndexes(geArray* array, ssize_t index1, ssize_t index2) {
    if (!checkIndex("geArraySwapObjectsAtIndexes", index1, array->count) ||
        !checkIndex("geArraySwapObjectsAtIndexes", index2, array->count)) {
        return;
    }
    std::swap(array->items[index1], array->items[index2]);
}

// Every removal takes the object out of the array before releasing it, so a
// destructor that looks at the array sees a consistent state.

void geArrayRemoveAllObjects(geArray* array) {
    // The count is read again each round, so an object appended by a destructor during the loop is
    // removed too.
    while (array->count > 0) {
        ge::Ref* object = array->items[--array->count];
        array->items[array->count] = nullptr;
        if (object != nullptr) object->release();
    }
}

// Keeps the order of the remaining items. With `releaseObject` false the array's reference is not
// dropped, so it passes to the caller to release.
void geArrayRemoveObjectAtIndex(geArray* array, ssize_t index, bool releaseObject) {
    if (!checkIndex("geArrayRemoveObjectAtIndex", index, array->count)) return;
    ge::Ref* object = array->items[index];
    --array->count;
    // The count is already lowered: removing index 1 of 4 items moves 3 - 1 = 2 pointers.
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<size_t>(array->count - index) * sizeof(ge::Ref*));
    array->items[array->count] = nullptr;
    if (releaseObject && object != nullptr) object->release();
}

// Fills the hole with the last item instead of shifting, so the cost is constant but the order
// changes: removing index 1 from a, b, c, d leaves a, d, c.
void geArrayFastRemoveObjectAtIndex(geArray* array, ssize_t index) {
    if (!checkIndex("geArrayFastRemoveObjectAtIndex", index, array->count)) return;
    ge::Ref* object = array->items[index];
    const ssize_t last = --array->count;
    array->items[index] = array->items[last];
    array->items[last] = nullptr;
    if (object != nullptr) object->release();
}

void geArrayFastRemoveObject(geArray* array, ge::Ref* object) {
    ssize_t index = geCArrayGetIndexOfValue(array, object);
    if (index != -1) geArrayFastRemoveObjectAtIndex(array, index);
}

// Removes the first occurrence only; an object that is not in the array is ignored.
void geArrayRemoveObject(geArray* array, ge::Ref* object, bool releaseObject) {
    ssize_t index = geCArrayGetIndexOfValue(array, object);
    if (index != -1) geArrayRemoveObjectAtIndex(array, index, releaseObject);
}

void geArrayRemoveArray(geArray* array, const geArray* other) {
    // Walking an array while removing from it would shift items under the index and skip some, so
    // the same array is simply emptied.
    if (array == other) {
        geArrayRemoveAllObjects(array);
        return;
    }
    // Each entry of `other` takes out one occurrence, so duplicates in `array` survive unless
    // `other` repeats them.
    for (ssize_t i = 0; i < other->count; ++i) geArrayRemoveObject(array, other->items[i], true);
}

geCArray* geCArrayNew(ssize_t capacity) {
    capacity = initialCapacity(capacity);
    auto* array = static_cast<geCArray*>(std::malloc(sizeof(geCArray)));
    // The slots start uninitialised, unlike geArrayNew's; only those below count may be read.
    auto* items = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (array == nullptr || items == nullptr) {
        ge::log("geCArrayNew: cannot allocate %zd items", capacity);
        std::free(array);
        std::free(items);
        return nullptr;
    }
    *array = geCArray{0, capacity, items};
    return array;
}

// Frees the buffer and the struct but not the values. The pointer comes by value, so the caller's
// copy is not cleared and must not be used afterwards.
void geCArrayFree(geCArray* array) {
    if (array == nullptr) return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

// Null values are accepted here, unlike in geArrayInsertObjectAtIndex, and nothing is retained.
void geCArrayInsertValueAtIndex(geCArray* array, void* value, ssize_t index) {
    if (!checkIndex("geCArrayInsertValueAtIndex", index, array->count + 1)) return;
    // Grow one step early so the array is never full.
    if (array->count + 1 >= array->capacity && !resizeItems(array, array->capacity * 2)) return;
    std::memmove(array->items + index + 1, array->items + index,
                 static_cast<size_t>(array->count - index) * sizeof(void*));
    array->items[index] = value;
    ++array->count;
}

// Closes the gap in order; the slot past the new end keeps its old value.
void geCArrayRemoveValueAtIndex(geCArray* array, ssize_t index) {
    if (!checkIndex("geCArrayRemoveValueAtIndex", index, array->count)) return;
    --array->count;
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<size_t>(array->count - index) * sizeof(void*));
}
