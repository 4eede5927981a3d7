/*
 * Builds each account request from the session and the caller's arguments, posts it, and hands
 * back a typed result or a failure text. Most requests go through send, and the three logins share
 * login on top of it; the SMS code and the logout post directly. The session is read while a
 * request is built and written when a login reply arrives: login stores the token that
 * doNoPwdLoginWithSuccess sends later, and LonginOutSendToService clears it. The remembered
 * accounts live apart from the session, in one keychain item that is rewritten whole.
 */
#include "channel/net/KSLoginAPI.h"

#include "app/DeviceInfo.h"
#include "channel/core/KSKeyChain.h"
#include "channel/core/ShareVale.h"
#include "channel/net/NetWorkManager.h"

namespace KSLoginAPI {
namespace {

constexpr const char* kServerError = "服务器错误";
constexpr const char* kNoConnection = "无法连接服务器";
constexpr const char* kTransportCode = "501";

ShareVale* session() { return ShareVale::sharedInstance(); }

// Puts a value in when there is one.
void put(ge::ValueMap& parameters, const char* key, const Text& value) {
    // nullopt leaves the key out of the request, but an empty string counts as a value and is
    // sent.
    if (value) parameters[key] = ge::Value(*value);
}

std::string advertisingIdentifier() { return platform::DeviceInfo::current().advertisingIdentifier; }

// A reply value as text; nullopt when absent.
Text textAt(const ge::Value& reply, const char* key) {
    // Failure texts are read through here, so a caller's failure block can receive nullopt and
    // must allow for it.
    ge::Value value = ks_reply::field(reply, key);
    if (value.isNull()) return std::nullopt;
    return ks_reply::text(value);
}

// The status key differs by request ("z", "a" or "code"), so each caller names its own. Every
// integer other than 1 is a failure.
bool succeeded(const ge::Value& reply, const char* statusKey) {
    return ks_reply::integer(ks_reply::field(reply, statusKey)) == 1;
}

// Sends the scrambled request; `replied` gets the decoded reply, `lost` runs
// on a transport error or a reply that does not decode.
// `shown`: the parameters whose values the request's log line may show. The
// server's short names mean other things in each request ("b" is a password
// in one and a game id in another): a name that carries a secret in any
// request is shown in none, and neither is a value that another request sends
// under such a name (the channel id goes as "b" and "e" elsewhere).
void send(const char* path, const ge::ValueMap& parameters, const sdk_log::ShownParameters& shown,
          std::function<void(const ge::Value&)> replied, std::function<void()> lost) {
    // Both callbacks hold their own copies of the blocks and can outlive this call. `lost` may be
    // null, as in doUploadUserOlineTimeBlock, and is tested in both places; `replied` is called
    // untested and must be set.
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, parameters,
        [replied, lost](const std::optional<ge::Value>& reply) {
            // Any reply that decoded goes to `replied`, including one that reports a failure;
            // judging the status is left to that block.
            if (reply) {
                replied(*reply);
            } else if (lost) {
                lost();
            }
        },
        [lost](const std::string&) {
            if (lost) lost();
        },
        shown);
}

// `lostText` is kept as a bare pointer until the request ends, so it must point to a constant such
// as kServerError, never to a temporary string's characters.
void login(const char* path, const ge::ValueMap& parameters, const sdk_log::ShownParameters& shown,
           bool storesBoxAddress, const char* lostText, Success<LoginResult> success, FailedWithCode failed) {
    send(
        path, parameters, shown,
        [storesBoxAddress, success, failed](const ge::Value& reply) {
            if (!succeeded(reply, "z")) {
                // The status field doubles as the failure code here. A refused login returns
                // before the session is touched, so an earlier token stays in place.
                if (failed) failed(textAt(reply, "x"), textAt(reply, "z"));
                return;
            }
            // The token is stored before `success` runs, so requests made from that block already
            // find it. A successful reply without "tk" replaces the old token with nullopt.
            session()->loginToken = textAt(reply, "tk");
            // With the flag off the address from an earlier login is kept; with it on the address
            // is replaced, even when the reply has none.
            if (storesBoxAddress) session()->iosWapBoxUrl = textAt(reply, "url");
            if (success) success(LoginResult::responseWithDic(reply));
        },
        [failed, lostText] {
            if (failed) failed(std::string(lostText), std::string(kTransportCode));
        });
}

}  // namespace

// The phone number travels under "z", where the other logins put the account name. It is kept out
// of the shown names, as are the advertising identifier, the channel id and the code itself.
void doPhoneYzmLoginWithNumber(const std::string& phone, const std::string& code, Success<LoginResult> success,
                               FailedWithCode failed) {
    ge::ValueMap p;
    put(p, "z", phone);
    put(p, "c", session()->phoneType());
    put(p, "d", session()->gameID());
    put(p, "e", advertisingIdentifier());
    put(p, "f", session()->chanelid());
    put(p, "x", session()->appID());
    put(p, "h", session()->version());
    put(p, "i", code);
    login("Login/telregister", p, {"c", "d", "x", "h"}, true, kServerError, std::move(success), std::move(failed));
}

void doNoPwdLoginWithSuccess(Success<LoginResult> success, FailedWithCode failed) {
    ge::ValueMap p;
    put(p, "z", session()->userName());
    put(p, "b", std::string());
    put(p, "c", session()->phoneType());
    put(p, "d", session()->gameID());
    put(p, "e", advertisingIdentifier());
    put(p, "f", session()->chanelid());
    put(p, "x", session()->appID());
    // This is the token that an earlier login stored; when there is none the parameter is left out
    // and the request still goes. The automatic login also leaves the stored box address alone.
    put(p, "tk", session()->loginToken);
    login("Login/auto_login", p, {"c", "d", "x"}, false, kNoConnection, std::move(success), std::move(failed));
}

// Goes through ZOQSdpNetTool instead of send, so it carries its own handling of replies and
// transport errors. Its status is under "a" and its failure text under "b".
void getSdkCodeWithNumber(const std::string& phone, const std::string& name, const std::string& type,
                          Success<KSBaseResponse> success, Failed failed) {
    ge::ValueMap p;
    put(p, "sj", phone);
    put(p, "username", name);
    put(p, "type", type);
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        "Sdkhome/yzm", p,
        [success, failed](const std::optional<ge::Value>& reply) {
            // A missing reply is replaced by a null value so that the single status check below
            // covers both cases.
            ge::Value body = reply.value_or(ge::Value());
            if (!succeeded(body, "a")) {
                if (failed) failed(textAt(body, "b"));
                return;
            }
            auto result = KSBaseResponse::responseWithDic(body);
            // The fixed text replaces whatever message the server sent, before the caller sees the
            // result.
            result->mesage = ge::Value("验证码已发送");
            if (success) success(result);
        },
        [failed](const std::string&) {
            if (failed) failed(std::string(kServerError));
        },
        {"type"});
}

void LonginWithUsername(const std::string& name, const std::string& password, Success<LoginResult> success,
                        FailedWithCode failed) {
    ge::ValueMap p;
    put(p, "z", name);
    put(p, "b", password);
    put(p, "c", session()->phoneType());
    put(p, "d", session()->gameID());
    put(p, "e", advertisingIdentifier());
    put(p, "f", session()->chanelid());
    put(p, "x", session()->appID());
    login("login/dologin", p, {"c", "d", "x"}, true, kServerError, std::move(success), std::move(failed));
}

// Uses send and not login because the reply is read differently: the failure text is under "d",
// there is no code, and no token is stored. A caller that wants a session has to log in
// afterwards.
void registerNewWithUsername(const std::string& name, const std::string& password, Success<RegisterResult> success,
                             Failed failed) {
    ge::ValueMap p;
    put(p, "z", name);
    put(p, "b", password);
    put(p, "c", session()->phoneType());
    put(p, "d", session()->gameID());
    put(p, "e", advertisingIdentifier());
    put(p, "f", session()->chanelid());
    put(p, "x", session()->appID());
    put(p, "h", session()->version());
    send(
        "login/register", p, {"c", "d", "x", "h"},
        [success, failed](const ge::Value& reply) {
            if (!succeeded(reply, "z")) {
                if (failed) failed(textAt(reply, "d"));
                return;
            }
            if (success) success(RegisterResult::responseWithDic(reply));
        },
        [failed] {
            if (failed) failed(std::string(kServerError));
        });
}

// The status is under "z" and the failure text under "b". Only the game id is named for the log;
// the name, the id number and the account are not.
void postRealNameToServerWithRealName(const std::string& realName, const std::string& idNumber,
                                      Success<rzResult> success, Failed failed) {
    ge::ValueMap p;
    put(p, "id", idNumber);
    put(p, "r", realName);
    put(p, "i", session()->userName());
    put(p, "g", session()->gameID());
    send(
        "login/idcheck", p, {"g"},
        [success, failed](const ge::Value& reply) {
            if (!succeeded(reply, "z")) {
                if (failed) failed(textAt(reply, "b"));
                return;
            }
            if (success) success(rzResult::responseWithDic(reply));
        },
        [failed] {
            if (failed) failed(std::string(kServerError));
        });
}

void GetNoticeWithSuccess(Success<GetNotice> success, FailedWithCode failed) {
    ge::ValueMap p;
    put(p, "z", session()->userName());
    put(p, "b", session()->chanelid());
    put(p, "c", session()->gameID());
    send(
        "Sdkmsg/getmsg", p, {"c"},
        [success, failed](const ge::Value& reply) {
            if (!succeeded(reply, "code")) {
                // The server's code is passed on but its text is not; the caller gets a fixed
                // message for every refusal.
                if (failed) failed(std::string("获取失败"), textAt(reply, "code"));
                return;
            }
            if (success) success(GetNotice::responseWithDic(reply));
        },
        [failed] {
            if (failed) failed(std::string(kServerError), std::string(kTransportCode));
        });
}

// The letters differ from those of the logins: "d" is the advertising identifier here and the game
// id there. Reusing a login's list of shown names would therefore put the identifier in the log.
void LonginOutSendToService() {
    ge::ValueMap p;
    put(p, "z", session()->userName());
    put(p, "b", session()->phoneType());
    put(p, "c", session()->gameID());
    put(p, "e", session()->chanelid());
    put(p, "f", session()->appID());
    put(p, "h", session()->version());
    put(p, "d", advertisingIdentifier());
    // Any reply clears the user name, even one that did not decode or reports a failure; a
    // transport error leaves it. The token does not wait for either and is dropped as soon as the
    // request has been handed over.
    NetWorkManager::sharedInstance()->PostCouponURL(
        "login/logout", p, [](const std::optional<ge::Value>&) { session()->setUserName(std::string()); },
        [](const std::string&) {}, {"c", "h"});
    // The report went with the session's token; the next account's requests
    // must not.
    session()->loginToken.reset();
}

void SetRoleInfoWithInfoDic(const ge::ValueMap& role, std::function<void()> success, Failed failed) {
    // Entries that are missing or null both become nullopt, so put leaves them out. The lambda
    // borrows `role` and is used only while the parameters are built, not in the callbacks.
    auto roleText = [&](const char* key) -> Text {
        auto found = role.find(key);
        if (found == role.end() || found->second.isNull()) return std::nullopt;
        return ks_reply::text(found->second);
    };
    ge::ValueMap p;
    put(p, "z", session()->userName());
    put(p, "b", session()->gameID());
    put(p, "c", roleText("roleId"));
    put(p, "d", roleText("roleName"));
    put(p, "e", roleText("roleLevel"));
    put(p, "f", roleText("zoneId"));
    put(p, "x", roleText("zoneName"));
    put(p, "h", roleText("ext"));
    put(p, "i", session()->appID());
    put(p, "xh", session()->subUserName());
    send(
        "User/setRole", p, {"c"},
        [success, failed](const ge::Value& reply) {
            if (!succeeded(reply, "code")) {
                if (failed) failed(std::string("信息错误"));
                return;
            }
            if (success) success();
        },
        [failed] {
            if (failed) failed(std::string(kServerError));
        });
}

// A null `lost` means that a network failure or an undecodable reply passes silently, so losing
// the connection does not stop play. Only a decoded reply with a status other than 1 calls `stop`.
void doUploadUserOlineTimeBlock(std::function<void(const Text& message)> stop) {
    ge::ValueMap p;
    put(p, "n", session()->userName());
    put(p, "g", session()->gameID());
    put(p, "c", session()->phoneType());
    send(
        "login/setTime", p, {"g", "c"},
        [stop](const ge::Value& reply) {
            if (!succeeded(reply, "z") && stop) stop(textAt(reply, "b"));
        },
        nullptr);
}

std::vector<std::pair<std::string, std::string>> rememberedAccounts() {
    std::vector<std::pair<std::string, std::string>> accounts;
    std::optional<ge::Value> stored = KSKeyChain::load(ks_keys::kAccounts);
    // An absent item, or one that is not a list, counts as no accounts.
    if (!stored || stored->getType() != ge::Value::Type::VECTOR) return accounts;
    for (const ge::Value& pair : stored->asValueVector()) {
        // Entries that are not a pair are skipped. They also vanish from the keychain at the next
        // userLoginInfoWriteToLocal, which saves only what this function returned.
        if (pair.getType() != ge::Value::Type::VECTOR || pair.asValueVector().size() != 2) continue;
        accounts.emplace_back(ks_reply::text(pair.asValueVector()[0]), ks_reply::text(pair.asValueVector()[1]));
    }
    return accounts;
}

// An account that is already known moves to the end with its new password: with A, B, C stored, a
// login as A leaves B, C, A. Names are compared exactly, and a null name or password is stored as
// empty text.
void userLoginInfoWriteToLocal(const LoginResult& result) {
    std::string name = result.userName.isNull() ? "" : ks_reply::text(result.userName);
    std::string password = result.urserPwd.isNull() ? "" : ks_reply::text(result.urserPwd);
    std::vector<std::pair<std::string, std::string>> accounts = rememberedAccounts();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        if (it->first == name) {
            accounts.erase(it);
            // erase invalidates the iterator, so the loop must end here. One removal is enough,
            // since each save through this function leaves the name in the list once.
            break;
        }
    }
    accounts.emplace_back(name, password);
    ge::ValueVector stored;
    for (const auto& [account, secret] : accounts) stored.push_back(ge::Value(ge::ValueVector{ge::Value(account), ge::Value(secret)}));
    KSKeyChain::save(ks_keys::kAccounts, ge::Value(std::move(stored)));
}

}  // namespace KSLoginAPI
