/*
 * Fills a player record from JSON text or from an SPJson object, and writes one out as JSON. The
 * text reader tolerates loosely typed input: numbers may arrive as texts and texts as numbers, and
 * a missing member keeps its default. Writing uses the record's own member names as keys, not the
 * names the readers look for, so its output is not input for initWithJson.
 */
#include "operations/core/ZSUserData.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/Json.h"
#include "operations/core/SPJson.h"

namespace {

// A member's integer value as the platform reads one from a number or a
// text: texts by their leading decimal number, saturated.
int64_t integerOf(const ge::Value& value, int64_t low, int64_t high) {
    using Type = ge::Value::Type;
    long double number = 0;
    switch (value.getType()) {
        case Type::STRING:
            // Reads as much of the start as forms a number: "12abc" gives 12, and "abc" gives 0.
            number = std::strtold(value.asString().c_str(), nullptr);
            break;
        case Type::BYTE:
        case Type::INTEGER:
            number = static_cast<long double>(value.asInt64());
            break;
        case Type::FLOAT:
        case Type::DOUBLE:
        case Type::BOOLEAN:
            number = value.asDouble();
            break;
        default:
            return 0;
    }
    // NaN would pass both limit tests below, as its comparisons are false, and casting it to an
    // integer is undefined. The text "nan" can produce it.
    if (std::isnan(number)) return 0;
    // The limits are applied before the cast, since casting an out-of-range value is undefined.
    // With int limits, "3000000000" gives 2147483647, while "3.9" is in range and is cut to 3.
    if (number <= static_cast<long double>(low)) return low;
    if (number >= static_cast<long double>(high)) return high;
    return static_cast<int64_t>(number);
}

// A JSON null is treated like an absent member, so neither overwrites a default.
const ge::Value* member(const ge::ValueMap& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() || found->second.isNull() ? nullptr : &found->second;
}

void readText(const ge::ValueMap& object, const char* key, std::optional<std::string>* out) {
    if (const ge::Value* value = member(object, key)) {
        // A number or boolean is taken over as its text; a list or dictionary leaves the member
        // unset.
        if (value->getType() != ge::Value::Type::VECTOR && value->getType() != ge::Value::Type::MAP) {
            *out = value->asString();
        }
    }
}

void readInt(const ge::ValueMap& object, const char* key, int32_t* out) {
    // A member that is present but is a list or dictionary sets 0, unlike an absent one, which
    // leaves the field alone.
    if (const ge::Value* value = member(object, key)) *out = static_cast<int32_t>(integerOf(*value, INT_MIN, INT_MAX));
}

}  // namespace

ZSUserData ZSUserData::initWithJson(const std::string& text) {
    ZSUserData data;
    auto parsed = platform::json::read(text);
    // Text that is not JSON, or whose top level is no object, gives a default record and no error.
    if (!parsed || parsed->getType() != ge::Value::Type::MAP) return data;
    const ge::ValueMap& object = parsed->asValueMap();
    readText(object, "role_name", &data.roleName);
    readText(object, "server_name", &data.zoneName);
    readText(object, "party_name", &data.gangName);
    readText(object, "chl_uid", &data.accountId);
    readText(object, "server_id", &data.accountName);
    readInt(object, "role_id", &data.roleId);
    readInt(object, "role_level", &data.roleLv);
    readInt(object, "party_id", &data.zoneId);
    readInt(object, "role_balance", &data.money);
    readInt(object, "vip_level", &data.VipLevel);
    if (const ge::Value* gold = member(object, "friendlist")) data.gold = integerOf(*gold, INT64_MIN, INT64_MAX);
    readText(object, "profession", &data.profession);
    readInt(object, "role_power", &data.fightVal);
    return data;
}

// Every text member is assigned here, so none stays unset, whereas initWithJson leaves absent ones
// unset.
ZSUserData ZSUserData::initWithSPJson(const SPJson& json) {
    ZSUserData data;
    data.roleName = json.getStringByKey("role_name", "");
    data.zoneName = json.getStringByKey("server_name", "");
    data.gangName = json.getStringByKey("party_name", "");
    data.accountId = json.getStringByKey("chl_uid", "");
    data.accountName = json.getStringByKey("server_id", "");
    data.roleId = json.getIntByKey("role_id", 0);
    data.roleLv = json.getIntByKey("role_level", 0);
    data.zoneId = json.getIntByKey("party_id", 0);
    data.money = json.getIntByKey("role_balance", 0);
    data.VipLevel = json.getIntByKey("vip_level", 0);
    data.gold = json.getIntByKey("gold", 0);
    data.profession = json.getStringByKey("profession", "");
    data.fightVal = json.getIntByKey("role_power", 0);
    return data;
}

std::string ZSUserData::toJason() {
    // Unset texts are made empty in the record itself, so calling this changes the object. The
    // dereferences below rely on it.
    for (std::optional<std::string>* text : {&roleName, &zoneName, &gangName, &accountId, &accountName}) {
        if (!*text) *text = std::string();
    }
    ge::ValueMap object{
        {"roleName", ge::Value(*roleName)},       {"zoneName", ge::Value(*zoneName)},
        {"gangName", ge::Value(*gangName)},       {"accountId", ge::Value(*accountId)},
        {"accountName", ge::Value(*accountName)}, {"roleId", ge::Value(std::to_string(roleId))},
        {"roleLv", ge::Value(std::to_string(roleLv))}, {"zoneId", ge::Value(std::to_string(zoneId))},
        {"money", ge::Value(std::to_string(money))},   {"VipLevel", ge::Value(std::to_string(VipLevel))},
    };
    // The integers went in as decimal texts, so a level of 5 appears as "5" in quotes. A failed
    // write gives an empty text.
    return platform::json::write(ge::Value(std::move(object)), true).value_or(std::string());
}
