#pragma once
// The platform's standard user-defaults store as the SDK code uses it:
// values of any kind under text keys, null removing a key. It is the same
// store as the engine's settings (ge::UserDefault, one file of mode 0600 in
// the writable folder); every change is written at once.
#include <string>

#include "core/Value.h"

namespace platform {

class UserDefaults {
public:
    static UserDefaults& standard();

    // The stored value, or a Value of type NONE when the key is absent.
    ge::Value objectForKey(const std::string& key) const;
    // Stores `value`; a NONE value removes the key.
    void setObject(const ge::Value& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // The stored value read as a boolean; false when absent.
    bool boolForKey(const std::string& key) const;

private:
    UserDefaults() = default;
};

}  // namespace platform
