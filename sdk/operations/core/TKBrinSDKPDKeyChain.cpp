/*
 * Keeps one device identifier in the keychain, wrapped in an archived dictionary. The three
 * keyChain methods supply the service text and pass through save, load and deleteItem, which all
 * build their query with getKeychainQuery and so address the same item.
 */
#include "operations/core/TKBrinSDKPDKeyChain.h"

#include "foundation/SdkLog.h"
#include "foundation/KeyedArchiver.h"
#include "operations/core/TKAppInfoHelper.h"

std::string TKBrinSDKPDKeyChain::service() { return TKAppInfoHelper::getAppBundleID() + "01"; }

platform::keychain::Query TKBrinSDKPDKeyChain::getKeychainQuery(const std::string& service) {
    platform::keychain::Query query;
    query.itemClass = platform::keychain::kClassGenericPassword;
    query.service = service;
    query.account = service;
    // Lets the item be read while the device is locked, once it has been unlocked after a restart.
    query.accessible = platform::keychain::kAccessibleAfterFirstUnlock;
    return query;
}

void TKBrinSDKPDKeyChain::save(const std::string& service, const ge::ValueMap& object) {
    // One step: a keychain held by another process keeps the stored item
    // (logged); errors are not reported.
    platform::keychain::replace(getKeychainQuery(service), platform::archiver::archive(object));
}

std::optional<ge::ValueMap> TKBrinSDKPDKeyChain::load(const std::string& service) {
    std::string data;
    // Every status but success ends here, so a caller cannot tell an absent item from a keychain
    // error.
    if (platform::keychain::copyMatching(getKeychainQuery(service), &data) != platform::keychain::Success) {
        return std::nullopt;
    }
    std::string reason;
    auto object = platform::archiver::unarchive(data, &reason);
    if (!object) sdk_log::warning("Unarchive of %s failed: %s", service.c_str(), reason.c_str());
    return object;
}

void TKBrinSDKPDKeyChain::deleteItem(const std::string& service) {
    platform::keychain::remove(getKeychainQuery(service));
}

void TKBrinSDKPDKeyChain::keyChainSave(const std::string& uuid) {
    save(service(), ge::ValueMap{{TKAppInfoHelper::getAppBundleID(), ge::Value(uuid)}});
}

std::optional<std::string> TKBrinSDKPDKeyChain::keyChainLoad() {
    auto object = load(service());
    if (!object) return std::nullopt;
    auto found = object->find(TKAppInfoHelper::getAppBundleID());
    // An archive that was read but lacks a text under the bundle identifier counts as no stored
    // identifier.
    if (found == object->end() || found->second.getType() != ge::Value::Type::STRING) return std::nullopt;
    return found->second.asString();
}

void TKBrinSDKPDKeyChain::keyChainDelete() { deleteItem(service()); }
