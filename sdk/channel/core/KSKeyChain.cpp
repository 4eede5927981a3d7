/*
 * Stores one archived value per service name in the keychain, and separately turns a machine code
 * into a model name. save() wraps the value in a one-key map before archiving it, and load()
 * undoes both steps. Both build their query with getKeychainQuery(), so they address the same
 * item.
 */
#include "channel/core/KSKeyChain.h"

#include "app/DeviceInfo.h"
#include "foundation/KeyedArchiver.h"

namespace {
// Items already stored were written under this key. With another one, load() would find no value
// in them.
constexpr const char* kRootKey = "root";
}

platform::keychain::Query KSKeyChain::getKeychainQuery(const std::string& service) {
    platform::keychain::Query query;
    query.service = service;
    query.account = service;
    query.accessible = platform::keychain::kAccessibleAfterFirstUnlock;
    return query;
}

void KSKeyChain::save(const std::string& service, const ge::Value& object) {
    // One step: a keychain held by another process keeps the stored item
    // (logged); failures are ignored.
    platform::keychain::replace(getKeychainQuery(service), platform::archiver::archive(ge::ValueMap{{kRootKey, object}}));
}

// No item, an archive that does not read and a record without the root key all end as nullopt.
std::optional<ge::Value> KSKeyChain::load(const std::string& service) {
    std::string data;
    if (platform::keychain::copyMatching(getKeychainQuery(service), &data) != platform::keychain::Success) {
        return std::nullopt;
    }
    std::optional<ge::ValueMap> record = platform::archiver::unarchive(data);
    if (!record) return std::nullopt;
    auto root = record->find(kRootKey);
    if (root == record->end()) return std::nullopt;
    return root->second;
}

void KSKeyChain::deleteKeyData(const std::string& service) { platform::keychain::remove(getKeychainQuery(service)); }

// The leading :: is needed: inside this method a plain "platform" names the method itself.
std::string DeveicePlatform::platform() { return platformFor(::platform::DeviceInfo::machine()); }

std::string DeveicePlatform::platformFor(const std::string& machine) {
    auto startsWith = [&](const char* prefix) { return machine.rfind(prefix, 0) == 0; };
    if (startsWith("iPhone3")) return "iPhone 4";
    if (machine == "iPhone4,1") return "iPhone 4S";
    if (machine == "iPhone5,1" || machine == "iPhone5,2") return "iPhone 5";
    if (machine == "iPhone5,3" || machine == "iPhone5,4") return "iPhone 5C";
    if (startsWith("iPhone6")) return "iPhone 5S";
    if (machine == "iPhone7,1") return "iPhone 6 Plus";
    if (machine == "iPhone7,2") return "iPhone 6";
    if (machine == "i386" || machine == "x86_64") return "Simulator";
    // An unlisted code comes back as it is, so "iPhone8,1" stays "iPhone8,1".
    return machine;
}
