/*
 * Reads loosely typed values as text, whole numbers or doubles without failing: a kind that does
 * not fit gives an empty text or zero. A reply may hold the same datum as a number or as a text,
 * and callers get one form either way. The member lookups give a NONE value for a missing key or a
 * non-dictionary, so they can be chained and handed straight to the conversions.
 */
#include "operations/facade/FacadeValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace facade_values {

std::string text(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
            return std::to_string(value.asInt64());
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: {
            const double number = value.asDouble();
            char buffer[64];
            // 3.0 reads "3", 2.5 reads "2.5" and 1e15 reads "1e+15". The finite and size tests
            // come before the cast, which is undefined for a double that long long cannot hold.
            if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
                std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(number));
            } else {
                std::snprintf(buffer, sizeof(buffer), "%.15g", number);
            }
            return buffer;
        }
        case ge::Value::Type::BOOLEAN:
            return value.asBool() ? "1" : "0";
        case ge::Value::Type::STRING:
            return value.asString();
        default:
            return std::string();
    }
}

ge::Value member(const ge::ValueMap& dictionary, const std::string& key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? ge::Value() : found->second;
}

ge::Value member(const ge::Value& dictionary, const std::string& key) {
    if (dictionary.getType() != ge::Value::Type::MAP) return ge::Value();
    return member(dictionary.asValueMap(), key);
}

long long integer(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
            return value.asInt64();
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: {
            const double number = value.asDouble();
            // The cast cuts towards zero, so -2.7 gives -2. Infinities, NaN and magnitudes from
            // 9e18 up give 0, as casting a double beyond long long is undefined.
            return std::isfinite(number) && std::fabs(number) < 9e18 ? static_cast<long long>(number) : 0;
        }
        case ge::Value::Type::BOOLEAN:
            return value.asBool() ? 1 : 0;
        case ge::Value::Type::STRING:
            // "12abc" gives 12 and "abc" gives 0; a number too large for long long stops at its
            // limit.
            return std::strtoll(value.asString().c_str(), nullptr, 10);
        default:
            return 0;
    }
}

double number(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::STRING: {
            const double parsed = std::strtod(value.asString().c_str(), nullptr);
            return std::isfinite(parsed) ? parsed : 0;
        }
        // Kinds without a numeric form return here, so asDouble below is asked only of the
        // remaining scalar kinds.
        case ge::Value::Type::NONE:
        case ge::Value::Type::MAP:
        case ge::Value::Type::VECTOR:
        case ge::Value::Type::INT_KEY_MAP:
            return 0;
        default: {
            const double parsed = value.asDouble();
            return std::isfinite(parsed) ? parsed : 0;
        }
    }
}

void copyMember(ge::ValueMap& to, const std::string& toKey, const ge::Value& from, const std::string& key) {
    ge::Value value = member(from, key);
    // An absent member also leaves an entry already stored under toKey as it was.
    if (!value.isNull()) to[toKey] = value;
}

}  // namespace facade_values
