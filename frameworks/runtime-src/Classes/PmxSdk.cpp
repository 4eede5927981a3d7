/*
 * Turns the scripts' JSON requests into the aggregator's records and passes them on. A request's
 * text is parsed into a document, and Members reads it member by member into optionals, so one
 * unusable member is left unset without spoiling the rest; only the price can refuse a charge
 * order. A login is answered from the controller's remembered user when there is one, and
 * otherwise goes to the aggregator. A charge needs the platform to be initialised first.
 */
#include "PmxSdk.h"

#include <rapidjson/document.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "SdkBridge.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "core/Money.h"
#include "sdk/AppControllerSdk.h"

namespace pmx {
namespace {

// Integral numbers print without a fraction, so an id sent as 1001 reads "1001".
std::string numberText(const rapidjson::Value& value) {
    // Signed is tried first, and unsigned then takes the integers above the signed 64-bit maximum.
    // Other numbers get the shortest text that reads back as the same double, so 1.5 gives "1.5".
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsUint64()) return std::to_string(value.GetUint64());
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof(text), value.GetDouble());
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Typed reading of one JSON object. An absent member and a null one both read as nullopt without a
// log line. It keeps only a reference to the object and the bare pointer to its description, so
// both must outlive it.
class Members {
public:
    Members(const rapidjson::Value& object, const char* what) : _object(object), _what(what) {}

    std::optional<std::string> text(const char* key) const {
        const rapidjson::Value* value = find(key);
        if (!value || value->IsNull()) return std::nullopt;
        if (value->IsString()) return std::string(value->GetString(), value->GetStringLength());
        if (value->IsNumber()) return numberText(*value);
        unusable(key);
        return std::nullopt;
    }

    std::optional<double> number(const char* key) const {
        const rapidjson::Value* value = find(key);
        if (!value || value->IsNull()) return std::nullopt;
        if (value->IsNumber()) return value->GetDouble();
        if (value->IsString()) {
            double number = 0;
            const char* begin = value->GetString();
            const char* end = begin + value->GetStringLength();
            auto [stop, error] = std::from_chars(begin, end, number);
            // The whole text has to be one finite number: "12" passes, while "12a", " 12", "inf"
            // and an empty text do not.
            if (error == std::errc() && stop == end && std::isfinite(number)) return number;
        }
        unusable(key);
        return std::nullopt;
    }

    // The member's text exactly as written (a string, or a number's digits
    // when the document keeps number texts).
    std::optional<std::string> rawText(const char* key) const {
        const rapidjson::Value* value = find(key);
        if (!value || value->IsNull()) return std::nullopt;
        if (value->IsString()) return std::string(value->GetString(), value->GetStringLength());
        return std::nullopt;
    }

    std::optional<int> integer(const char* key) const {
        std::optional<double> value = number(key);
        // A member of the wrong kind was already logged by number(), so nothing is logged again
        // here.
        if (!value) return std::nullopt;
        // 3.0 is taken and 3.5 is not. The range is tested before the cast because converting a
        // double outside int's range is undefined behaviour.
        if (*value != std::floor(*value) || *value < -2147483648.0 || *value > 2147483647.0) {
            unusable(key);
            return std::nullopt;
        }
        return static_cast<int>(*value);
    }

private:
    const rapidjson::Value* find(const char* key) const {
        auto member = _object.FindMember(key);
        return member == _object.MemberEnd() ? nullptr : &member->value;
    }

    void unusable(const char* key) const { ge::log("pmx.Sdk: the %s's \"%s\" is left out: wrong kind", _what, key); }

    const rapidjson::Value& _object;
    const char* _what;
};

// Parses into the caller's document, which has to stay alive as long as the values read from it.
// An array or a bare number is valid JSON but is refused here as well.
bool parseObject(const std::string& json, const char* what, rapidjson::Document* document,
                 ge::json::Numbers numbers = ge::json::Numbers::AsValues) {
    if (!ge::json::parseDocument(json.data(), json.size(), document, nullptr, numbers) || !document->IsObject()) {
        ge::log("pmx.Sdk: the %s is not a JSON object", what);
        return false;
    }
    return true;
}

}  // namespace

// On false the record may already hold the product's id, name and description, so callers use it
// only after true.
bool productFromChargeOrder(const std::string& json, platform::ProductInfo* product) {
    // Numbers keep their texts: the price is read exactly, digit for digit.
    rapidjson::Document document;
    if (!parseObject(json, "charge order", &document, ge::json::Numbers::AsTexts)) return false;
    Members members(document, "charge order");
    product->productId = members.text("productId");
    product->productName = members.text("productName");
    product->productDesc = members.text("productDesc");
    // rawText keeps the price from passing through a double, where a decimal text could lose
    // digits. A price of another kind, such as true, gives nullopt and is reported as missing.
    std::optional<std::string> price = members.rawText("price");
    ge::Money::Problem problem = ge::Money::Problem::NotANumber;
    product->price = price ? ge::Money::priceFromHundredthsText(*price, &problem) : std::nullopt;
    if (!product->price) {
        ge::log("pmx.Sdk: the charge order is refused: %s",
                price ? ge::Money::describe(problem) : "it names no price");
        return false;
    }
    product->orderId = members.text("orderId");
    product->serverId = members.text("serverId");
    product->serverName = members.text("serverName");
    product->roleId = members.text("roleId");
    product->roleName = members.text("roleName");
    product->roleLevel = members.text("roleLevel");
    return true;
}

// Only a text that is not a JSON object fails. Members that are absent or of the wrong kind stay
// unset and the result is still true. Here serverId is an integer, while the charge order keeps it
// as text.
bool roleFromRoleInfo(const std::string& json, platform::RoleInfo* role) {
    rapidjson::Document document;
    if (!parseObject(json, "role info", &document)) return false;
    Members members(document, "role info");
    role->dataType = members.integer("dataType");
    role->serverId = members.integer("serverId");
    role->serverName = members.text("serverName");
    role->roleId = members.text("roleId");
    role->roleName = members.text("roleName");
    role->roleLevel = members.text("roleLevel");
    return true;
}

void sdkInit() { AppControllerSdk::sdkInit(); }

void openLogin() {
    AppControllerSdk* controller = AppControllerSdk::getInstance();
    // Both are needed: the switch flag and a remembered user id.
    if (controller->get_isswitchUser() && !controller->get_switch_userId().empty()) {
        std::string login = AppControllerSdk::loginText({{"userId", ge::Value(controller->get_switch_userId())},
                                                         {"token", ge::Value(controller->get_switch_token())},
                                                         {"channelId", ge::Value(controller->get_switch_channelId())}});
        // Forgotten only after the login text has been built from these values. The next openLogin
        // then goes to the aggregator instead of repeating this user.
        controller->set_isswitchUser(false);
        controller->set_switch_userId("");
        controller->set_switch_token("");
        controller->set_switch_channelId("");
        // The event is queued, so the script's callback runs in a later scheduler update and not
        // inside its own openLogin call.
        sdk_send_login_done(0, login);
        return;
    }
    platform::PluginAggregator::shared().login();
}

bool openCharge(const std::string& chargeOrderJson) {
    // Tested before the order is parsed, so an early charge is refused whatever its text holds.
    if (!AppControllerSdk::platformInitialised()) {
        ge::log("pmx.Sdk: a charge before the SDK's initialisation is refused");
        return false;
    }
    platform::ProductInfo product;
    if (!productFromChargeOrder(chargeOrderJson, &product)) return false;
    // False too when the pay plug-in refuses the charge at once (another
    // payment is open): no order was made.
    return platform::PluginAggregator::shared().pay(product);
}

bool setRoleInfor(const std::string& roleInfoJson) {
    platform::RoleInfo role;
    if (!roleFromRoleInfo(roleInfoJson, &role)) return false;
    // True tells the script that the report was handed to the aggregator; nothing comes back from
    // the submission itself.
    platform::PluginAggregator::shared().submitExtraData(role);
    return true;
}

void resetSdkForTesting() { AppControllerSdk::resetForTesting(); }

}  // namespace pmx
