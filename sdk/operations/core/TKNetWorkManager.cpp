/*
 * Builds, sends and evaluates the SDK's requests, and offers a set of text, cipher and random
 * helpers that do not depend on them. A call to post goes through requestURL, which merges the
 * parameters, logs them redacted, wraps their JSON in the envelope and escapes the finished
 * address. The reply goes to one of the two handlers, and an accepted one may also update the
 * stored clock offset. The stored game values and the session token are read anew for each
 * request, so a login or logout takes effect with the next one built.
 */
#include "operations/core/TKNetWorkManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

#include "core/StringUtils.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "foundation/WebAddress.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/SH_MD5Tool.h"
#include "foundation/SdkLog.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/SessionToken.h"
#include "core/LoggableURL.h"

namespace {

// Atomic because it may be set on one thread while post reads it on another.
std::atomic<double> g_timeout{60.0};

// The platform's URL-query character set beside letters and digits.
constexpr const char* kQueryCharacters = "!$&'()*,-./:;=?@_~+";

// Two passes: the query set, then "#%<>[]^`{|}+" on the result.
std::string encodeURL(const std::string& text) {
    // A "%" made by this pass is escaped again by the next: a space becomes "%20" and then
    // "%2520". A "+" is kept here and escaped only in the second pass, while "/" and "=" survive
    // both.
    std::string first = ge::StringUtils::percentEncoded(text, kQueryCharacters);
    std::string second;
    for (char c : first) {
        if (std::string("#%<>[]^`{|}+").find(c) != std::string::npos) {
            second += ge::StringUtils::percentEncoded(std::string(1, c), "");
        } else {
            second.push_back(c);
        }
    }
    return second;
}

// The reply's "time" as whole seconds, when it holds a number.
std::optional<long long> serverTime(const ge::Value& reply) {
    if (reply.getType() != ge::Value::Type::MAP) return std::nullopt;
    auto found = reply.asValueMap().find("time");
    if (found == reply.asValueMap().end()) return std::nullopt;
    const ge::Value& time = found->second;
    switch (time.getType()) {
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::BYTE:
            return time.asInt64();
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::FLOAT:
            // The cast drops the fraction, so 1700000000.9 gives 1700000000.
            return static_cast<long long>(time.asDouble());
        case ge::Value::Type::STRING: {
            const std::string& text = time.asString();
            // Eighteen characters always fit a long long, so the conversion below cannot overflow
            // and throw.
            if (text.empty() || text.size() > 18) return std::nullopt;
            // Skips a leading minus sign. For a lone "-" this equals the text's size, and the text
            // is rejected for having no digits.
            size_t digits = text[0] == '-' ? 1 : 0;
            if (digits == text.size() || !std::all_of(text.begin() + static_cast<long>(digits), text.end(), ::isdigit)) {
                return std::nullopt;
            }
            return std::stoll(text);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

TKNetWorkManager* TKNetWorkManager::shareManager() {
    static TKNetWorkManager manager;
    return &manager;
}

void TKNetWorkManager::setTimeoutInterval(double seconds) { g_timeout.store(seconds); }

bool TKNetWorkManager::isAccountScoped(const std::string& path) {
    // The requests that exchange credentials or need no account: the
    // channel login sends the channel's own token under "token".
    static const std::set<std::string> kSessionless = {
        "/init?",           "/account/login?",          "/account/register?",       "/account/verifyMobile?",
        "/account/channelLogin?", "/v1/user/channelLogin?", "/api/Apply/sendSmsCode?", "/api/Apply/forgotPwdSub?",
        "/api/Apply/regMemberInfo?",
    };
    // The match is exact, down to the closing "?": "/init?" is in the set, but "/init" would count
    // as account scoped.
    return kSessionless.count(path) == 0;
}

// Layers are applied from weakest to strongest: the common parameters, the stored game values, the
// caller's own entries and, for account-scoped paths, the session's token. Reordering them changes
// which value wins for a shared name.
ge::ValueMap TKNetWorkManager::mergedParameters(const std::string& path, const ge::ValueMap& privateParame) {
    ge::ValueMap parameters = SDKCategory::nqsdkParameters();
    if (path != "/init?") {
        for (const auto& [key, stored] : {std::pair{"gid", "game_id"}, std::pair{"app_key", "appkey"}}) {
            ge::Value value = PreservationData::loadNSStringValueWithKey(stored);
            // With nothing stored, the name is removed even if the common parameters supplied it,
            // so the request carries no value for it unless the caller adds one.
            if (value.isNull()) {
                parameters.erase(key);
            } else {
                parameters[key] = ge::Value(value.asString());
            }
        }
    }
    // The caller's entries replace common ones of the same name, "gid" and "app_key" included. For
    // a path that is not account scoped, a "token" given here is sent as it stands.
    for (const auto& [key, value] : privateParame) parameters[key] = value;
    // The account's requests carry the running session's token, set here so
    // that no screen can leave it out or send another (an earlier session's).
    if (isAccountScoped(path)) {
        const std::string token = session_token::current();
        if (token.empty()) {
            parameters.erase("token");
        } else {
            parameters["token"] = ge::Value(token);
        }
    }
    return parameters;
}

// The JSON is encoded before the digest is appended, and the joined text is encoded once more. For
// "{}" the inner text is "e30=", so the outer encoding covers "e30=" followed by the digest.
std::string TKNetWorkManager::envelope(const std::string& json) {
    std::string b1 = platform::crypto::base64Encode(json);
    std::string digest = SH_MD5Tool::SH_MD5ForLower32Bate(SdkSettings::current().saltWord);
    return platform::crypto::base64Encode(b1 + digest);
}

const sdk_log::ShownParameters& TKNetWorkManager::shownCommonParameters() {
    static const sdk_log::ShownParameters shown{"pid",    "customchl",      "schl",        "type",     "os",
                                                "source", "system_version", "phone_model", "timestamp", "gid"};
    return shown;
}

std::string TKNetWorkManager::requestURL(const std::string& path, const ge::ValueMap& privateParame,
                                         const sdk_log::ShownParameters& shown) {
    ge::ValueMap parameters = mergedParameters(path, privateParame);
    // Parameters that cannot be written as JSON are sent as an empty object; the request is not
    // dropped.
    std::string json = platform::json::write(ge::Value(parameters), true).value_or("{}");
    // The parameters hold tokens and personal data under many names: the log
    // shows only the values marked safe.
    sdk_log::debug("canshu---%s",
                   sdk_log::requestParameters(parameters, shownCommonParameters().with(shown)).c_str());
    std::string p = envelope(json);
    sdk_log::debug("tijiaoshijian===%s", SDKCategory::getNowTimeTimestamp().c_str());
    std::string t = SDKCategory::getNowTimeTimestamp();
    // "param=" is joined directly to the path, so the path must bring its own "?": "/init?" gives
    // "/init?param=...&timestamp=...". Escaping matters for the envelope, as base64 may contain
    // "+", which a server can read as a space in a query.
    return encodeURL(SdkSettings::current().serverURL + path + "param=" + p + "&timestamp=" + t);
}

void TKNetWorkManager::post(const std::string& path, const ge::ValueMap& privateParame, const void*, Success success,
                            Failure failue, const sdk_log::ShownParameters& shown) {
    platform::URLRequest request;
    request.method = "POST";
    request.url = requestURL(path, privateParame, shown);
    request.headers = {{"Content-Length", "0"}, {"Content-Type", "application/json"}};
    // Read when the request is built, so a later setTimeoutInterval affects only later requests.
    request.timeoutInterval = g_timeout.load();
    if (const std::string refused = platform::web::transportRefusal(request.url); !refused.empty()) {
        // Nothing goes out: the failure comes later, as a transfer's would.
        sdk_log::warning("the SDK server's address is refused: %s", refused.c_str());
        platform::MainQueue::shared().async([failue = std::move(failue)] {
            if (failue) failue(ge::Value());
        });
        // The failure handler has been moved into the queued call, so going on from here would
        // start a transfer without it.
        return;
    }
    // The query carries the envelope: the log names the endpoint only.
    sdk_log::debug("url==%s", ge::loggableURL(SdkSettings::current().serverURL + path).c_str());
    platform::URLSession::dataTask(
        std::move(request), [success = std::move(success), failue = std::move(failue)](
                                const std::string& data, const platform::HTTPURLResponse& response,
                                const std::string& error) {
            platform::JSONReply reply = platform::readJSONReply(data, response, error);
            if (!reply.accepted) {
                if (failue) failue(reply.object.value_or(ge::Value()));
                sdk_log::warning("---***%s", reply.error.c_str());
                return;
            }
            // The handler runs before the offset below is stored, so code in it that reads the
            // stored "time" still finds the previous value.
            if (success) success(*reply.object);
            // Only a reply that carries the server's clock moves the offset.
            if (auto time = serverTime(*reply.object)) {
                // The offset is server time minus nowSeconds: a reply of 1000 at 990 stores "10",
                // and a reply of 980 stores "-10".
                PreservationData::saveNSStringValueWith(std::to_string(*time - SdkClock::nowSeconds()), "time");
            }
        });
}

std::string TKNetWorkManager::convertToJsonData(const ge::ValueMap& dictionary) const {
    return platform::json::write(ge::Value(dictionary), false).value_or(std::string());
}

std::optional<std::string> TKNetWorkManager::convertToJsonData2(const ge::ValueMap& dictionary) {
    return platform::json::write(ge::Value(dictionary), true);
}

std::string TKNetWorkManager::replaceUnicode(const std::string& text) const {
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Writes a code point as one to four UTF-8 bytes, six payload bits in each byte after the
    // first. For example, 0x20AC takes the three-byte branch and gives E2 82 AC.
    auto appendUtf8 = [](std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    // Needs six characters from `at` and sets `code` only on success. The length test also covers
    // the look-ahead for a second escape, which may start at or beyond the end of the text.
    auto readCode = [&](size_t at, unsigned* code) {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
        unsigned value = 0;
        for (size_t i = at + 2; i < at + 6; ++i) {
            int digit = hexDigit(text[i]);
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        *code = value;
        return true;
    };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned code = 0;
        if (readCode(i, &code)) {
            unsigned low = 0;
            // Characters above U+FFFF are written as two escapes, a high and a low surrogate. D83D
            // followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and all twelve
            // characters are consumed.
            if (code >= 0xD800 && code < 0xDC00 && readCode(i + 6, &low) && low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 12;
            } else {
                // A surrogate without its partner has no valid UTF-8 form and becomes U+FFFD. Only
                // its own six characters are consumed, so a following escape is still read by
                // itself.
                appendUtf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
                i += 6;
            }
        } else if (text.compare(i, 4, "\\r\\n") == 0) {
            // The match is on four visible characters, backslash, r, backslash, n, not on the two
            // control bytes. A lone backslash-n stays as it is.
            out.push_back('\n');
            i += 4;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string TKNetWorkManager::base64EncodeString(const std::string& text) const {
    return platform::crypto::base64Encode(text);
}

std::optional<std::string> TKNetWorkManager::dencode(const std::string& text) const {
    auto bytes = platform::crypto::base64Decode(text);
    std::u32string characters;
    // The UTF-32 conversion serves only as a validity test; the result is the decoded bytes
    // themselves.
    if (!bytes || !ge::StringUtils::UTF8ToUTF32(*bytes, characters)) return std::nullopt;
    return bytes;
}

std::string TKNetWorkManager::encodeBase64Data(const std::string& data) const {
    return platform::crypto::base64Encode(data);
}

std::string TKNetWorkManager::convertDataToHexStr(const std::string& data) const {
    return platform::crypto::hexLower(data);
}

std::optional<std::string> TKNetWorkManager::AES128operation(int operation, const std::string& data,
                                                             const std::string& key, const std::string& iv) const {
    // The length tests must come before the padding, because 16 minus a larger size would wrap
    // round to a huge count. A ten-byte key passes and gets six zero bytes.
    if (key.size() > 16 || iv.size() > 16 || (operation != 0 && operation != 1)) return std::nullopt;
    std::string paddedKey = key + std::string(16 - key.size(), '\0');
    std::string paddedIv = iv + std::string(16 - iv.size(), '\0');
    return platform::crypto::aes128Cbc(operation == 0 ? platform::crypto::CipherOperation::Encrypt
                                                       : platform::crypto::CipherOperation::Decrypt,
                                       data, paddedKey, paddedIv);
}

std::string TKNetWorkManager::MeidkerbuildParams(const ge::ValueMap& dictionary) const {
    std::vector<std::string> keys;
    for (const auto& entry : dictionary) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    std::string out;
    // `out` is empty only before the first pair, which therefore gets the "/" and the others "&":
    // {b: 2, a: 1} gives "/a=1&b=2". An empty dictionary gives an empty text without the slash.
    // Values are not escaped.
    for (const std::string& key : keys) out += (out.empty() ? "/" : "&") + key + "=" + dictionary.at(key).asString();
    return out;
}

namespace {
std::string randomLettersAndDigits(size_t count) {
    static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string bytes = platform::crypto::randomBytes(count * 4);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t r = 0;
        // Joins four random bytes into one 32-bit number, first byte highest. The cast to unsigned
        // char keeps bytes from 0x80 up from being sign-extended over the bits already gathered.
        for (size_t b = 0; b < 4; ++b) r = (r << 8) | static_cast<unsigned char>(bytes[i * 4 + b]);
        out.push_back(kAlphabet[r % 61]);  // 61: the final "Z" never occurs
    }
    return out;
}
}  // namespace

std::string TKNetWorkManager::return10LetterAndNumber() const { return randomLettersAndDigits(10); }
std::string TKNetWorkManager::return5LetterAndNumber() const { return randomLettersAndDigits(5); }
