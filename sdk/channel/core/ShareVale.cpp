/*
 * Gives the rest of the SDK one object for account, game and device values. Account values go to
 * the user defaults, and the password to KSKeyChain, on every access, so they do not depend on the
 * instance. Values describing the application or device are looked up on first use in the bundle's
 * files, the info dictionary or the device data, and then kept in the instance until
 * distroyInstance drops it.
 */
#include "channel/core/ShareVale.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/DeviceInfo.h"
#include "app/InfoDictionary.h"
#include "channel/core/KSKeyChain.h"
#include "channel/core/URLEncode.h"
#include "core/FileUtils.h"
#include "foundation/UserDefaults.h"

namespace {

// Guards only the creation and removal of the instance, not the fields inside it.
std::mutex g_instanceLock;
std::unique_ptr<ShareVale> g_instance;

// Only strings count: a number found under a text key reads as no value and is not converted.
ShareVale::Text textOf(const ge::Value& value) {
    if (value.getType() == ge::Value::Type::STRING) return value.asString();
    return std::nullopt;
}

ShareVale::Text storedText(const char* key) { return textOf(platform::UserDefaults::standard().objectForKey(key)); }

void storeText(const char* key, const ShareVale::Text& value) {
    platform::UserDefaults::standard().setObject(value ? ge::Value(*value) : ge::Value(), key);
}

// A missing key, or a list or map under it, reads as 0, so the counters and the login style start
// at 0.
long long storedInteger(const char* key) {
    ge::Value value = platform::UserDefaults::standard().objectForKey(key);
    switch (value.getType()) {
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::BOOLEAN:
        case ge::Value::Type::STRING:
            return value.asInt64();
        default:
            return 0;
    }
}

void storeInteger(const char* key, long long value) {
    platform::UserDefaults::standard().setObject(ge::Value(static_cast<int64_t>(value)), key);
}

// Asks for the whole plist on each call, which is why the getters below keep what they find. A
// missing file, a missing key and an entry that is not a string all give no value.
ShareVale::Text plistText(const char* key) {
    std::optional<ge::ValueMap> plist = ShareVale::getKSPlist();
    if (!plist) return std::nullopt;
    auto found = plist->find(key);
    if (found == plist->end()) return std::nullopt;
    return textOf(found->second);
}

std::string bundleRoot() { return ge::FileUtils::getInstance()->getResourceRoot(); }

// The first entry of the marker folder's recursive listing, in name order
// so that the answer does not depend on the file system.
std::string markerChannel() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(bundleRoot()) / "KSAppInfo" / "Channel";
    // The error_code forms are used here and in the loop so that a missing or unreadable folder
    // yields an empty result instead of an exception.
    if (!std::filesystem::is_directory(folder, error)) return "";
    std::vector<std::string> entries;
    std::filesystem::recursive_directory_iterator it(folder, error), end;
    // A failing step ends the loop, and the entries gathered so far still count.
    for (; !error && it != end; it.increment(error)) {
        entries.push_back(it->path().lexically_relative(folder).generic_string());
    }
    if (entries.empty()) return "";
    // Paths compare byte by byte and a prefix sorts first: of "tap/info" and "tap" the answer is
    // "tap", so a folder comes before its own contents.
    return *std::min_element(entries.begin(), entries.end());
}

}  // namespace

// The pointer is valid only until distroyInstance, so callers should fetch it again for each use
// and not keep it.
ShareVale* ShareVale::sharedInstance() {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    if (!g_instance) g_instance = std::make_unique<ShareVale>();
    return g_instance.get();
}

// Drops the values cached in the fields; the next sharedInstance builds a new object that looks
// them up afresh. Stored account values are not touched.
void ShareVale::distroyInstance() {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    g_instance.reset();
}

std::optional<ge::ValueMap> ShareVale::getKSPlist() {
    // The name is appended without a separator, so the resource root has to end with one.
    std::string path = bundleRoot() + "KS.plist";
    auto* files = ge::FileUtils::getInstance();
    if (!files->isFileExist(path)) return std::nullopt;
    ge::ValueMap plist = files->getValueMapFromFile(path);
    // An empty map counts as no plist, so callers have a single case to test.
    if (plist.empty()) return std::nullopt;
    return plist;
}

unsigned long ShareVale::loginStyle() const { return static_cast<unsigned long>(storedInteger(ks_keys::kLoginStyle)); }
void ShareVale::setLoginStyle(unsigned long style) { storeInteger(ks_keys::kLoginStyle, static_cast<long long>(style)); }

ShareVale::Text ShareVale::userName() const { return storedText(ks_keys::kUserName); }
void ShareVale::setUserName(const Text& value) { storeText(ks_keys::kUserName, value); }

ShareVale::Text ShareVale::passWord() const {
    std::optional<ge::Value> stored = KSKeyChain::load(ks_keys::kPassword);
    return stored ? textOf(*stored) : std::nullopt;
}
// No value removes the entry, while an empty string is still saved as a password.
void ShareVale::setPassWord(const Text& value) {
    if (value) {
        KSKeyChain::save(ks_keys::kPassword, ge::Value(*value));
    } else {
        KSKeyChain::deleteKeyData(ks_keys::kPassword);
    }
}

ShareVale::Text ShareVale::noticeId() const { return storedText(ks_keys::kNoticeId); }
void ShareVale::setNoticeId(const Text& value) { storeText(ks_keys::kNoticeId, value); }
ShareVale::Text ShareVale::ptbValue() const { return storedText(ks_keys::kPtbValue); }
void ShareVale::setPtbValue(const Text& value) { storeText(ks_keys::kPtbValue, value); }
ShareVale::Text ShareVale::subUserName() const { return storedText(ks_keys::kSubUserName); }
void ShareVale::setSubUserName(const Text& value) { storeText(ks_keys::kSubUserName, value); }
ShareVale::Text ShareVale::isRz() const { return storedText(ks_keys::kIsRz); }
void ShareVale::setIsRz(const Text& value) { storeText(ks_keys::kIsRz, value); }
ShareVale::Text ShareVale::sid() const { return storedText(ks_keys::kSid); }
void ShareVale::setSid(const Text& value) { storeText(ks_keys::kSid, value); }

long ShareVale::suHomeCount() const { return static_cast<long>(storedInteger(ks_keys::kSuHomeCount)); }
void ShareVale::setSuHomeCount(long value) { storeInteger(ks_keys::kSuHomeCount, value); }
long ShareVale::suGiftCount() const { return static_cast<long>(storedInteger(ks_keys::kSuGiftCount)); }
void ShareVale::setSuGiftCount(long value) { storeInteger(ks_keys::kSuGiftCount, value); }
long ShareVale::suCouponCount() const { return static_cast<long>(storedInteger(ks_keys::kSuCouponCount)); }
void ShareVale::setSuCouponCount(long value) { storeInteger(ks_keys::kSuCouponCount, value); }

bool ShareVale::isNotAutoLogin() const { return platform::UserDefaults::standard().boolForKey(ks_keys::kIsNotAutoLogin); }
void ShareVale::setIsNotAutoLogin(bool value) {
    // Stored as the number 1 or 0, not as a boolean, and read back through boolForKey.
    platform::UserDefaults::standard().setObject(ge::Value(value ? 1 : 0), ks_keys::kIsNotAutoLogin);
}

ShareVale::Text ShareVale::appID() {
    // Only a found value is kept: while the entry is missing, each call looks in the plist again.
    // gameID and appKey work the same way.
    if (!_appID) _appID = plistText("KESTRO_APPID");
    return _appID;
}

ShareVale::Text ShareVale::gameID() {
    if (!_gameID) _gameID = plistText("KESTRO_GAMEID");
    return _gameID;
}

ShareVale::Text ShareVale::appKey() {
    if (!_appKey) _appKey = plistText("KESTRO_APPKEY");
    return _appKey;
}

ShareVale::Text ShareVale::chanelid() {
    // Three sources are tried in order: the marker folder, the info dictionary's "channel", then
    // KESTRO_AGENT in the plist. The first one found is cached and hides the later ones.
    if (_chanelid) return _chanelid;
    std::string marker = markerChannel();
    if (!marker.empty()) return _chanelid = marker;
    ge::ValueMap info = platform::mainBundleInfoDictionary();
    auto channel = info.find("channel");
    if (channel != info.end()) {
        Text text = textOf(channel->second);
        // An entry that is empty or not a string falls through to the plist.
        if (text && !text->empty()) return _chanelid = text;
    }
    Text agent = plistText("KESTRO_AGENT");
    // Only this source is stripped: " ch 12\n" becomes "ch12", while tabs stay. If nothing is
    // left, the empty text is still cached as the answer.
    if (agent) std::erase_if(*agent, [](char c) { return c == ' ' || c == '\n'; });
    return _chanelid = agent;
}

ShareVale::Text ShareVale::phoneType() {
    if (!_phoneType) _phoneType = "3";
    return _phoneType;
}

ShareVale::Text ShareVale::version() {
    if (!_version) _version = platform::DeviceInfo::current().systemVersion;
    return _version;
}

ShareVale::Text ShareVale::idfaStr() {
    if (!_idfaStr) {
        const platform::DeviceInfo& device = platform::DeviceInfo::current();
        // With tracking off, a UUID stands in for the identifier. It is cached but never stored,
        // so it stays the same for this instance and changes with the next one.
        _idfaStr = device.advertisingTrackingEnabled ? device.advertisingIdentifier : URLEncode::createUUID();
    }
    return _idfaStr;
}

ShareVale::Text ShareVale::islandscape() {
    if (_islandscape) return _islandscape;
    ge::ValueMap info = platform::mainBundleInfoDictionary();
    auto list = info.find("UISupportedInterfaceOrientations");
    if (list == info.end() || list->second.getType() != ge::Value::Type::VECTOR) return std::nullopt;
    // The first entry that names a direction decides, so the order of the list matters: landscape
    // right followed by portrait gives "1", the reverse gives "0". Entries that are not strings
    // are skipped.
    for (const ge::Value& entry : list->second.asValueVector()) {
        if (entry.getType() != ge::Value::Type::STRING) continue;
        const std::string& name = entry.asString();
        if (name.find("Portrait") != std::string::npos) return _islandscape = "0";
        if (name.find("Left") != std::string::npos || name.find("Right") != std::string::npos) {
            return _islandscape = "1";
        }
    }
    // No entry decided. Nothing is cached, and supportedInterfaceOrientationsForWindow treats this
    // as portrait.
    return std::nullopt;
}
