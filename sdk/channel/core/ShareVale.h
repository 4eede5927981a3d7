#pragma once
// The channel SDK's configuration and the player's session, in one shared
// object. Three kinds of storage sit behind its accessors:
// - configuration read lazily from "KS.plist" (app key, game id, app id,
//   agent), the app's information dictionary ("channel", the supported
//   orientations), the marker folder "KSAppInfo/Channel" and the device,
//   then kept in memory;
// - values of this run only (login token, chosen small account, order
//   texts, the floating-button switch);
// - values under user-defaults keys that begin "KS_", which outlive the
//   run. The password is the exception: it lives in the keychain item
//   "KS_pwd", never in the user defaults.
// Strings that may be absent are optionals (nullopt reads as nil). Main
// thread only, except sharedInstance and distroyInstance.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Value.h"

class ShareVale {
public:
    using Text = std::optional<std::string>;

    static ShareVale* sharedInstance();
    // Drops the shared instance: memory values start again from their
    // sources; the user defaults and the keychain are untouched.
    static void distroyInstance();

    // The "KS.plist" dictionary of the bundle, read afresh; nullopt when the
    // file is missing or holds no dictionary.
    static std::optional<ge::ValueMap> getKSPlist();

    // Stored in the user defaults.
    unsigned long loginStyle() const;
    void setLoginStyle(unsigned long style);
    Text userName() const;
    void setUserName(const Text& value);
    // Kept in the keychain (item "KS_pwd").
    Text passWord() const;
    void setPassWord(const Text& value);
    Text noticeId() const;
    void setNoticeId(const Text& value);
    Text ptbValue() const;
    void setPtbValue(const Text& value);
    Text subUserName() const;
    void setSubUserName(const Text& value);
    Text isRz() const;
    void setIsRz(const Text& value);
    Text sid() const;
    void setSid(const Text& value);
    long suHomeCount() const;
    void setSuHomeCount(long value);
    long suGiftCount() const;
    void setSuGiftCount(long value);
    long suCouponCount() const;
    void setSuCouponCount(long value);
    bool isNotAutoLogin() const;
    void setIsNotAutoLogin(bool value);

    // Read lazily from their sources, then kept; the setters overwrite.
    Text appID();
    void setAppID(const Text& value) { _appID = value; }
    Text gameID();
    void setGameID(const Text& value) { _gameID = value; }
    Text appKey();
    void setAppKey(const Text& value) { _appKey = value; }
    Text chanelid();
    void setChanelid(const Text& value) { _chanelid = value; }
    Text phoneType();
    void setPhoneType(const Text& value) { _phoneType = value; }
    Text version();
    void setVersion(const Text& value) { _version = value; }
    Text idfaStr();
    void setIdfaStr(const Text& value) { _idfaStr = value; }
    Text islandscape();
    void setIslandscape(const Text& value) { _islandscape = value; }

    // This run only.
    Text userID;
    Text productName;
    Text productDesc;
    Text loginToken;
    bool isHideSuspend = false;
    Text iosWapBoxUrl;
    std::optional<ge::Value> xiaohao_id;  // a number as the server sent it
    Text xiaohao_nickName;

private:
    Text _appID, _gameID, _appKey, _chanelid, _phoneType, _version, _idfaStr, _islandscape;
};

// The user-defaults and keychain names the session uses.
namespace ks_keys {
constexpr const char* kLoginStyle = "KS_LoginStyle";
constexpr const char* kUserName = "KS_username";
constexpr const char* kPassword = "KS_pwd";  // a keychain item
constexpr const char* kAccounts = "KS_accounts";  // a keychain item
constexpr const char* kNoticeId = "KS_noticeId";
constexpr const char* kPtbValue = "KS_ptbValue";
constexpr const char* kSubUserName = "KS_subUserName";
constexpr const char* kIsRz = "KS_isRz";
constexpr const char* kSid = "KS_sid";
constexpr const char* kSuHomeCount = "KS_suHomeCount";
constexpr const char* kSuGiftCount = "KS_suGiftCount";
constexpr const char* kSuCouponCount = "KS_suCouponCount";
constexpr const char* kIsNotAutoLogin = "KS_isNotAutoLogin";
constexpr const char* kDeviceIdentifierService = "com.kestrosdk.app.game";
}  // namespace ks_keys
