#pragma once
// The role record that the role report builds from the game's role text.
#include <cstdint>
#include <optional>
#include <string>

class SPJson;

class ZSUserData {
public:
    std::optional<std::string> roleName;
    std::optional<std::string> zoneName;
    std::optional<std::string> gangName;
    std::optional<std::string> accountId;
    std::optional<std::string> accountName;
    int32_t roleId = 0;
    int32_t roleLv = 0;
    int32_t zoneId = 0;
    int32_t money = 0;
    int32_t VipLevel = 0;
    int64_t gold = 0;
    std::optional<std::string> profession;
    int32_t fightVal = 0;

    // From the role text, a JSON object: "role_name" into roleName,
    // "server_name" into zoneName, "party_name" into gangName, "chl_uid" into
    // accountId, "server_id" into accountName, "role_id", "role_level",
    // "party_id" into zoneId, "role_balance" into money, "vip_level",
    // "friendlist" into gold, "profession", "role_power" into fightVal.
    // Numbers are read from numbers or texts; a missing member leaves its
    // property unset. A text that is not a JSON object gives an empty record.
    static ZSUserData initWithJson(const std::string& text);
    static ZSUserData initWithSPJson(const SPJson& json);

    // Pretty JSON of the five texts (unset ones become empty on the record)
    // and the five 32-bit numbers as decimal texts.
    std::string toJason();
};
