#pragma once
// The skel runtime's small JSON reader: one value parsed by recursive
// descent into a tree of nodes, members looked up by key without regard to
// ASCII letter case. It reads only.
#include <cstddef>

namespace skel {

enum skJsonType { SK_JSON_FALSE = 0, SK_JSON_TRUE = 1, SK_JSON_NULL = 2, SK_JSON_NUMBER = 3, SK_JSON_STRING = 4,
                  SK_JSON_ARRAY = 5, SK_JSON_OBJECT = 6 };

// Arrays and objects nest at most this deep; deeper text fails to parse.
constexpr int kJsonMaxDepth = 512;

struct skJson {
    skJson* next;   // the following sibling
    skJson* child;  // the first member of an array or object
    int type;
    int size;  // members of an array or object
    const char* valueString;
    int valueInt;  // a number truncated toward zero (saturated); 1 for true
    float valueFloat;
    const char* name;  // the key of an object's member
};

// The one value at the start of `text`, which ends after `length` bytes (or
// at a zero byte before them); null when it is malformed (getError then
// points into `text` where parsing stopped) or `text` is null.
skJson* skJson_create(const char* text, size_t length);
// The same over a zero-terminated text.
skJson* skJson_create(const char* text);
// Releases the node, its following siblings and everything below them.
void skJson_dispose(skJson* self);
// Where the last create failed, up to the end of its text; null after a
// success or a failed allocation.
const char* skJson_getError();
// The length of the text from skJson_getError to the end of the parsed text.
size_t skJson_getErrorLength();

skJson* skJson_getItem(const skJson* object, const char* key);
const char* skJson_getString(const skJson* object, const char* key, const char* defaultValue);
float skJson_getFloat(const skJson* object, const char* key, float defaultValue);
int skJson_getInt(const skJson* object, const char* key, int defaultValue);

}  // namespace skel
