#pragma once
// How the facade reads the values of replies and announcements.
#include <string>

#include "core/Value.h"

namespace facade_values {

// The value's text form: texts unchanged, integral numbers without a
// fraction (the number 1 and the text "1" both read "1"), booleans "1"/"0",
// anything else empty.
std::string text(const ge::Value& value);
// The member of a dictionary value, or a NONE value.
ge::Value member(const ge::Value& dictionary, const std::string& key);
ge::Value member(const ge::ValueMap& dictionary, const std::string& key);
// The value as an integer: numbers, or the leading integer of a text; 0
// otherwise.
long long integer(const ge::Value& value);
// The value as a floating-point number: numbers, or the leading number of
// a text; 0 otherwise.
double number(const ge::Value& value);
// Copies `key` of `from` into `to` when present (absent values stay absent).
void copyMember(ge::ValueMap& to, const std::string& toKey, const ge::Value& from, const std::string& key);

}  // namespace facade_values
