#include "operations/core/SessionToken.h"

#include "operations/core/PreservationData.h"

namespace session_token {
namespace {
constexpr const char* kKey = "TKToken";
}  // namespace

void loggedIn(const std::string& token) {
    if (token.empty()) {
        loggedOut();
        return;
    }
    PreservationData::saveNSStringValueWith(token, kKey);
}

void loggedOut() {
    PreservationData::removeNSStringValueWithKey(kKey);
    // Earlier versions kept the channel login's token under its own key.
    PreservationData::removeNSStringValueWithKey("token");
}

std::string current() {
    const ge::Value token = PreservationData::loadNSStringValueWithKey(kKey);
    return token.getType() == ge::Value::Type::STRING ? token.asString() : std::string();
}

}  // namespace session_token
