/*
 * Assembles the parameter dictionaries that requests carry, from the stored values, the settings,
 * the keychain and the device, and computes two kinds of signature over such dictionaries.
 * getPublicParameters() gathers its entries first and signs them last through
 * MD5SignParmWithDic(), which also needs pf from the shared holder. sortedDictionary() is
 * independent of that path: it takes its key from SdkSettings and ignores pf. Both signatures walk
 * the keys in sorted order, so the digest does not depend on how the map orders its entries.
 */
#include "operations/core/SDKCategory.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "aggregator/ChannelAggregator.h"
#include "app/DeviceInfo.h"
#include "app/SystemApplication.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SessionToken.h"
#include "operations/core/SH_MD5Tool.h"
#include "foundation/SdkLog.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKBrinSDKPDKeyChain.h"
#include "platform-linux/Screen.h"

namespace {

// The line number the SDK's log lines carry in place of their source line.
constexpr int kLogLine = 0;

// A key that was never written reads as empty text, so an entry built from it, such as "uid", is
// still present in the dictionary.
std::string storedText(const char* key) {
    ge::Value value = PreservationData::loadNSStringValueWithKey(key);
    return value.isNull() ? std::string() : value.asString();
}

// The order is by byte value, so "Z" sorts before "a". Both signed texts are built in this order;
// another comparison would change their digests.
std::vector<std::string> sortedKeys(const ge::ValueMap& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string systemText() { return "IOS" + platform::DeviceInfo::current().systemVersion; }

// The pattern must hold exactly one conversion for a double. Results longer than 63 characters are
// cut to fit the buffer.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

// The holder is built on the first call and lives until the program ends, so callers must not
// delete the pointer. Its fields have no lock.
SDKCategory* SDKCategory::shareSingle() {
    static SDKCategory holder;
    return &holder;
}

std::string SDKCategory::getNowTimeTimestamp() { return std::to_string(SdkClock::nowSeconds()); }

std::string SDKCategory::md5WithString(const std::string& text) { return SH_MD5Tool::MD5ForLower32Bate(text); }

// Taking the four hyphens out of the 36-character UUID leaves 32 characters. Nothing is stored, so
// the "device_id" of nqsdkParameters() differs from call to call, unlike the one from
// mProject_getDeviceId_Methods().
std::string SDKCategory::getDeviceUUID() {
    std::string uuid = platform::crypto::newUUID();
    uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
    return uuid;
}

std::optional<std::string> SDKCategory::keychainDeviceUUID() {
    if (auto loaded = TKBrinSDKPDKeyChain::keyChainLoad()) {
        sdk_log::debug("[行号:%d] \nkeyChain load success: %s ", kLogLine, sdk_log::kRedacted);
        return loaded;
    }
    // The saved identifier is read back rather than returned directly: if the save did not take,
    // the caller gets nullopt instead of an identifier that would be different next time. It keeps
    // its hyphens.
    TKBrinSDKPDKeyChain::keyChainSave(platform::crypto::newUUID());
    return TKBrinSDKPDKeyChain::keyChainLoad();
}

// Adds no signature. "customchl" and "idfa" are left out when they have no value, so readers of
// the result must not expect them.
ge::ValueMap SDKCategory::nqsdkParameters() {
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();
    ge::ValueMap parameters;
    int type = channel.channelType();
    // Channel type 9999 is sent as "1000000"; another type is sent as its own decimal text, for
    // example 12 as "12".
    parameters["pid"] = ge::Value(type == 9999 ? std::string("1000000") : std::to_string(type));
    if (auto custom = channel.configValue("customchl")) parameters["customchl"] = ge::Value(*custom);
    parameters["device_id"] = ge::Value(getDeviceUUID());
    parameters["schl"] = ge::Value("2");
    parameters["type"] = ge::Value("2");
    parameters["os"] = ge::Value(systemText());
    if (auto uuid = keychainDeviceUUID()) parameters["idfa"] = ge::Value(*uuid);
    parameters["source"] = ge::Value("ios");
    parameters["system_version"] = ge::Value(systemText());
    parameters["phone_model"] = ge::Value(getDriveModel());
    parameters["timestamp"] = ge::Value(getNowTimeTimestamp());
    return parameters;
}

ge::ValueMap SDKCategory::getPublicParameters() {
    ge::ValueMap parameters;
    parameters["pid"] = ge::Value("1");
    parameters["device_id"] = ge::Value(mProject_getDeviceId_Methods());
    parameters["gid"] = ge::Value("17");
    parameters["app_key"] = ge::Value(SdkSettings::current().appKey);
    if (auto uuid = keychainDeviceUUID()) parameters["idfa"] = ge::Value(*uuid);
    parameters["source"] = ge::Value("2");
    parameters["token"] = ge::Value(session_token::current());
    parameters["uid"] = ge::Value(storedText("uid"));
    parameters["model"] = ge::Value(iphoneType());
    parameters["os"] = ge::Value(systemText());
    // Without a stored mode the entry is missing altogether, and so it is missing from the signed
    // text too.
    ge::Value net = PreservationData::loadNSStringValueWithKey("osNetMode");
    if (!net.isNull()) parameters["net"] = ge::Value(net.asString());
    ge::Rect bounds = ge::Screen::getMainScreenBounds();
    float scale = ge::Screen::getMainScreenScale();
    // The bounds are multiplied by the scale and printed without decimals: a width of 375 at scale
    // 2 gives "750".
    parameters["dpw"] = ge::Value(format("%.0f", static_cast<double>(bounds.size.width * scale)));
    parameters["dph"] = ge::Value(format("%.0f", static_cast<double>(bounds.size.height * scale)));
    // The stored "time" is a shift in seconds added to the SDK clock, zero when absent. With the
    // clock at 1700000000 and a shift of -30 the entry is "1699999970".
    ge::Value offset = PreservationData::loadNSStringValueWithKey("time");
    long long shift = offset.isNull() ? 0 : offset.asInt64();
    parameters["time"] = ge::Value(std::to_string(SdkClock::nowSeconds() + shift));
    parameters["pvc"] = ge::Value("101");
    parameters["pvn"] = ge::Value("1.0.1");
    parameters["schl"] = ge::Value("1");
    parameters["ram"] = ge::Value(fileSizeToString(platform::DeviceInfo::physicalMemory()));
    parameters["store"] = ge::Value(totalDiskSpaceInBytes());
    sdk_log::debug("appid=========%s", shareSingle()->sdkappid.value_or("(null)").c_str());
    sdk_log::debug("JSON----");
    // Signing works on a separate map because MD5SignParmWithDic() takes its argument by reference
    // and erases from it.
    ge::ValueMap signed_;
    for (const auto& [key, value] : parameters) {
        if (value.asString() != "key") signed_[key] = value;
    }
    // This has to come after the last entry is set: a parameter added later would be sent but not
    // covered by the digest.
    parameters["sign"] = ge::Value(MD5SignParmWithDic(signed_));
    return parameters;
}

// For {b: "2", a: "1"} and a pf of "x" the text is "a=1&b=2&appkey=x". Values go in as they are,
// with no URL encoding.
std::string SDKCategory::MD5SignParmWithDic(ge::ValueMap& parameters) {
    // Dropping an earlier signature makes signing the same dictionary twice give the same digest.
    parameters.erase("sign");
    std::string text;
    for (const std::string& key : sortedKeys(parameters)) text += "&" + key + "=" + parameters.at(key).asString();
    // An unset pf is signed as the literal text "(null)", so pf has to be set on the shared holder
    // before the first signed request is built.
    text += "&appkey=" + shareSingle()->pf.value_or("(null)");
    // Removes the leading "&". The text cannot be empty here, because the appkey part was just
    // added even for an empty dictionary.
    text.erase(0, 1);
    // The signed text holds every parameter: the log shows the values of the
    // public parameters that are safe, and no other.
    static const sdk_log::ShownParameters shown{"pid", "gid",  "source", "model", "os",  "net", "dpw",
                                                "dph", "time", "pvc",    "pvn",   "schl", "ram", "store"};
    sdk_log::debug("[行号:%d] \nsignstrig ==%s", kLogLine, sdk_log::requestPairs(text, shown).c_str());
    std::string digest = md5WithString(text);
    sdk_log::debug("[行号:%d] \nMD5Sign ==%s", kLogLine, digest.c_str());
    return digest;
}

// For {a: "1", b: "", c: "2"} and a signing key K the signed text is "a=1&c=2K": b is skipped and
// no separator stands before the key. Pass a dictionary that has no "sign" yet, since an existing
// non-empty one is signed like the other entries.
ge::ValueMap SDKCategory::sortedDictionary(ge::ValueMap& parameters) {
    auto kept = [](const ge::Value& value) {
        std::string text = value.asString();
        return !text.empty() && text != "key";
    };
    std::string text;
    for (const std::string& key : sortedKeys(parameters)) {
        if (kept(parameters.at(key))) text += key + "=" + parameters.at(key).asString() + "&";
    }
    if (!text.empty()) text.pop_back();  // the last "&"; nothing to drop when no entry was kept
    text += SdkSettings::current().signingKey;
    // Stored before the copying below, so that the signature passes the same filter and reaches
    // the result. The argument keeps its dropped entries as well as the new "sign"; only the
    // returned map is filtered.
    parameters["sign"] = ge::Value(platform::crypto::hexUpper(platform::crypto::md5(text)));
    ge::ValueMap result;
    for (const auto& [key, value] : parameters) {
        if (kept(value)) result[key] = value;
    }
    return result;
}

// The vendor identifier is fetched once and then served from the stored "uuid", so later calls
// return the same text. A stored "(null)" counts as missing. If the fetched identifier is empty,
// that is returned, and the next call tries again.
std::string SDKCategory::mProject_getDeviceId_Methods() {
    ge::Value stored = PreservationData::loadNSStringValueWithKey("uuid");
    std::string text = stored.isNull() ? std::string() : stored.asString();
    if (text.empty() || text == "(null)") {
        text = platform::DeviceInfo::identifierForVendor();
        PreservationData::saveNSStringValueWith(text, "uuid");
    }
    return text;
}

// Needs an exact match; an identifier not in the table comes back unchanged. The names are sent as
// "model" and signed, so editing a spelling changes both the parameter and the digest.
std::string SDKCategory::iphoneTypeFor(const std::string& machine) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"iPhone1,1", "iPhone2G"},      {"iPhone1,2", "iPhone3G"},       {"iPhone2,1", "iPhone3GS"},
        {"iPhone3,1", "iPhone4"},       {"iPhone3,2", "iPhone4"},        {"iPhone3,3", "iPhone4"},
        {"iPhone4,1", "iPhone4S"},      {"iPhone5,1", "iPhone5"},        {"iPhone5,2", "iPhone5"},
        {"iPhone5,3", "iPhone5c"},      {"iPhone5,4", "iPhone5c"},       {"iPhone6,1", "iPhone5s"},
        {"iPhone6,2", "iPhone5s"},      {"iPhone7,1", "iPhone6_Plus"},   {"iPhone7,2", "iPhone6"},
        {"iPhone8,1", "iPhone6s"},      {"iPhone8,2", "iPhone6s_Plus"},  {"iPhone8,4", "iPhoneSE"},
        {"iPhone9,1", "iPhone7"},       {"iPhone9,2", "iPhone7_Plus"},   {"iPhone10,1", "iPhone8"},
        {"iPhone10,4", "iPhone 8"},     {"iPhone10,2", "iPhone8_Plus"},  {"iPhone10,5", "iPhone8_Plus"},
        {"iPhone10,3", "iPhoneX"},      {"iPhone10,6", "iPhoneX"},       {"iPod1,1", "iPodTouch1G"},
        {"iPod2,1", "iPodTouch2G"},     {"iPod3,1", "iPodTouch3G"},      {"iPod4,1", "iPodTouch4G"},
        {"iPod5,1", "iPodTouch5G"},     {"iPad1,1", "iPad1G"},           {"iPad2,1", "iPad2"},
        {"iPad2,2", "iPad2"},           {"iPad2,3", "iPad2"},            {"iPad2,4", "iPad2"},
        {"iPad2,5", "iPadMini1G"},      {"iPad2,6", "iPadMini1G"},       {"iPad2,7", "iPadMini1G"},
        {"iPad3,1", "iPad3"},           {"iPad3,2", "iPad3"},            {"iPad3,3", "iPad3"},
        {"iPad3,4", "iPad4"},           {"iPad3,5", "iPad4"},            {"iPad3,6", "iPad4"},
        {"iPad4,1", "iPadAir"},         {"iPad4,2", "iPadAir"},          {"iPad4,3", "iPadAir"},
        {"iPad4,4", "iPadMini2G"},      {"iPad4,5", "iPadMini2G"},       {"iPad4,6", "iPadMini2G"},
        {"iPad4,7", "iPadMini3"},       {"iPad4,8", "iPadMini3"},        {"iPad4,9", "iPadMini3"},
        {"iPad5,1", "iPaMini4"},        {"iPad5,2", "iPadMini4"},        {"iPad5,3", "iPadAir2"},
        {"iPad5,4", "iPadAir2"},        {"iPad6,3", "iPadPro9.7"},       {"iPad6,4", "iPadPro9.7"},
        {"iPad6,7", "iPadPro12.9"},     {"iPad6,8", "iPadPro12.9"},      {"i386", "iPhoneSimulator"},
        {"x86_64", "iPhoneSimulator"},
    };
    for (const auto& [id, name] : kNames) {
        if (machine == id) return name;
    }
    return machine;
}

std::string SDKCategory::iphoneType() {
    std::string machine = platform::DeviceInfo::machine();
    sdk_log::debug("[行号:%d] \nplatform == %s", kLogLine, machine.c_str());
    return iphoneTypeFor(machine);
}

// Each limit already belongs to the larger unit: 1024 gives "1.0KB" and 1536 gives "1.5KB". GB is
// the last unit, so two terabytes read "2048.0GB".
std::string SDKCategory::fileSizeToString(uint64_t bytes) {
    if (bytes < 1024) return "<1KB";
    if (bytes < 1048576) return format("%.1fKB", static_cast<double>(bytes) / 1024.0);
    if (bytes < 1073741824) return format("%.1fMB", static_cast<double>(bytes) / 1048576.0);
    return format("%.1fGB", static_cast<double>(bytes) / 1073741824.0);
}

std::string SDKCategory::humanReadableStringFromBytes(uint64_t bytes) {
    static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    float value = static_cast<float>(bytes);
    size_t unit = 0;
    // The comparison is strict, so exactly 1024 stays "1024.0bytes", where fileSizeToString()
    // would write "1.0KB". The second condition keeps the index inside the unit table.
    while (value > 1024.0f && unit + 1 < std::size(kUnits)) {
        value /= 1024.0f;
        ++unit;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4.1f %s", static_cast<double>(value), kUnits[unit]);
    std::string text = buffer;
    // Removes both the padding that "%4.1f" adds to short numbers and the space before the unit: "
    // 1.5 KB" becomes "1.5KB".
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string SDKCategory::totalDiskSpaceInBytes() {
    unsigned long long total = 0;
    for (const char* path : {"/", "private/var"}) {
        struct statvfs info {};
        // A path that cannot be queried adds nothing; if neither can, the result is "0.0bytes".
        if (::statvfs(path, &info) == 0) {
            // f_blocks counts the whole file system, not its free part, in units of f_frsize. Both
            // factors are widened before multiplying so that a large disk does not overflow a
            // 32-bit type.
            total += static_cast<unsigned long long>(info.f_frsize) * static_cast<unsigned long long>(info.f_blocks);
        }
    }
    sdk_log::debug("[行号:%d] \n freespace ==%lld\n", kLogLine, static_cast<long long>(total));
    return humanReadableStringFromBytes(total);
}

// Looks only at the status bar's orientation: true for both landscape directions, false for the
// others.
bool SDKCategory::isNotchHY() {
    platform::InterfaceOrientation orientation = platform::SystemApplication::shared().statusBarOrientation();
    return orientation == platform::InterfaceOrientation::LandscapeLeft ||
           orientation == platform::InterfaceOrientation::LandscapeRight;
}

// A dictionary the writer cannot express gives nullopt, where SH_convertToJsonData() returns empty
// text.
std::optional<std::string> SDKCategory::convertToJsonData2(const ge::ValueMap& dictionary) {
    return platform::json::write(ge::Value(dictionary), true);
}

std::string SDKCategory::getDriveModel() { return platform::DeviceInfo::current().model; }

std::string SDKCategory::getDriveVersion() { return platform::DeviceInfo::current().systemVersion; }
