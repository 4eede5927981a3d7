/*
 * Holds the one set of SDK settings, loaded lazily or replaced by set(), and the clock the SDK
 * reads. The settings have no lock, while the fixed time is atomic.
 */
#include "operations/core/SdkSettings.h"

#include <atomic>
#include <ctime>
#include <optional>

#include "app/InfoDictionary.h"
#include "foundation/SdkLog.h"

namespace {

std::optional<SdkSettings>& stored() {
    static std::optional<SdkSettings> settings;
    return settings;
}

// A missing entry and one that is not a string both read as empty text, without a warning.
std::string text(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found != map.end() && found->second.getType() == ge::Value::Type::STRING ? found->second.asString() : "";
}

// A negative value selects the system clock; zero is a valid fixed time.
std::atomic<long long> g_fixedNow{-1};

}  // namespace

// The reference points into the shared storage: set() changes what it shows and reset() ends its
// life, so do not keep it across either.
const SdkSettings& SdkSettings::current() {
    if (!stored()) {
        SdkSettings settings;
        ge::ValueMap info = platform::mainBundleInfoDictionary();
        auto entry = info.find("OperationsSDK");
        if (entry != info.end() && entry->second.getType() == ge::Value::Type::MAP) {
            const ge::ValueMap& sdk = entry->second.asValueMap();
            settings.serverURL = text(sdk, "ServerURL");
            settings.saltWord = text(sdk, "SaltWord");
            settings.appKey = text(sdk, "AppKey");
            settings.signingKey = text(sdk, "SigningKey");
            settings.storeVerifyURL = text(sdk, "StoreVerifyURL");
            settings.storeSandboxVerifyURL = text(sdk, "StoreSandboxVerifyURL");
        } else {
            sdk_log::debug("the information dictionary has no \"OperationsSDK\" settings");
        }
        // Stored even when the section is missing, so the empty settings stay in force until set()
        // or reset().
        stored() = settings;
    }
    return *stored();
}

void SdkSettings::set(const SdkSettings& settings) { stored() = settings; }

void SdkSettings::reset() { stored().reset(); }

long long SdkClock::nowSeconds() {
    long long fixed = g_fixedNow.load();
    return fixed >= 0 ? fixed : static_cast<long long>(std::time(nullptr));
}

void SdkClock::setNowForTesting(long long seconds) { g_fixedNow.store(seconds); }
