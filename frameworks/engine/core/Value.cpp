/*
 * Stores a value as a type tag plus a union, where `_type` says which member of `_field` is live
 * and strings and containers sit behind heap pointers the value owns. Assignments that change the
 * type go through clear or reset, which keep tag and payload in step, and the copy and move
 * constructors reuse the assignments. The readers switch on the tag and convert, using helpers
 * that saturate where a plain cast would overflow. Descriptions come from two functions that call
 * each other, one level of nesting at a time.
 */
#include "core/Value.h"

#include "core/Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace ge {

// The const readers return references to these when the type does not match, so they must live as
// long as any such reference. The extern declarations in the header give them external linkage,
// which a namespace-scope const would otherwise lack.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// C atoi, with out-of-range values saturated instead of undefined.
int parseInt(const std::string& text) {
    // strtol skips leading white space and stops at the first character that does not fit, so
    // "12px" gives 12 and "px" gives 0. Where long has 64 bits, "3000000000" parses whole and is
    // clamped below to 2147483647; where it has 32, strtol has already clamped it.
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// C strtoll, saturating at the ends of the range.
int64_t parseInt64(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

int saturateToInt(int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Truncates toward zero, saturating at the int64 range (NaN gives 0).
int64_t truncateToInt64(double value) {
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // The bound is 2^63, because the int64 maximum, 2^63 - 1, has no exact double. Every double
    // below it fits after truncation. The lower bound, -2^63, is both a double and a valid int64,
    // so there a strict comparison is enough.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Truncates toward zero, saturating at the int range (NaN gives 0).
int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // Both int limits are exact as doubles, so they can be compared directly: 2147483647.5 gives
    // the maximum, and -3.9 passes through to the cast and gives -3.
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

template <typename T>
std::string fixedText(T value, int digits) {
    // Large enough for the longest double: a sign, 309 integer digits, the point and 16 decimals
    // make 327 characters. to_chars ignores the locale and writes no terminator, so the string is
    // built from the returned end pointer.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, digits);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

// Declared ahead because appendContainer calls it for each element, and it calls appendContainer
// for each nested container.
void appendDescription(const Value& value, int depth, std::string& out);

template <typename Container, typename KeyText>
void appendContainer(const Container& items, int depth, char open, char close, KeyText keyText,
                     std::string& out) {
    // A nested container starts right after its "key: ", so it needs a line break before its
    // bracket. At depth 0 nothing precedes it on the line.
    if (depth > 0) out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
    out += open;
    out += '\n';
    for (const auto& item : items) {
        out.append(static_cast<size_t>(depth + 1), '\t');
        out += keyText(item);
        out += ": ";
        appendDescription(item.second, depth + 1, out);
    }
    out.append(static_cast<size_t>(depth), '\t');
    out += close;
    out += '\n';
}

// Writes one value and ends it with a newline. A vector holding the integer 5, at depth 0, becomes
// "[", then a tab and "0: 5", then "]", each on its own line. A NONE value adds just the newline,
// since its text is empty. Map entries come in the hash table's order, which is not sorted.
void appendDescription(const Value& value, int depth, std::string& out) {
    switch (value.getType()) {
        case Value::Type::VECTOR: {
            // Index the elements so the container walk is the same for all kinds.
            std::vector<std::pair<size_t, const Value&>> indexed;
            // The const reference selects the const reader, so this is the held vector itself. The
            // pairs below refer to its elements without copying them.
            const ValueVector& items = value.asValueVector();
            indexed.reserve(items.size());
            for (size_t i = 0; i < items.size(); ++i) indexed.emplace_back(i, items[i]);
            appendContainer(indexed, depth, '[', ']', [](const auto& item) { return std::to_string(item.first); },
                            out);
            break;
        }
        case Value::Type::MAP:
            appendContainer(value.asValueMap(), depth, '{', '}', [](const auto& item) { return item.first; }, out);
            break;
        case Value::Type::INT_KEY_MAP:
            appendContainer(value.asIntKeyMap(), depth, '{', '}',
                            [](const auto& item) { return std::to_string(item.first); }, out);
            break;
        default:
            out += value.asString();
            out += '\n';
            break;
    }
}

}  // namespace

Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
// Widened to 64 bits, so an INTEGER has one storage form whichever constructor made it.
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(int64_t v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }
// Without this overload a string literal would pick the bool constructor, because pointer to bool
// is a built-in conversion and beats the one to std::string.
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(std::string&& v) : _type(Type::STRING) { _field.strVal = new std::string(std::move(v)); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// The default member initialisers have already made this a NONE value with a zero payload, so the
// assignment finds nothing to free.
Value::Value(const Value& other) { *this = other; }
// Being noexcept lets std::vector move its elements when it grows, rather than deep-copy them.
Value::Value(Value&& other) noexcept { *this = std::move(other); }
Value::~Value() { clear(); }

// Makes a deep copy: after reset, this value has its own string or container of the right type,
// and the contents are assigned into it. When the types already match, the existing allocation is
// reused. Scalars copy the whole union.
Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    reset(other._type);
    switch (other._type) {
        case Type::STRING: *_field.strVal = *other._field.strVal; break;
        case Type::VECTOR: *_field.vectorVal = *other._field.vectorVal; break;
        case Type::MAP:
            _field.mapVal->max_load_factor(other._field.mapVal->max_load_factor());
            *_field.mapVal = *other._field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal->max_load_factor(other._field.intKeyMapVal->max_load_factor());
            *_field.intKeyMapVal = *other._field.intKeyMapVal;
            break;
        default: _field = other._field; break;
    }
    return *this;
}

// Takes over the other value's pointer instead of copying what it points to. The source must end
// as NONE, or both destructors would delete the same object.
Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    clear();
    _field = other._field;
    _type = other._type;
    other._field = Payload{};
    other._type = Type::NONE;
    return *this;
}

Value& Value::operator=(unsigned char v) {
    // Clearing is needed only on a type change, to free a string or container before its pointer
    // is overwritten. The other scalar assignments follow the same pattern.
    if (_type != Type::BYTE) clear();
    _type = Type::BYTE;
    _field.byteVal = v;
    return *this;
}

// An int64_t has no assignment of its own and would be ambiguous among the scalar ones; assign
// Value(x) instead.
Value& Value::operator=(int v) {
    if (_type != Type::INTEGER) clear();
    _type = Type::INTEGER;
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    if (_type != Type::FLOAT) clear();
    _type = Type::FLOAT;
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    if (_type != Type::DOUBLE) clear();
    _type = Type::DOUBLE;
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    if (_type != Type::BOOLEAN) clear();
    _type = Type::BOOLEAN;
    _field.boolVal = v;
    return *this;
}

// The temporary string is complete before the old contents are touched, so v may point into this
// value's own text.
Value& Value::operator=(const char* v) { return *this = std::string(v ? v : ""); }

Value& Value::operator=(const std::string& v) {
    reset(Type::STRING);
    *_field.strVal = v;
    return *this;
}

Value& Value::operator=(std::string&& v) {
    reset(Type::STRING);
    *_field.strVal = std::move(v);
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    reset(Type::VECTOR);
    *_field.vectorVal = v;
    return *this;
}

Value& Value::operator=(ValueVector&& v) {
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(v);
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    reset(Type::MAP);
    *_field.mapVal = v;
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    reset(Type::MAP);
    *_field.mapVal = std::move(v);
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = v;
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
    reset(Type::INT_KEY_MAP);
    *_field.intKeyMapVal = std::move(v);
    return *this;
}

// No conversion takes place, so INTEGER 1 differs from DOUBLE 1.0. The identity test makes a NaN
// value equal to itself, though two separate NaN values differ.
bool Value::operator==(const Value& other) const {
    if (this == &other) return true;
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BYTE: return _field.byteVal == other._field.byteVal;
        case Type::INTEGER: return _field.intVal == other._field.intVal;
        case Type::FLOAT: return _field.floatVal == other._field.floatVal;
        case Type::DOUBLE: return _field.doubleVal == other._field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal == other._field.boolVal;
        case Type::STRING: return *_field.strVal == *other._field.strVal;
        case Type::VECTOR: return *_field.vectorVal == *other._field.vectorVal;
        case Type::MAP: return *_field.mapVal == *other._field.mapVal;
        case Type::INT_KEY_MAP: return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// Keeps the low eight bits: 300 gives 44 and -1 gives 255. Floating-point values and strings go
// through asInt first, so 1e10 saturates to 2147483647 and then gives 255.
unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return static_cast<unsigned char>(static_cast<uint64_t>(_field.intVal) & 0xFFu);
        case Type::FLOAT:
        case Type::DOUBLE:
        case Type::STRING: return static_cast<unsigned char>(static_cast<unsigned int>(asInt()) & 0xFFu);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        default: return 0;
    }
}

// Strings are read as whole decimal integers, not through asDouble: "1e3" gives 1 here but 1000
// there. NONE and containers give 0.
int Value::asInt() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return saturateToInt(_field.intVal);
        case Type::FLOAT: return truncateToInt(_field.floatVal);
        case Type::DOUBLE: return truncateToInt(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return parseInt(*_field.strVal);
        default: return 0;
    }
}

int64_t Value::asInt64() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        case Type::FLOAT: return truncateToInt64(_field.floatVal);
        case Type::DOUBLE: return truncateToInt64(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return parseInt64(*_field.strVal);
        default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::FLOAT: return _field.floatVal;
        default: return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        // Integers beyond 2^53 in magnitude may be rounded here; asInt64 keeps them exact.
        case Type::INTEGER: return static_cast<double>(_field.intVal);
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return _field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING: return utils::atof(_field.strVal->c_str());
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal != 0;
        case Type::INTEGER: return _field.intVal != 0;
        case Type::FLOAT: return _field.floatVal != 0.0f;
        case Type::DOUBLE: return _field.doubleVal != 0.0;
        case Type::BOOLEAN: return _field.boolVal;
        // Only these two exact texts are false, so "", "0.0" and "False" all read as true.
        case Type::STRING: return *_field.strVal != "0" && *_field.strVal != "false";
        default: return false;
    }
}

// A BYTE becomes the single character with that code, so 65 gives "A", not "65". Floats get 7
// decimals and doubles 16, trailing zeros kept: 0.5f gives "0.5000000". NONE and containers give
// an empty string.
std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE: return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER: return std::to_string(_field.intVal);
        case Type::FLOAT: return fixedText(_field.floatVal, 7);
        case Type::DOUBLE: return fixedText(_field.doubleVal, 16);
        case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
        case Type::STRING: return *_field.strVal;
        default: return {};
    }
}

ValueVector& Value::asValueVector() {
    if (_type == Type::VECTOR) return *_field.vectorVal;
    // One scratch per thread, shared by all Values: a reference kept from one mismatched call is
    // the same container the next such call on that thread empties.
    static thread_local ValueVector scratch;
    scratch.clear();
    return scratch;
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    if (_type == Type::MAP) return *_field.mapVal;
    static thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : ValueMapNull; }

ValueMapIntKey& Value::asIntKeyMap() {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    static thread_local ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const {
    std::string out = "\n";
    appendDescription(*this, 0, out);
    return out;
}

// Deleting a container destroys its elements, which clear themselves in turn. Zeroing the payload
// and tag afterwards makes a second call harmless, as when the destructor follows an explicit
// clear.
void Value::clear() {
    switch (_type) {
        case Type::STRING: delete _field.strVal; break;
        case Type::VECTOR: delete _field.vectorVal; break;
        case Type::MAP: delete _field.mapVal; break;
        case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
        default: break;
    }
    _field = Payload{};
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // An unchanged type keeps its contents: resetting a STRING holding "abc" to STRING leaves
    // "abc". The assignments rely on this to reuse the allocation.
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING: _field.strVal = new std::string(); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
        case Type::MAP: _field.mapVal = new ValueMap(); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal = new ValueMapIntKey(); break;
        default: break;
    }
    // Set last, so if an allocation above throws, the value stays NONE and no destructor follows a
    // missing pointer. A scalar type starts at the zero left by clear.
    _type = type;
}

}  // namespace ge
