/*
 * Starts the SDKs, passes their results on to the scripts, and forwards application events to the
 * channel and plug-in layers. sdkInit leads through startOrStartAgain to dosdkInit on the first
 * start; without a network, a repeating timer and an alert hold it back until netWorkRequest finds
 * one. OnPlatformInit or OnPlatformInitFail then settles the start state. All methods share one
 * process-wide ControllerState, which has no lock. Launch options must be stored before the start,
 * because dosdkInit hands them over only once.
 */
#include "sdk/AppControllerSdk.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "SdkBridge.h"
#include "aggregator/ChannelAggregator.h"
#include "app/AlertController.h"
#include "app/InfoDictionary.h"
#include "app/NotificationCenter.h"
#include "app/RunLoop.h"
#include "app/SystemApplication.h"
#include "channel/account/KSLoginVC.h"
#include "channel/adapter/KestroChannelAdapter.h"
#include "foundation/SdkLog.h"
#include "network/Reachability.h"
#include "operations/facade/FacadeValues.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/plugin/NQSDKClass.h"

namespace {

constexpr const char* kBuySuccessNotification = "buySuccessBack";

// The controller's process-wide state.
struct ControllerState {
    platform::RunLoopTimer* retryTimer = nullptr;  // retained while set
    platform::AlertController* alert = nullptr;    // retained while set
    // While set, OnUserLogin stores its result in the three switch texts below instead of telling
    // the scripts.
    bool switchUser = false;
    bool platformInitialised = false;
    // Goes from NotStarted to Starting, then to Started or Failed. Failed lets sdkInit begin
    // again; Started makes it return at once.
    AppControllerSdk::StartState start = AppControllerSdk::StartState::NotStarted;
    // The aggregator has its configuration and the launch: a later start
    // only asks for the SDK server's answer again.
    bool aggregatorStarted = false;
    std::string switchUserId;
    std::string switchToken;
    std::string switchChannelId;
    platform::LaunchOptions launchOptions;
    // Either callback in it may be empty, so each is tested before it is called.
    AppControllerSdk::EngineLifecycle engine;
    // This pointer and the view are only stored and handed back; nothing here retains or releases
    // them.
    void* viewController = nullptr;
    void* view = nullptr;
};

ControllerState& state() {
    // Built on the first call, so the setters can run before any other part of the controller has
    // been used.
    static ControllerState controllerState;
    return controllerState;
}

void forgetAlert() {
    ControllerState& s = state();
    // Balances the retain in showNetTipWindows. It does not dismiss the alert; clearing the
    // pointer is what allows a new one to be made.
    if (s.alert) s.alert->release();
    s.alert = nullptr;
}

void stopRetryTimer() { platform::releaseTimer(state().retryTimer); }

// Numbers as their plain text (123, not 123.0); texts unchanged.
std::string textOf(const ge::Value& value) { return facade_values::text(value); }

void logCallback(const char* name, const ge::ValueMap& params) {
    sdk_log::debug("%s --- %s", name, sdk_log::describedParameters(params).c_str());
}

// A missing key gives a warning and an empty text, not a failure, so a login result still goes out
// with its other values.
std::string valueText(const ge::ValueMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end()) {
        sdk_log::warning("the login result has no %s", key);
        return std::string();
    }
    return textOf(it->second);
}

}  // namespace

AppControllerSdk* AppControllerSdk::getInstance() {
    static AppControllerSdk controller;
    return &controller;
}

void AppControllerSdk::keepLaunchOptions(const platform::LaunchOptions& options) { state().launchOptions = options; }

void AppControllerSdk::setEngineLifecycle(EngineLifecycle lifecycle) { state().engine = std::move(lifecycle); }

void AppControllerSdk::setViewController(void* viewController, void* view) {
    state().viewController = viewController;
    state().view = view;
}

// ---------------------------------------------------------------- SDK start

void AppControllerSdk::sdkInit() {
    ControllerState& s = state();
    // Starting also covers the wait for a network, so repeated calls during that wait return here
    // and add no second start.
    if (s.start == StartState::Starting || s.start == StartState::Started) {
        sdk_log::debug("the SDK start is %s: nothing to do",
                       s.start == StartState::Started ? "done" : "under way");
        return;
    }
    // A start that failed (the network, the SDK server) was no start: the
    // game may ask again, and the whole road is taken again.
    s.start = StartState::Starting;
    // With a network the start happens within this call, and no timer is made.
    if (platform::Reachability::internetStatus() != platform::NetworkStatus::NotReachable) {
        startOrStartAgain();
        return;
    }
    // One retry timer at a time: a second one would start the SDKs twice.
    if (state().retryTimer) return;
    // The timer repeats until netWorkRequest stops it. The alert comes from the first tick that
    // finds no network, not from this method, so a short gap in the connection may pass unseen.
    platform::RunLoopTimer* timer =
        platform::RunLoopTimer::scheduledTimer(kNetworkRetryInterval, true, [](platform::RunLoopTimer*) {
            netWorkRequest();
        });
    if (!timer) return;
    // Our own reference, kept until stopRetryTimer gives it up.
    timer->retain();
    state().retryTimer = timer;
}

void AppControllerSdk::netWorkRequest() {
    // Runs on each tick, but showNetTipWindows returns early while an alert is stored. With the
    // network missing for two ticks and back on the third, the first shows the alert, the second
    // does nothing, and the third stops the timer and starts the SDKs.
    if (platform::Reachability::internetStatus() == platform::NetworkStatus::NotReachable) {
        showNetTipWindows();
        return;
    }
    // The timer has to stop before the start below; otherwise the next tick would start the SDKs
    // again.
    if (state().retryTimer) {
        stopRetryTimer();
        closeNetTipWindows();
    }
    startOrStartAgain();
}

void AppControllerSdk::startOrStartAgain() {
    ControllerState& s = state();
    // The flag records that dosdkInit has run, not that the start succeeded, so a failed first
    // start does not set up the plug-ins twice.
    if (!s.aggregatorStarted) {
        dosdkInit();
        return;
    }
    // The plug-ins and the channel started the first time; what failed was
    // the SDK server's answer, which the facade asks for again.
    if (!StatisticsSDKAPI::sharedInstance()->startAgain()) {
        sdk_log::warning("the SDK start cannot be asked for again: the channel never started");
        // Leaving Starting lets the next sdkInit call past its guard. When the request does go
        // out, the state stays Starting until a delegate callback settles it.
        s.start = StartState::Failed;
    }
}

void AppControllerSdk::showNetTipWindows() {
    // The stored pointer is the guard against stacking one alert per tick.
    if (state().alert) return;
    platform::AlertController* alert = platform::AlertController::create(kNoNetworkTitle, kNoNetworkMessage);
    alert->addAction({kSettingsButton, platform::AlertActionStyle::Default, [] {
                          platform::SystemApplication& application = platform::SystemApplication::shared();
                          if (application.respondsToOpenURL()) application.openURL(platform::kOpenSettingsURLString);
                          // The next tick shows a new alert while the network is still missing.
                          forgetAlert();
                      }});
    alert->addAction({kQuitButton, platform::AlertActionStyle::Default,
                      [] { platform::SystemApplication::shared().terminate(0); }});
    // Keeps the alert valid after this method returns, since a button or closeNetTipWindows may
    // use it much later. forgetAlert releases it.
    alert->retain();
    state().alert = alert;
    platform::AlertPresenter::shared().present(alert, true);
}

void AppControllerSdk::closeNetTipWindows() {
    // The stored alert stays: the SDKs start next, and nothing shows it again.
    if (state().alert) platform::AlertPresenter::shared().dismiss(state().alert, false);
}

void AppControllerSdk::chooseChannel() {
    // The choice depends on the kind of the entry, not just its presence: a "ChannelSDK"
    // dictionary selects the built-in adapter, while a missing entry or one of another kind leaves
    // the choice to the channel aggregator.
    const ge::ValueMap info = platform::mainBundleInfoDictionary();
    auto channel = info.find("ChannelSDK");
    if (channel != info.end() && channel->second.getType() == ge::Value::Type::MAP) {
        KestroChannelAdapter::install();
        // The channel SDK's own screens.
        KSLoginVC::install();
        return;
    }
    platform::ChannelAggregator::shared().scriptFromInfoDictionary();
}

void AppControllerSdk::dosdkInit() {
    const ge::ValueMap info = platform::mainBundleInfoDictionary();
    // Stays empty when the entry is missing or is not a dictionary; the start then goes on with no
    // configuration instead of stopping.
    ge::ValueMap config;
    auto it = info.find(platform::PluginAggregator::kConfigKey);
    if (it != info.end() && it->second.getType() == ge::Value::Type::MAP) {
        config = it->second.asValueMap();
    } else {
        sdk_log::debug("the information property list has no %s dictionary",
                    platform::PluginAggregator::kConfigKey);
    }
    // The maker's plug-in is part of the app: the aggregator finds it by name.
    NQSDKPlugin::registerWithAggregator();
    platform::PluginAggregator& aggregator = platform::PluginAggregator::shared();
    aggregator.initWithConfig(config);
    // Set before the launch is passed on, so that if this start fails, the next one takes the
    // startAgain path and does not repeat the configuration and launch.
    state().aggregatorStarted = true;
    aggregator.applicationDidFinishLaunching(state().launchOptions);
    aggregator.analyticsLevelStarted("1");
    aggregator.setDelegate(getInstance());
}

// ---------------------------------------------------------------- aggregator delegate

void AppControllerSdk::OnPlatformInit(const ge::ValueMap& params) {
    logCallback("OnPlatformInit", params);
    // The flag and the state are set before the scripts are told at the end, so a handler that
    // asks for either already sees a finished start.
    state().platformInitialised = true;
    state().start = StartState::Started;
    // Put off to the next pass so that this callback returns to its caller before the set-up runs.
    platform::performOnNextPass([] { platform::PluginAggregator::shared().runSetUp(); });
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a single observer if this callback comes more than once; otherwise one
    // notification would reach buySuccessBack several times.
    center.removeObserver(this, kBuySuccessNotification);
    center.addObserver(this, kBuySuccessNotification,
                       [this](const platform::Notification& notification) { buySuccessBack(notification); });
    sdk_send_init_done();
}

void AppControllerSdk::OnPlatformInitFail(const ge::ValueMap& params) {
    // A failure reported after a success leaves the state at Started, but the scripts are still
    // told of it.
    logCallback("OnPlatformInitFail", params);
    // Set before the scripts hear it, so their handler may start again.
    if (state().start != StartState::Started) state().start = StartState::Failed;
    // Why, for the game to show: the server's code where it gave one.
    const std::string message = params.count("msg") ? textOf(params.at("msg")) : std::string();
    // The "code" key is left out when there is none, so the scripts can tell the two cases apart.
    // A numeric code of 403 is sent as the text "403"; a missing message is sent as an empty text.
    if (params.count("code")) {
        sdk_send_init_failed(1, ge::sdk::jsonObjectOfStrings({{"code", textOf(params.at("code"))}, {"msg", message}}));
    } else {
        sdk_send_init_failed(1, ge::sdk::jsonObjectOfStrings({{"msg", message}}));
    }
}

void AppControllerSdk::OnUserLogin(const ge::ValueMap& params) {
    logCallback("OnUserLogin", params);
    ControllerState& s = state();
    // During a switch the scripts get no message from here; the result waits for the get_switch
    // getters. The flag is not cleared, so later logins are stored the same way, each replacing
    // the last, until set_isswitchUser(false).
    if (s.switchUser) {
        s.switchUserId = valueText(params, "userId");
        s.switchToken = valueText(params, "token");
        s.switchChannelId = valueText(params, "channelId");
        return;
    }
    sdk_send_login_done(0, loginText(params));
}

void AppControllerSdk::OnUserLoginFail(const ge::ValueMap& params) {
    logCallback("OnUserLoginFail", params);
    // Sent whether or not a user switch is under way. The reason is only logged; the scripts get
    // an empty object.
    sdk_send_login_failed(1, "{}");
}

void AppControllerSdk::OnUserLogout(const ge::ValueMap& params) {
    logCallback("OnUserLogout", params);
    // A logout has no message of its own: it travels through the general extension call, and the
    // "f" value tells the scripts what to do.
    sdk_send_extend_func(0, ge::sdk::jsonObjectOfStrings({{"f", "toLoading"}}));
}

// The payment and product callbacks end in the log; nothing is passed to the scripts from here.
void AppControllerSdk::OnPayPaid(const ge::ValueMap& params) { logCallback("OnPayPaid", params); }

void AppControllerSdk::OnPayPaidFail(const ge::ValueMap& params) { logCallback("OnPayPaidFail", params); }

void AppControllerSdk::OnQueryProducts(const ge::ValueMap& params) { logCallback("OnQueryProducts", params); }

void AppControllerSdk::OnEventCustom(const std::string& eventName, const ge::ValueMap& params) {
    sdk_log::debug("%s  ", "OnEventCustom");
    sdk_log::debug("---eventName:%s \n------params:%s", eventName.c_str(), sdk_log::describedParameters(params).c_str());
}

// Null until setViewController has been called; the same holds for GetView.
void* AppControllerSdk::GetViewController() { return state().viewController; }

void* AppControllerSdk::GetView() { return state().view; }

bool AppControllerSdk::platformInitialised() { return state().platformInitialised; }

AppControllerSdk::StartState AppControllerSdk::startState() { return state().start; }

void AppControllerSdk::buySuccessBack(const platform::Notification& notification) {
    // Only logs the notification; neither the state nor the scripts are touched.
    sdk_log::debug("玩家角色信息上报成功-- %s", sdk_log::describedParameters(notification.userInfo).c_str());
}

std::string AppControllerSdk::loginText(const ge::ValueMap& login) {
    // The user id changes its name to "uin" and every value becomes text. A userId of 123 with
    // token "abc" and no channelId gives uin "123", token "abc" and an empty channelId, with one
    // warning in the log.
    return ge::sdk::jsonObjectOfStrings({{"uin", valueText(login, "userId")},
                                         {"token", valueText(login, "token")},
                                         {"channelId", valueText(login, "channelId")}});
}

// ---------------------------------------------------------------- switch-user state

bool AppControllerSdk::get_isswitchUser() const { return state().switchUser; }
// Only the flag changes. The stored id, token and channel id stay, so they can still be read after
// the switch has been ended.
void AppControllerSdk::set_isswitchUser(bool switching) { state().switchUser = switching; }
std::string AppControllerSdk::get_switch_userId() const { return state().switchUserId; }
void AppControllerSdk::set_switch_userId(const std::string& userId) { state().switchUserId = userId; }
std::string AppControllerSdk::get_switch_token() const { return state().switchToken; }
void AppControllerSdk::set_switch_token(const std::string& token) { state().switchToken = token; }
std::string AppControllerSdk::get_switch_channelId() const { return state().switchChannelId; }
void AppControllerSdk::set_switch_channelId(const std::string& channelId) { state().switchChannelId = channelId; }

// ---------------------------------------------------------------- application callbacks

void AppControllerSdk::applicationWillResignActive() {
    // The channel hears each application event before the plug-ins do, here and in the callbacks
    // below.
    platform::ChannelAggregator::shared().applicationWillResignActive();
    platform::PluginAggregator::shared().applicationWillResignActive();
}

void AppControllerSdk::applicationDidBecomeActive() {
    platform::ChannelAggregator::shared().applicationDidBecomeActive();
    platform::PluginAggregator::shared().applicationDidBecomeActive();
}

void AppControllerSdk::applicationDidEnterBackground() {
    platform::ChannelAggregator::shared().applicationDidEnterBackground();
    // The engine is told after the channel and before the plug-ins. Coming back to the foreground
    // uses the same order, not the reverse.
    if (state().engine.didEnterBackground) state().engine.didEnterBackground();
    platform::PluginAggregator::shared().applicationDidEnterBackground();
}

void AppControllerSdk::applicationWillEnterForeground() {
    platform::ChannelAggregator::shared().applicationWillEnterForeground();
    if (state().engine.willEnterForeground) state().engine.willEnterForeground();
    platform::PluginAggregator::shared().applicationWillEnterForeground();
}

void AppControllerSdk::applicationWillTerminate() {
    platform::ChannelAggregator::shared().applicationWillTerminate();
    platform::PluginAggregator::shared().applicationWillTerminate();
}

void AppControllerSdk::didRegisterForRemoteNotifications(const ge::Data& deviceToken) {
    platform::ChannelAggregator::shared().didRegisterForRemoteNotifications(deviceToken);
    platform::PluginAggregator::shared().didRegisterForRemoteNotifications(deviceToken);
}

void AppControllerSdk::didFailToRegisterForRemoteNotifications(const std::string& error) {
    platform::ChannelAggregator::shared().didFailToRegisterForRemoteNotifications(error);
    platform::PluginAggregator::shared().didFailToRegisterForRemoteNotifications(error);
}

void AppControllerSdk::didReceiveRemoteNotification(const ge::ValueMap& userInfo) {
    // Goes to the channel side alone, unlike the registration results above, which both
    // aggregators get.
    platform::ChannelAggregator::shared().didReceiveRemoteNotification(userInfo);
}

// Every receiver hears the URL, whatever the earlier ones answered.
bool AppControllerSdk::handleOpenURL(const std::string& url) {
    bool handled = platform::ChannelAggregator::shared().handleOpenURL(url);
    // The call stands to the left of the || on purpose: with handled first, a true answer from the
    // channel would short-circuit and this receiver would never hear the URL.
    handled = platform::PluginAggregator::shared().handleOpenURL(url) || handled;
    handled = StatisticsSDKAPI::sharedInstance()->handleOpenURL(url) || handled;
    return handled;
}

bool AppControllerSdk::openURL(const std::string& url, const std::string& sourceApplication,
                               const ge::Value& annotation) {
    // As in handleOpenURL, each call comes before "|| handled" so that none is skipped; one true
    // answer among the three makes the result true.
    bool handled = platform::ChannelAggregator::shared().openURL(url, sourceApplication, annotation);
    handled = StatisticsSDKAPI::sharedInstance()->openURL(url, sourceApplication, annotation) || handled;
    handled = platform::PluginAggregator::shared().openURL(url, sourceApplication, annotation) || handled;
    return handled;
}

bool AppControllerSdk::openURLWithOptions(const std::string& url, const ge::ValueMap& options) {
    bool handled = platform::ChannelAggregator::shared().openURLWithOptions(url, options);
    handled = StatisticsSDKAPI::sharedInstance()->openURLWithOptions(url, options) || handled;
    handled = platform::PluginAggregator::shared().openURLWithOptions(url, options) || handled;
    return handled;
}

bool AppControllerSdk::continueUserActivity(const platform::UserActivity& activity) {
    // Two receivers take part here: the channel and the statistics facade. Both are called even
    // when the first has handled the activity.
    bool handled = platform::ChannelAggregator::shared().continueUserActivity(activity);
    handled = StatisticsSDKAPI::sharedInstance()->continueUserActivity(activity) || handled;
    return handled;
}

unsigned int AppControllerSdk::supportedInterfaceOrientationsForWindow() {
    // Both are asked, but their answers do not narrow the result: the mask returned is the same
    // for any channel.
    platform::ChannelAggregator::shared().supportedInterfaceOrientations();
    StatisticsSDKAPI::sharedInstance()->supportedInterfaceOrientationsForWindow();
    return platform::kOrientationMaskAll;
}

void AppControllerSdk::resetForTesting() {
    // The timer goes first, so that no later tick can bring up a new alert.
    stopRetryTimer();
    if (state().alert) platform::AlertPresenter::shared().dismiss(state().alert, false);
    // Must come before the state is overwritten: assigning a fresh ControllerState would drop the
    // pointer without releasing the alert.
    forgetAlert();
    // The observer is registered with the notification centre, not in ControllerState, so
    // resetting the state alone would leave it active. The aggregators keep their own state too;
    // this does not reset them.
    platform::NotificationCenter::defaultCenter().removeObserver(getInstance());
    state() = ControllerState();
}
