#pragma once
// The SDK's keychain item: one generic password whose service and account
// are the bundle identifier followed by "01", holding an archived
// dictionary {bundle identifier: device UUID}.
#include <optional>
#include <string>

#include "core/Value.h"
#include "foundation/Keychain.h"

class TKBrinSDKPDKeyChain {
public:
    static void keyChainSave(const std::string& uuid);
    static std::optional<std::string> keyChainLoad();
    static void keyChainDelete();

    static platform::keychain::Query getKeychainQuery(const std::string& service);
    // Replaces any matching item with one holding the archive of `object`,
    // in one step (a keychain another process holds keeps the stored item,
    // logged). Keychain errors are not reported.
    static void save(const std::string& service, const ge::ValueMap& object);
    // The unarchived object of the matching item; nullopt when there is
    // none or its archive cannot be read (logged).
    static std::optional<ge::ValueMap> load(const std::string& service);
    // Deletes the matching item ("delete:"; a keyword here).
    static void deleteItem(const std::string& service);

    // The service text: the bundle identifier followed by "01".
    static std::string service();
};
