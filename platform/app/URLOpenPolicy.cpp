#include "app/URLOpenPolicy.h"

#include <algorithm>
#include <cctype>

#include "app/InfoDictionary.h"
#include "app/SystemApplication.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "foundation/WebAddress.h"

namespace platform {

namespace {

constexpr const char* kSchemesKey = "LSApplicationQueriesSchemes";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The scheme before ':' per RFC 3986, lower case; empty when there is none.
std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return "";
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    }
    return lower(url.substr(0, colon));
}

bool listedByTheApp(const std::string& scheme) {
    if (!ge::FileUtils::getInstance()) return false;
    const ge::ValueMap info = mainBundleInfoDictionary();
    const auto listed = info.find(kSchemesKey);
    if (listed == info.end() || listed->second.getType() != ge::Value::Type::VECTOR) return false;
    const ge::ValueVector& schemes = listed->second.asValueVector();
    return std::any_of(schemes.begin(), schemes.end(), [&](const ge::Value& entry) {
        return entry.getType() == ge::Value::Type::STRING && lower(entry.asString()) == scheme;
    });
}

// No blanks, control bytes or zero bytes anywhere in an app's address.
bool printable(const std::string& url) {
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

}  // namespace

bool URLOpenPolicy::allows(const std::string& url) {
    const std::string scheme = schemeOf(url);
    bool allowed = false;
    if (url == kOpenSettingsURLString) {
        // The app's own page of the system settings.
        allowed = true;
    } else if (scheme == "http" || scheme == "https") {
        // Read as a browser's fetch would read it; no user information that
        // could pass one host off as another.
        const std::optional<web::Address> address = web::parse(url);
        allowed = address && !address->hasUserInfo;
    } else if (!scheme.empty()) {
        allowed = printable(url) && listedByTheApp(scheme);
    }
    if (!allowed) {
        ge::log("ge: an address in the scheme \"%s\" is not handed to the system (http, https and the app's listed "
                "schemes only)",
                scheme.size() <= 32 ? scheme.c_str() : "?");
    }
    return allowed;
}

}  // namespace platform
