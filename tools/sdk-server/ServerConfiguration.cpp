/*
 * Turns the JSON text of the server's configuration into a ServerConfiguration, checking types as
 * it goes down from the top object to each reply. The first problem found ends the reading with a
 * message in `error`. Keys it does not look for are passed over silently.
 */
#include "ServerConfiguration.h"

#include "foundation/Json.h"

namespace sdktest {

// Both pointers must be valid, as neither is checked; `error` is left as it was on success.
bool readServerConfiguration(const std::string& text, ServerConfiguration* configuration, std::string* error) {
    const std::optional<ge::Value> parsed = platform::json::read(text);
    if (!parsed || parsed->getType() != ge::Value::Type::MAP) {
        *error = "the configuration is not a JSON object";
        return false;
    }
    const ge::ValueMap& top = parsed->asValueMap();
    auto salt = top.find("saltWord");
    if (salt == top.end() || salt->second.getType() != ge::Value::Type::STRING || salt->second.asString().empty()) {
        *error = "\"saltWord\" is missing or not a text";
        return false;
    }
    ServerConfiguration read;
    read.saltWord = salt->second.asString();
    auto replies = top.find("replies");
    // Without "replies" the configuration is still valid, with an empty map.
    if (replies != top.end()) {
        if (replies->second.getType() != ge::Value::Type::MAP) {
            *error = "\"replies\" is not an object";
            return false;
        }
        for (const auto& [path, entry] : replies->second.asValueMap()) {
            if (entry.getType() != ge::Value::Type::MAP) {
                *error = "the reply of \"" + path + "\" is not an object";
                return false;
            }
            const ge::ValueMap& fields = entry.asValueMap();
            CannedReply reply;
            auto status = fields.find("status");
            if (status != fields.end()) {
                // The type is tested first, so a status such as "200" in quotes is refused before
                // it is read as a number. The range check runs on 64 bits, so asInt() below cannot
                // cut off a large value.
                if (status->second.getType() != ge::Value::Type::INTEGER || status->second.asInt64() < 100 ||
                    status->second.asInt64() > 599) {
                    *error = "the status of \"" + path + "\" is not an HTTP status";
                    return false;
                }
                reply.status = status->second.asInt();
            }
            auto body = fields.find("body");
            if (body != fields.end()) {
                if (body->second.getType() == ge::Value::Type::STRING) {
                    reply.body = body->second.asString();
                } else if (std::optional<std::string> written = platform::json::write(body->second, false)) {
                    reply.body = *written;
                } else {
                    *error = "the body of \"" + path + "\" cannot be written as JSON";
                    return false;
                }
            }
            read.replies[path] = reply;
        }
    }
    *configuration = std::move(read);
    return true;
}

}  // namespace sdktest
