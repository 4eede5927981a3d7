// Channel login verified by the SDK server, logout, and the direct login.
#include "aggregator/ChannelAggregator.h"
#include "foundation/SdkLog.h"
#include "app/NotificationCenter.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SessionToken.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/facade/StatisticsSDKAPI.h"

using facade_values::member;
using facade_values::text;

// A non-zero return from the channel is only logged: no login event is posted here. The account
// itself is picked up in channelLoginResult, which is where the check by the SDK server begins.
void StatisticsSDKAPI::sdkLogin() {
    if (platform::ChannelAggregator::shared().login() != 0) sdk_log::warning("登陆失败！");
}

void StatisticsSDKAPI::channelLoginResult(const platform::Notification& notification) {
    // A channel error ends the login here, before an id is stored or a request is sent.
    if (facade_values::integer(member(notification.userInfo, "error")) != 0) return;
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();
    const std::string uid = channel.currentUserId();
    // This is the channel's own id, stored before the server has answered. The server's id goes
    // under "uid" once it accepts the login; channelLogoutResult removes both.
    PreservationData::saveNSStringValueWith(uid, "chl_uid");
    ge::ValueMap parameters{{"chl_appid", ge::Value(CH_CLIS)}, {"cuid", ge::Value(uid)}};
    const ge::Value token = member(notification.userInfo, "user_token");
    // Without a token in the announcement the parameter is left out altogether, not sent as a null
    // value.
    if (!token.isNull()) parameters["token"] = token;
    if (std::optional<std::string> custom = channel.configValue("customchl")) {
        parameters["customchl"] = ge::Value(*custom);
    }
    getchannelLogin(parameters);
    TKUid = uid;
}

void StatisticsSDKAPI::getchannelLogin(const ge::ValueMap& parameters) {
    // Copied now so the callbacks can tell whether the session is still the one that asked. If the
    // request leaves at generation 3 and a logout raises the member to 4, the late reply compares
    // 3 with 4 and is dropped.
    const unsigned int generation = _loginGeneration;
    TKNetWorkManager::shareManager()->post(
        "/account/channelLogin?", parameters, window,
        [this, generation](const ge::Value& reply) {
            sdk_log::debug("%s", text(member(reply, "info")).c_str());
            // A reply that comes after a logout belongs to a session that ended.
            if (generation != _loginGeneration) {
                sdk_log::debug("a login reply after the logout is dropped");
                return;
            }
            // The status is compared as text, and anything other than "1", a reply without a
            // status included, counts as a refusal.
            if (text(member(reply, "status")) != "1") {
                loginRefused();
                return;
            }
            const ge::Value data = member(reply, "data");
            ge::ValueMap userInfo;
            facade_values::copyMember(userInfo, "uid", data, "uid");
            facade_values::copyMember(userInfo, "token", data, "token");
            facade_values::copyMember(userInfo, "uname", data, "uname");
            // The token and uid are stored before the login event is posted, so a listener that
            // goes on to use the session finds them in place.
            session_token::loggedIn(text(member(data, "token")));
            PreservationData::saveNSStringValueWith(member(data, "uid"), "uid");
            platform::NotificationCenter::defaultCenter().post(sdk_notifications::kLoginCallBack, nullptr, userInfo);
        },
        [this, generation](const ge::Value&) {
            // A request lost after a logout stays silent: telling the scripts of a failure then
            // would concern a login that no longer matters.
            if (generation == _loginGeneration) loginRefused();
        },
        sdk_log::ShownParameters{"chl_appid", "customchl"});
}

void StatisticsSDKAPI::loginRefused() {
    // A login the server refused, or whose check was lost, still ends: the
    // login event carries no account, which the aggregator turns into the
    // scripts' 'loginFail' instead of leaving them waiting.
    sdk_log::warning("the login was not verified");
    platform::NotificationCenter::defaultCenter().post(sdk_notifications::kLoginCallBack, nullptr,
                                                       {{"code", ge::Value(0)}});
}

// This only asks the channel to log out. The session's own state stays until channelLogoutResult
// runs, so clean-up belongs there and not here.
void StatisticsSDKAPI::sdkLoginOut() { platform::ChannelAggregator::shared().logout(); }

void StatisticsSDKAPI::channelLogoutResult(const platform::Notification&) {
    // The session ends here: its credentials go, and so do replies still on
    // their way to it and the orders it opened.
    ++_loginGeneration;
    session_token::loggedOut();
    PreservationData::removeNSStringValueWithKey("uid");
    PreservationData::removeNSStringValueWithKey("chl_uid");
    TKUid.clear();
    // With the map empty, a payment result that arrives after the logout finds no entry in
    // channelRechargeResult and is not settled.
    _openOrders.clear();
    // Posted last, when the token, ids and open orders are already gone, so a listener that starts
    // a new login at once does not have its state wiped afterwards.
    doExitLoginWith(ge::Value());
}

void StatisticsSDKAPI::doExitLoginWith(const ge::Value&) {
    platform::NotificationCenter::defaultCenter().post(sdk_notifications::kLogoutCallBack, nullptr,
                                                       {{"code", ge::Value("1")}, {"msg", ge::Value("Success")}});
}

// The data is wrapped twice as JSON text. An input of {"a":"b"} becomes a string under
// "channelInfo", and the object holding that string is itself turned into a string under "info",
// so the inner quotes are escaped a second time.
void StatisticsSDKAPI::doLoginWithData(const ge::ValueMap& data) {
    const std::string channelInfo = TKNetWorkManager::shareManager()->convertToJsonData(data);
    const ge::ValueMap inner{{"channelInfo", ge::Value(channelInfo)}};
    const ge::ValueMap parameters{{"info", ge::Value(convertToJsonData(inner))}};
    const unsigned int generation = _loginGeneration;
    TKNetWorkManager::shareManager()->post(
        "/v1/user/channelLogin?", parameters, window,
        [this, generation](const ge::Value& reply) {
            // The same generation check as in getchannelLogin: a reply to a session that has ended
            // neither posts an event nor stores a token.
            if (generation != _loginGeneration) return;
            const std::string code = text(member(reply, "code"));
            const ge::Value data = member(reply, "data");
            ge::ValueMap userInfo;
            facade_values::copyMember(userInfo, "code", reply, "code");
            facade_values::copyMember(userInfo, "msg", reply, "msg");
            for (const char* key : {"uid", "token", "username", "time", "nickname"}) {
                facade_values::copyMember(userInfo, key, data, key);
            }
            // Posted whatever the code is, so a refusal also reaches the listeners, with the
            // server's own code and message.
            platform::NotificationCenter::defaultCenter().post(sdk_notifications::kLoginCallBack, nullptr, userInfo);
            // Only code "1" makes a session; with another code the stored token and uid are left
            // as they were.
            if (code == "1") {
                session_token::loggedIn(text(member(data, "token")));
                PreservationData::saveNSStringValueWith(text(member(data, "uid")), "uid");
            }
        },
        nullptr);
}
