/*
 * Connects the facade and the aggregator in both directions. Results come in as notifications, are
 * logged with credentials redacted where their contents are logged, and go on as plug-in events
 * such as userLoggedIn or paymentMade; life-cycle calls go the other way, straight to the
 * StatisticsSDKAPI singleton. initWithParams has to run before the facade starts, or its first
 * results find no observer. The launch options are kept here for NQSDKPlugin, which passes them on
 * when it starts the facade.
 */
#include "operations/plugin/NQSDKClass.h"

#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "foundation/SdkLog.h"
#include "operations/facade/FacadeValues.h"
#include "operations/facade/StatisticsSDKAPI.h"

namespace {

// The notification's dictionary for the log, credentials redacted.
std::string described(const ge::ValueMap& userInfo) { return sdk_log::redactedParameters(userInfo); }

}  // namespace

// The observers capture a bare `this`, so they must be removed before the object is gone; a later
// notification would otherwise call into freed memory.
NQSDKClass::~NQSDKClass() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

platform::AggregatorPlugin* NQSDKClass::initWithParams(const ge::ValueMap&) {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Each observer is registered with `this` as its owner, the same key the destructor removes
    // by. The parameters are not read here; NQSDKPlugin's override calls this method and then
    // reads them itself.
    center.addObserver(this, sdk_notifications::kInitCallBack,
                       [this](const platform::Notification& n) { initCallBack(n); });
    center.addObserver(this, sdk_notifications::kLoginCallBack,
                       [this](const platform::Notification& n) { loginSuccess(n); });
    center.addObserver(this, sdk_notifications::kSubmitUserInfoSuccess,
                       [this](const platform::Notification& n) { sdksubmitUserInfoSuccess(n); });
    center.addObserver(this, sdk_notifications::kCreatOrderCallBack,
                       [this](const platform::Notification& n) { creatOrderCallBack(n); });
    center.addObserver(this, sdk_notifications::kLogoutCallBack,
                       [this](const platform::Notification& n) { logoutCallBack(n); });
    center.addObserver(this, sdk_notifications::kCheckOrderIdCallBack,
                       [this](const platform::Notification& n) { checkOrderIdCallBack(n); });
    return this;
}

bool NQSDKClass::applicationDidFinishLaunchingWithOptions(const platform::LaunchOptions& options) {
    // Kept because the facade starts later, from the answer to the advert report. This call has to
    // come before that answer, or the facade receives default options.
    launchOptions = options;
    platform::SystemApplication::shared().setStatusBarHidden(true, true);
    return true;
}

void NQSDKClass::initCallBack(const platform::Notification& notification) {
    sdk_log::debug("初始化---%s", described(notification.userInfo).c_str());
    // A start the server refused, or one it never answered, carries why
    // ("msg"); a start it accepted carries its status 1 and no words.
    const ge::ValueMap& userInfo = notification.userInfo;
    const auto code = userInfo.find("code");
    // The mere presence of "msg", even an empty one, counts as a refusal. So a "code" of "1" alone
    // is accepted, while "1" with a "msg", or a dictionary with no "code", is a failure. The end()
    // test must stay ahead of the read of code->second.
    const bool accepted = userInfo.count("msg") == 0 && code != userInfo.end() &&
                          facade_values::text(code->second) == "1";
    if (accepted) {
        platformInitialised();
    } else {
        platformInitialisationFailed(userInfo);
    }
}

void NQSDKClass::loginSuccess(const platform::Notification& notification) {
    sdk_log::debug("登录成功 %s", described(notification.userInfo).c_str());
    // The dictionary is passed on as received; nothing in it is checked here.
    userLoggedIn(notification.userInfo);
}

void NQSDKClass::logoutCallBack(const platform::Notification& notification) { userLoggedOut(notification.userInfo); }

void NQSDKClass::creatOrderCallBack(const platform::Notification& notification) {
    sdk_log::debug("支付回调-- %s", described(notification.userInfo).c_str());
    // The aggregator hears of the payment first, then the observers of the second notification.
    // Charges refused in NQSDKPlugin::pay call paymentMade directly and so never cause that second
    // notification.
    paymentMade(notification.userInfo);
    // The object of "buySuccessBack" is the payment's dictionary (delivery
    // is synchronous, so it outlives every observer's call).
    const ge::ValueMap payment = notification.userInfo;
    // Only a pointer to the local copy is sent, with an empty user info. An observer that needs
    // the payment after its call returns must copy the dictionary.
    platform::NotificationCenter::defaultCenter().post(sdk_notifications::kBuySuccessBack, &payment, {});
}

void NQSDKClass::checkOrderIdCallBack(const platform::Notification& notification) {
    // Only logged; no plug-in event is raised for an order check.
    sdk_log::debug("---%s-- %s", "checkOrderIdCallBack", described(notification.userInfo).c_str());
}

void NQSDKClass::sdksubmitUserInfoSuccess(const platform::Notification& notification) {
    // Only logged, like the order check, so the aggregator gets no event when a role report
    // succeeds.
    sdk_log::debug("玩家角色信息上报成功-- %s", described(notification.userInfo).c_str());
}

// ---------------------------------------------------------------- life-cycle

void NQSDKClass::applicationWillResignActive() { StatisticsSDKAPI::sharedInstance()->applicationWillResignActive(); }

void NQSDKClass::applicationDidEnterBackground() {
    StatisticsSDKAPI::sharedInstance()->applicationDidEnterBackground();
}

void NQSDKClass::applicationWillEnterForeground() {
    StatisticsSDKAPI::sharedInstance()->applicationWillEnterForeground();
}

void NQSDKClass::applicationDidBecomeActive() { StatisticsSDKAPI::sharedInstance()->applicationDidBecomeActive(); }

void NQSDKClass::applicationWillTerminate() { StatisticsSDKAPI::sharedInstance()->applicationWillTerminate(); }

void NQSDKClass::didRegisterForRemoteNotifications(const ge::Data& deviceToken) {
    StatisticsSDKAPI::sharedInstance()->didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void NQSDKClass::didFailToRegisterForRemoteNotifications(const std::string& error) {
    StatisticsSDKAPI::sharedInstance()->didFailToRegisterForRemoteNotificationsWithError(error);
}

unsigned int NQSDKClass::supportedInterfaceOrientationsForWindow() {
    StatisticsSDKAPI::sharedInstance()->supportedInterfaceOrientationsForWindow();
    // The answer does not depend on the facade: every orientation is allowed.
    return platform::kOrientationMaskAll;
}

bool NQSDKClass::continueUserActivity(const platform::UserActivity& activity) {
    StatisticsSDKAPI::sharedInstance()->continueUserActivity(activity);
    // Reports the activity as handled, whatever the facade did with it.
    return true;
}
