/*
 * Reads facts about the running app out of its information dictionary. The four text getters look
 * their key up again on every call, while the two URL checks each hold their own list of URL
 * types, filled on first use. A value of an unexpected type counts as missing, so callers get an
 * empty text or false.
 */
#include "operations/core/TKAppInfoHelper.h"

#include "app/InfoDictionary.h"

namespace {

std::string infoText(const char* key) {
    ge::ValueMap info = platform::mainBundleInfoDictionary();
    auto found = info.find(key);
    return found != info.end() && found->second.getType() == ge::Value::Type::STRING ? found->second.asString() : "";
}

ge::ValueVector readURLTypes() {
    ge::ValueMap info = platform::mainBundleInfoDictionary();
    auto found = info.find("CFBundleURLTypes");
    return found != info.end() && found->second.getType() == ge::Value::Type::VECTOR ? found->second.asValueVector()
                                                                                    : ge::ValueVector();
}

// The pointer leads into `entry` itself and is good only while that entry lives. Null covers both
// an entry that is no dictionary and an absent key.
const ge::Value* field(const ge::Value& entry, const char* key) {
    if (entry.getType() != ge::Value::Type::MAP) return nullptr;
    auto found = entry.asValueMap().find(key);
    return found == entry.asValueMap().end() ? nullptr : &found->second;
}

}  // namespace

std::string TKAppInfoHelper::getAppDisplayName() { return infoText("CFBundleDisplayName"); }
std::string TKAppInfoHelper::getAppBundleID() { return infoText("CFBundleIdentifier"); }
std::string TKAppInfoHelper::getBundleVersion() { return infoText("CFBundleVersion"); }
std::string TKAppInfoHelper::getBundleShortVersion() { return infoText("CFBundleShortVersionString"); }

bool TKAppInfoHelper::isRegisteredURLIdentifier(const std::string& identifier) {
    static const ge::ValueVector types = readURLTypes();
    for (const ge::Value& entry : types) {
        const ge::Value* name = field(entry, "CFBundleURLName");
        if (name && name->getType() == ge::Value::Type::STRING && name->asString() == identifier) return true;
    }
    return false;
}

bool TKAppInfoHelper::isRegisteredURLScheme(const std::string& scheme) {
    static const ge::ValueVector types = readURLTypes();
    for (const ge::Value& entry : types) {
        const ge::Value* schemes = field(entry, "CFBundleURLSchemes");
        // A malformed entry is skipped rather than ending the search, since a later one may still
        // list the scheme.
        if (!schemes || schemes->getType() != ge::Value::Type::VECTOR) continue;
        for (const ge::Value& item : schemes->asValueVector()) {
            if (item.getType() == ge::Value::Type::STRING && item.asString() == scheme) return true;
        }
    }
    return false;
}
