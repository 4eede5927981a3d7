#pragma once
// Reading JSON that comes from outside (server replies, scripts' requests,
// configuration files) with rapidjson: nesting is bounded, so deep text
// cannot exhaust the stack, and numbers are converted from their text with a
// correctly rounded conversion instead of rapidjson's own arithmetic.
#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace ge::json {

// Arrays and objects nested deeper than this are refused.
constexpr int kMaxDepth = 1000;

// The double nearest to a number's text, which must already match the JSON
// number grammar (as rapidjson's reader checks it). Numbers too small for a
// double read as (signed) zero; false when the number is too large for one.
bool numberFromText(const char* text, size_t length, double* out);

// How numbers land in the document: as numbers, or as strings holding their
// text exactly as written (for amounts of money, which must not pass
// through a double).
enum class Numbers { AsValues, AsTexts };

// Parses `length` bytes of JSON into `document`. Integers that fit 64 bits
// stay integers. False, with "<reason> (at byte N)" in `error` when it is
// given, for text that is not JSON, that nests deeper than kMaxDepth or that
// holds a number too large for a double (numbers kept as texts may be any
// size).
bool parseDocument(const char* text, size_t length, rapidjson::Document* document, std::string* error = nullptr,
                   Numbers numbers = Numbers::AsValues);

}  // namespace ge::json
