#pragma once
// The account requests of the channel server: logins (phone code,
// automatic, password), registration, SMS codes, real-name submission, the
// login notice, the logout, role and online-time reports, and the list of
// accounts remembered on this device. Each builds its parameters from the
// session (ShareVale) and its arguments, leaves out absent values, reads the
// reply's status as an integer (1 is success) and calls the caller's blocks
// on the main thread. A transport error, or a reply that does not decode,
// becomes the fixed text "服务器错误" (automatic login: "无法连接服务器"),
// with the code "501" where the block takes a code.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "channel/net/KSResponses.h"
#include "core/Value.h"

namespace KSLoginAPI {

using Text = std::optional<std::string>;
using FailedWithCode = std::function<void(const Text& message, const Text& code)>;
using Failed = std::function<void(const Text& message)>;
template <class Model>
using Success = std::function<void(const std::shared_ptr<Model>& result)>;

void doPhoneYzmLoginWithNumber(const std::string& phone, const std::string& code, Success<LoginResult> success,
                               FailedWithCode failed);
void doNoPwdLoginWithSuccess(Success<LoginResult> success, FailedWithCode failed);
void getSdkCodeWithNumber(const std::string& phone, const std::string& name, const std::string& type,
                          Success<KSBaseResponse> success, Failed failed);
void LonginWithUsername(const std::string& name, const std::string& password, Success<LoginResult> success,
                        FailedWithCode failed);
void registerNewWithUsername(const std::string& name, const std::string& password, Success<RegisterResult> success,
                             Failed failed);
void postRealNameToServerWithRealName(const std::string& realName, const std::string& idNumber,
                                      Success<rzResult> success, Failed failed);
void GetNoticeWithSuccess(Success<GetNotice> success, FailedWithCode failed);
// Reports the logout (with the session's token), then ends the session's token.
void LonginOutSendToService();
// The role dictionary's keys: "roleId", "roleName", "roleLevel", "zoneId",
// "zoneName", "ext".
void SetRoleInfoWithInfoDic(const ge::ValueMap& role, std::function<void()> success, Failed failed);
// `stop` is called with the server's text only when it refuses more play.
void doUploadUserOlineTimeBlock(std::function<void(const Text& message)> stop);

// Remembers the account (name, password) last in the device's list, kept in
// the keychain item "KS_accounts".
void userLoginInfoWriteToLocal(const LoginResult& result);
std::vector<std::pair<std::string, std::string>> rememberedAccounts();

}  // namespace KSLoginAPI
