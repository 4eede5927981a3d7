/*
 * Keeps one process-wide copy of the channel settings behind a lock. The first current() fills it
 * from the information dictionary, and later calls return copies of that value. set() replaces it,
 * and reset() empties it so that the next current() reads again.
 */
#include "channel/core/ChannelSettings.h"

#include <mutex>
#include <optional>

#include "app/InfoDictionary.h"
#include "foundation/SdkLog.h"

namespace {

std::mutex g_lock;
std::optional<ChannelSettings> g_settings;

// A missing key and a value that is not a string both give "", so callers cannot tell the two
// apart.
std::string text(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found != map.end() && found->second.getType() == ge::Value::Type::STRING ? found->second.asString() : "";
}

}  // namespace

ChannelSettings ChannelSettings::current() {
    // Held across the dictionary read, so two first callers cannot both fill the copy. The mutex
    // is not recursive: nothing called below may call back into ChannelSettings.
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_settings) {
        ChannelSettings settings;
        ge::ValueMap info = platform::mainBundleInfoDictionary();
        auto entry = info.find("ChannelSDK");
        if (entry != info.end() && entry->second.getType() == ge::Value::Type::MAP) {
            settings.codecKeys = text(entry->second.asValueMap(), "CodecKeys");
            settings.pageSignKey = text(entry->second.asValueMap(), "PageSignKey");
            settings.serverURL = text(entry->second.asValueMap(), "ServerURL");
            settings.certificateAuthorities = text(entry->second.asValueMap(), "CertificateAuthorities");
            settings.taskPageKey = text(entry->second.asValueMap(), "TaskPageKey");
            settings.serviceChatURL = text(entry->second.asValueMap(), "ServiceChatURL");
            const ge::ValueMap& channel = entry->second.asValueMap();
            auto type = channel.find("ChannelType");
            if (type != channel.end() && type->second.getType() == ge::Value::Type::INTEGER) {
                settings.channelType = type->second.asInt();
            }
        } else {
            sdk_log::debug("the information dictionary has no \"ChannelSDK\" settings");
        }
        // Stored even when the entry was missing, so the defaults stay and the message is not
        // repeated until reset().
        g_settings = settings;
    }
    return *g_settings;
}

void ChannelSettings::set(const ChannelSettings& settings) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_settings = settings;
}

void ChannelSettings::reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_settings.reset();
}
