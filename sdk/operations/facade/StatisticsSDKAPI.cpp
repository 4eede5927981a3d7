// The facade object, its start-up chain (channel aggregator start, channel
// initialisation, the SDK init request) and its small routines.
#include "operations/facade/StatisticsSDKAPI.h"
#include "foundation/SdkLog.h"

#include <mutex>

#include "aggregator/ChannelAggregator.h"
#include "app/InfoDictionary.h"
#include "app/NotificationCenter.h"
#include "app/RunLoop.h"
#include "app/SystemApplication.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "foundation/URLSession.h"
#include "foundation/UserDefaults.h"
#include "network/NetworkMonitor.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SH_FKEngineUtils.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"

namespace {

using facade_values::member;
using facade_values::text;

// Network mode texts by monitor status; empty for a status without one.
std::string netModeText(platform::NetworkReachabilityStatus status) {
    // There is no default branch, so a status outside these four falls through to the empty text,
    // which startNetworkMonitor takes as a reason to do nothing.
    switch (status) {
        case platform::NetworkReachabilityStatus::Unknown:
            return "未知网络";
        case platform::NetworkReachabilityStatus::NotReachable:
            return "无服务";
        case platform::NetworkReachabilityStatus::ReachableViaWWAN:
            return "4G";
        case platform::NetworkReachabilityStatus::ReachableViaWiFi:
            return "WIFI";
    }
    return std::string();
}

// The attribution service's address: "AttributionURL" of the information
// dictionary's "OperationsSDK" settings.
std::string attributionURL() {
    // Each lookup gives a NONE value when its level is missing, so absent settings, an absent
    // address and one that is not a text all end as an empty string.
    const ge::ValueMap info = platform::mainBundleInfoDictionary();
    const ge::Value address = member(member(info, "OperationsSDK"), "AttributionURL");
    return address.getType() == ge::Value::Type::STRING ? address.asString() : std::string();
}

// Why the start failed, as "initCallBack" carries it: the server's "code",
// "msg" and "data" as it gave them, and always a "msg" (its "info" where it
// gave no words of its own, else `fallback`), so that the game hears why.
ge::ValueMap initFailure(const ge::Value& reply, const char* fallback) {
    // Works for a reply of any kind, since lookups in a non-dictionary give NONE and copyMember
    // then adds nothing. A reply with only an "info" of "closed" gives "msg" = "closed"; a NONE
    // reply gives just the fallback.
    ge::ValueMap userInfo;
    facade_values::copyMember(userInfo, "code", reply, "code");
    facade_values::copyMember(userInfo, "msg", reply, "msg");
    facade_values::copyMember(userInfo, "data", reply, "data");
    // Tested through text, so a "msg" that is present but empty, or is a dictionary or a list, is
    // replaced too.
    if (text(member(userInfo, "msg")).empty()) {
        const std::string info = text(member(reply, "info"));
        userInfo["msg"] = ge::Value(info.empty() ? std::string(fallback) : info);
    }
    return userInfo;
}

}  // namespace

StatisticsSDKAPI* StatisticsSDKAPI::sharedInstance() {
    // The object is never deleted, so the callbacks below that capture this can run at any later
    // time.
    static StatisticsSDKAPI* facade = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { facade = new StatisticsSDKAPI(); });
    return facade;
}

StatisticsSDKAPI::StatisticsSDKAPI() {
    // The removed keys are flags left in the stored defaults by an earlier run; they go before any
    // caller can hold the facade.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey("isInit");
    defaults.removeObjectForKey("isLogin");
}

// ---------------------------------------------------------------- start-up

void StatisticsSDKAPI::observeChannel() {
    // A repeated launch call must not register the handlers a second time; resetForTesting clears
    // the flag along with the observers.
    if (_observing) return;
    _observing = true;
    // The channel's pause-over announcement is not observed: nothing here
    // would handle it.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // All four handlers are registered under this as the observer, which lets resetForTesting drop
    // them with one removeObserver call.
    center.addObserver(this, platform::kChannelLoginNotification,
                       [this](const platform::Notification& n) { channelLoginResult(n); });
    center.addObserver(this, platform::kChannelLogoutNotification,
                       [this](const platform::Notification& n) { channelLogoutResult(n); });
    center.addObserver(this, platform::kChannelPayNotification,
                       [this](const platform::Notification& n) { channelRechargeResult(n); });
    center.addObserver(this, platform::kChannelInitNotification,
                       [this](const platform::Notification& n) { channelInitResult(n); });
}

bool StatisticsSDKAPI::didFinishLaunchingWithOptions(const platform::LaunchOptions& options, const std::string& gameid,
                                                     const std::string& appkey, const std::string& productKey,
                                                     const std::string& productCode) {
    // The order matters: channelInitResult reads APP_ID and APP_key, so the observers and both
    // values must be in place before the aggregator starts and can announce its result.
    observeChannel();
    APP_key = appkey;
    APP_ID = gameid;
    platform::ChannelAggregator::shared().start(productKey, productCode, options);
    return true;
}

void StatisticsSDKAPI::channelInitResult(const platform::Notification& notification) {
    // A missing "error" reads as 0 and so counts as success. On a failure _channelStarted is not
    // set here, and no init request goes out.
    if (facade_values::integer(member(notification.userInfo, "error")) != 0) {
        sdk_log::warning("渠道初始化失败");
        return;
    }
    // The app key is a credential: the line says only that one is set.
    sdk_log::debug("初始化成功----%s", APP_key.empty() ? "(none)" : "<redacted>");
    // The channel id that the init and login requests carry: the channel's type.
    CH_CLIS = std::to_string(platform::ChannelAggregator::shared().channelType());
    // Set before the request is made, because it records the channel's start and not the server's
    // answer: startAgain must work after a refused request.
    _channelStarted = true;
    doInitWithAppId(APP_ID, CH_CLIS, std::string(), APP_key, std::string(), std::string());
}

bool StatisticsSDKAPI::startAgain() {
    // Until the channel's first successful announcement CH_CLIS has not been filled in, so there
    // is no complete request to repeat.
    if (!_channelStarted) return false;
    sdk_log::debug("the start is asked for again");
    doInitWithAppId(APP_ID, CH_CLIS, std::string(), APP_key, std::string(), std::string());
    return true;
}

void StatisticsSDKAPI::doInitWithAppId(const std::string& appId, const std::string& chennleId,
                                       const std::string& channel, const std::string& appkey, const std::string&,
                                       const std::string&) {
    // The shared category is filled before any request starts. The channel id goes into pf, while
    // sdkchannel takes the separate channel argument, which both callers in this file pass as
    // empty.
    SDKCategory* category = SDKCategory::shareSingle();
    category->sdkappid = appId;
    category->pf = chennleId;
    category->sdkchannel = channel;
    // With "notFirst" set the request goes out at once and the monitor only records the mode.
    // Otherwise the monitor sends the request when it reports a status. That path reads APP_ID,
    // CH_CLIS and APP_key instead of the arguments, so the two must agree, as they do for both
    // callers here.
    const bool notFirst = platform::UserDefaults::standard().boolForKey("notFirst");
    if (notFirst) {
        startNetworkMonitor(false);
        addTKAppId(appId, chennleId, std::string(), appkey);  // the request names no network mode
    } else {
        startNetworkMonitor(true);
    }
}

void StatisticsSDKAPI::startNetworkMonitor(bool sendOnFirstStatus) {
    // Copies are captured, so a request sent on a later network change carries the values held
    // when monitoring began, even if the members have changed since.
    const std::string appId = APP_ID;
    const std::string channelId = CH_CLIS;
    const std::string appKey = APP_key;
    platform::NetworkMonitor::shared().startMonitoring(
        [this, sendOnFirstStatus, appId, channelId, appKey](platform::NetworkReachabilityStatus status) {
            const std::string mode = netModeText(status);
            // A status without a text neither overwrites the saved mode nor sends a request.
            if (mode.empty()) return;
            // Saved on each named status, whether or not this monitor also sends the request.
            PreservationData::saveNSStringValueWith(mode, "osNetMode");
            if (!sendOnFirstStatus) return;
            addTKAppId(appId, channelId, mode, appKey);
            // Without service the monitor goes on: the next change sends again.
            if (status != platform::NetworkReachabilityStatus::NotReachable) {
                // With no service first and WIFI next, two requests are sent, and the second one
                // ends the monitoring. An unknown network ends it as well, since only the
                // no-service status keeps it going.
                platform::NetworkMonitor::shared().stopMonitoring();
            }
        });
}

void StatisticsSDKAPI::addTKAppId(const std::string& appId, const std::string&, const std::string& osNetMode,
                                  const std::string& appkey) {
    // The channel id is ignored and the network mode is not sent; the mode only decides below
    // whether a failure is announced. The empty mode of the direct path never equals the
    // no-service text, so a failure there is always announced.
    const ge::ValueMap parameters{{"app_key", ge::Value(appkey)}, {"gid", ge::Value(appId)}};
    // Sent while the device has no service, the request goes again when the
    // network changes: its failure is not the end of the start.
    const bool sentAgainLater = osNetMode == netModeText(platform::NetworkReachabilityStatus::NotReachable);
    TKNetWorkManager::shareManager()->post(
        "/init?", parameters, window,
        [appId, appkey](const ge::Value& reply) {
            // This handler also receives refusals: a reply whose "status" is not 1 is announced as
            // a failure even when the request was sent without service.
            ge::ValueMap userInfo;
            // Compared as text, so the number 1 and the text "1" are both accepted.
            if (text(member(reply, "status")) == "1") {
                const ge::Value data = member(reply, "data");
                facade_values::copyMember(userInfo, "time", data, "time");
                facade_values::copyMember(userInfo, "gameid", data, "gameid");
                // On success "code" carries the reply's "status", whereas initFailure passes on
                // the server's own "code".
                facade_values::copyMember(userInfo, "code", reply, "status");
                // The four values are saved before the notification is posted, so a listener can
                // already read them. A refusal saves nothing and leaves earlier values in place.
                // The server's "indulge_switch" is kept under the name "buoy_switch".
                PreservationData::saveNSStringValueWith(appId, "game_id");
                PreservationData::saveNSStringValueWith(appkey, "appkey");
                PreservationData::saveNSStringValueWith(member(data, "indulge_switch"), "buoy_switch");
                PreservationData::saveNSStringValueWith(member(data, "kf_url"), "kf_url");
            } else {
                sdk_log::warning("init fail-----%s", text(member(reply, "info")).c_str());
                userInfo = initFailure(reply, "the SDK server refused the start");
            }
            platform::NotificationCenter::defaultCenter().post(sdk_notifications::kInitCallBack, nullptr, userInfo);
        },
        [sentAgainLater](const ge::Value& reply) {
            // Nothing listens, nothing answers in time, the certificate is
            // refused, or the reply is no answer: the game hears it.
            if (sentAgainLater) return;
            platform::NotificationCenter::defaultCenter().post(
                sdk_notifications::kInitCallBack, nullptr, initFailure(reply, "no answer from the SDK server"));
        });
}

std::string StatisticsSDKAPI::convertToJsonData(const ge::ValueMap& object) const {
    return SH_FKEngineUtils::SH_convertToJsonData(object);
}

// ---------------------------------------------------------------- small routines

std::string StatisticsSDKAPI::getANullableString(const ge::Value&, const ge::Value& content) const {
    // Numbers and booleans come back in their text form; dictionaries and lists give an empty
    // text, the same as a null value.
    return content.isNull() ? std::string() : text(content);
}

std::string StatisticsSDKAPI::base64DecodeString(const std::string& text) const {
    // Text that cannot be decoded gives an empty string, which a caller cannot tell from a valid
    // encoding of nothing.
    return platform::crypto::base64Decode(text).value_or(std::string());
}

bool StatisticsSDKAPI::isLandse() const {
    // Goes by the status bar's orientation; every value other than the two landscape ones answers
    // false.
    const platform::InterfaceOrientation orientation = platform::SystemApplication::shared().statusBarOrientation();
    return orientation == platform::InterfaceOrientation::LandscapeLeft ||
           orientation == platform::InterfaceOrientation::LandscapeRight;
}

void StatisticsSDKAPI::sendToken(const std::string& token, std::function<void(const ge::ValueMap&)> completeBlock) {
    platform::URLRequest request;
    request.method = "POST";
    request.url = attributionURL() + "/api/v1/";
    request.headers = {{"Content-Type", "text/plain"}};
    request.body = token;
    // The completion is moved into the handler because the reply arrives after this function may
    // have returned. It may be empty, so it is tested before each call.
    platform::URLSession::dataTask(std::move(request), [completeBlock = std::move(completeBlock)](
                                                           const std::string& data, const platform::HTTPURLResponse&,
                                                           const std::string& error) {
        if (!error.empty()) {
            sdk_log::warning("请求失败LogAds：sendToken ERR");
            if (completeBlock) completeBlock(ge::ValueMap());
            return;
        }
        sdk_log::debug("请求成功");
        std::optional<ge::Value> reply = platform::json::read(data);
        if (!completeBlock) return;
        // A reply that is not JSON, or is JSON but not an object, gives the same empty dictionary
        // as a failed request.
        completeBlock(reply && reply->getType() == ge::Value::Type::MAP ? reply->asValueMap() : ge::ValueMap());
    });
}

void StatisticsSDKAPI::resetForTesting() {
    // The sources of callbacks are cut off first, observers, network monitor and order polling,
    // and only then is the state they work on cleared.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::NetworkMonitor::shared().stopMonitoring();
    stopPolling();
    // Cleared so that the next launch call registers the observers again.
    _observing = false;
    _channelStarted = false;
    _loginGeneration = 0;
    _openOrders.clear();
    window = nullptr;
    APP_ID.clear();
    APP_key.clear();
    CH_CLIS.clear();
    TKUid.clear();
    info = ZSUserData();
    status = 0;
    aoutom.clear();
    i = 0;
    TerminatePolling = false;
}
