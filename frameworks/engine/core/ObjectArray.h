#pragma once
// Two plain growable arrays under several engine lists: geArray holds engine
// objects and owns one reference to each; geCArray holds plain pointers it
// does not retain. Free routines over a small record; not thread-safe.
//
// Indexes outside the array are refused with a log line, and plain appends
// grow the array when it is full rather than write past its end.
#include <sys/types.h>

namespace ge {
class Ref;
}

struct geArray {
    ssize_t count;
    ssize_t capacity;
    ge::Ref** items;
};

struct geCArray {
    ssize_t count;
    ssize_t capacity;
    void** items;
};

// A capacity of 0 means 7. Null when memory runs out.
geArray* geArrayNew(ssize_t capacity);
// Releases every object and frees the array; the reference becomes null.
void geArrayFree(geArray*& array);
void geArrayDoubleCapacity(geArray* array);
// Doubles the capacity until `extra` more objects fit.
void geArrayEnsureExtraCapacity(geArray* array, ssize_t extra);
// Cuts the capacity down to the count (at least 1).
void geArrayShrink(geArray* array);

// First index holding the pointer, or -1.
ssize_t geCArrayGetIndexOfValue(const geArray* array, const ge::Ref* object);
ssize_t geCArrayGetIndexOfValue(const geCArray* array, const void* value);
bool geArrayContainsObject(const geArray* array, const ge::Ref* object);

// Retains the object and stores it at the end.
void geArrayAppendObject(geArray* array, ge::Ref* object);
void geArrayAppendObjectWithResize(geArray* array, ge::Ref* object);
// Appends (and retains) each of `other`'s objects.
void geArrayAppendArray(geArray* array, const geArray* other);
void geArrayAppendArrayWithResize(geArray* array, const geArray* other);
// Index 0 ... count; later objects move up one place.
void geArrayInsertObjectAtIndex(geArray* array, ge::Ref* object, ssize_t index);
void geArraySwapObjectsAtIndexes(geArray* array, ssize_t index1, ssize_t index2);

// Releases the objects from the last to the first.
void geArrayRemoveAllObjects(geArray* array);
// Keeps the order of the rest; releases the object when `releaseObject`.
void geArrayRemoveObjectAtIndex(geArray* array, ssize_t index, bool releaseObject = true);
// Moves the last object into the hole (order not kept); releases the object.
void geArrayFastRemoveObjectAtIndex(geArray* array, ssize_t index);
void geArrayFastRemoveObject(geArray* array, ge::Ref* object);
// Removes the first occurrence; nothing when absent.
void geArrayRemoveObject(geArray* array, ge::Ref* object, bool releaseObject = true);
// Removes (and releases) one occurrence of each of `other`'s objects.
void geArrayRemoveArray(geArray* array, const geArray* other);

// A capacity of 0 means 7. Null when memory runs out.
geCArray* geCArrayNew(ssize_t capacity);
void geCArrayFree(geCArray* array);
// Index 0 ... count; the array grows before it becomes full.
void geCArrayInsertValueAtIndex(geCArray* array, void* value, ssize_t index);
void geCArrayRemoveValueAtIndex(geCArray* array, ssize_t index);
