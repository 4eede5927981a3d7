#pragma once
// The SDK's text values in the standard user-defaults store.
#include <string>

#include "core/Value.h"

class PreservationData {
public:
    // Stores the value under the key; a NONE value removes the key.
    static void saveNSStringValueWith(const ge::Value& value, const std::string& key);
    static void saveNSStringValueWith(const std::string& value, const std::string& key) {
        saveNSStringValueWith(ge::Value(value), key);
    }
    // The stored value, or a NONE value when the key was never written.
    static ge::Value loadNSStringValueWithKey(const std::string& key);
    static void removeNSStringValueWithKey(const std::string& key);
};
