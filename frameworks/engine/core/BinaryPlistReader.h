#pragma once
// Reading binary property lists ("bplist00") into Values, the way the same
// list written as XML reads through DictMaker: dictionaries become MAP,
// arrays VECTOR, strings STRING (UTF-16 strings as UTF-8), integers INTEGER
// (64 bits; wider ones the nearest DOUBLE), reals DOUBLE, booleans BOOLEAN,
// and a UID the dictionary {"CF$UID": integer} of its XML form. Data, dates,
// sets and nulls have no Value: a dictionary entry or array element holding
// one is left out, as the XML reader skips such elements.
//
// The data comes from outside: every offset, count and size is checked
// against the buffer before it is used; a reference to an object that is
// still being read (a cycle), nesting deeper than kBinaryPlistMaxDepth, a
// dictionary key that is not a string, an unknown object kind, an ASCII
// string with a byte above 0x7F or UTF-16 with an unpaired surrogate make
// the whole list unreadable. Objects may be shared; what the shared objects
// expand to is bounded (see the .cpp), so a small file cannot make a huge
// result.
#include <cstddef>

#include "core/Value.h"

namespace ge {

constexpr int kBinaryPlistMaxDepth = 512;

// True when the data starts with the signature "bplist00".
bool isBinaryPlist(const unsigned char* data, size_t size);

// Reads the list's top object into `root`. False, with one log line naming
// the fault, when the data is not a readable binary property list (`root`
// is then NONE). A top object that has no Value (data, a date, ...) reads
// as NONE and true.
bool readBinaryPlist(const unsigned char* data, size_t size, Value* root);

}  // namespace ge
