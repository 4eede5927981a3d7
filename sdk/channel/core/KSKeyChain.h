#pragma once
// The channel SDK's keychain items: one generic-password item per service
// name (service and account both that name), holding one archived value.
#include <optional>
#include <string>

#include "core/Value.h"
#include "foundation/Keychain.h"

class KSKeyChain {
public:
    static platform::keychain::Query getKeychainQuery(const std::string& service);
    // Replaces the item with `object` in one step (a keychain another
    // process holds keeps the stored item, logged); failures are ignored.
    static void save(const std::string& service, const ge::Value& object);
    // The stored value, or nullopt when there is none or it does not read.
    static std::optional<ge::Value> load(const std::string& service);
    static void deleteKeyData(const std::string& service);
};

// The device's model name from its machine code.
class DeveicePlatform {
public:
    static std::string platform();
    static std::string platformFor(const std::string& machine);
};
