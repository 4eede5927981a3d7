#pragma once
// The operations SDK's parameter holder: the common parameters every
// request carries, the public parameters with their signature, the second
// signature, the SDK timestamp and the device information they hold.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Value.h"

class SDKCategory {
public:
    static SDKCategory* shareSingle();

    std::optional<std::string> sdkappid;
    std::optional<std::string> pf;
    std::optional<std::string> sdkchannel;
    std::optional<std::string> MD5Sign;
    std::optional<std::string> localTimestamp;

    // The common parameters of every request (a new dictionary per call).
    static ge::ValueMap nqsdkParameters();
    // The public parameters with their "sign" (a new dictionary per call).
    static ge::ValueMap getPublicParameters();
    // Sorted "key=value" pairs joined by "&", then "&appkey=" and pf; the
    // lower-case digest. Removes "sign" from the argument.
    static std::string MD5SignParmWithDic(ge::ValueMap& parameters);
    // The second signature: pairs of the non-empty values other than "key"
    // joined as "k=v&", the signing constant appended, the upper-case
    // digest stored as "sign" in the argument; returns the kept entries
    // with "sign".
    static ge::ValueMap sortedDictionary(ge::ValueMap& parameters);
    static std::string md5WithString(const std::string& text);
    static std::string getNowTimeTimestamp();
    // A fresh identifier: a UUID's 32 hexadecimal digits, upper case.
    static std::string getDeviceUUID();
    // The keychain's device UUID, made and saved the first time; nullopt
    // when the keychain keeps none.
    static std::optional<std::string> keychainDeviceUUID();
    static std::string mProject_getDeviceId_Methods();
    static std::string iphoneType();
    static std::string iphoneTypeFor(const std::string& machine);
    static std::string totalDiskSpaceInBytes();
    static std::string humanReadableStringFromBytes(uint64_t bytes);
    static std::string fileSizeToString(uint64_t bytes);
    static bool isNotchHY();
    static std::optional<std::string> convertToJsonData2(const ge::ValueMap& dictionary);
    static std::string getDriveModel();
    static std::string getDriveVersion();
    static std::string getDriveResolution() { return ""; }

private:
    SDKCategory() = default;
};
