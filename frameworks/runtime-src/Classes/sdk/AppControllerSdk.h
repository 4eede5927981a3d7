#pragma once
// Where the account and payment SDKs meet the app. The SDKs start once the
// network is reachable (a blocking alert shows while it is not), and again
// when asked after a start that failed; the
// application's life-cycle, URL, push and orientation callbacks go on to the
// channel aggregator, the plug-in aggregator and the operations SDK facade;
// and, as the plug-in aggregator's delegate, the controller turns its
// initialisation, login and logout results into events for the scripts.
// Main thread only.
#include <functional>
#include <string>

#include "aggregator/PluginAggregator.h"
#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Value.h"

namespace platform {
struct Notification;
}

class AppControllerSdk : public platform::PluginAggregatorDelegate {
public:
    // The no-network alert.
    static constexpr const char* kNoNetworkTitle = "无网络连接";
    static constexpr const char* kNoNetworkMessage =
        "1.检查是否触发了飞行模式,关闭即可 \n\n2.检查是否关闭了网络权限,请授权访问网络";
    static constexpr const char* kSettingsButton = "去设置";
    static constexpr const char* kQuitButton = "退出";
    // Seconds between two looks at the network while it is missing.
    static constexpr double kNetworkRetryInterval = 1.0;

    // The controller instance: the aggregator's delegate and the holder of
    // the switch-user state that the SDK bridge reads.
    static AppControllerSdk* getInstance();

    // Kept at launch for the SDK start.
    static void keepLaunchOptions(const platform::LaunchOptions& options);
    // The engine's side of going to and coming back from the background,
    // called between the two aggregators (the launch installs it).
    struct EngineLifecycle {
        std::function<void()> didEnterBackground;
        std::function<void()> willEnterForeground;
    };
    static void setEngineLifecycle(EngineLifecycle lifecycle);
    // What the aggregator presents its screens on.
    static void setViewController(void* viewController, void* view);

    // The channel SDK goes behind the channel aggregator when the bundle's
    // information dictionary has its settings ("ChannelSDK"); otherwise the
    // aggregator's stand-in answers as the dictionary's "ChannelStandIn"
    // says.
    static void chooseChannel();

    // --- SDK start ------------------------------------------------------------
    // Where the start is: asked for, answered 'initDone' (Started) or
    // 'initFail' (Failed).
    enum class StartState { NotStarted, Starting, Started, Failed };
    static StartState startState();
    // Starts the SDKs now when the network is reachable; otherwise looks
    // again every second, with the alert up, until it is. Does nothing while
    // a start runs or after one succeeded; after one that failed it starts
    // again the same way (the second time only the SDK server's answer is
    // asked for again: the plug-ins and the channel started already).
    static void sdkInit();
    // One look at the network (the retry timer's tick).
    static void netWorkRequest();
    static void showNetTipWindows();
    static void closeNetTipWindows();
    // Hands the aggregator its configuration and the launch, reports
    // analytics level "1" and becomes its delegate.
    static void dosdkInit();

    // --- plug-in aggregator delegate ----------------------------------------
    void OnPlatformInit(const ge::ValueMap& params) override;
    void OnPlatformInitFail(const ge::ValueMap& params) override;
    void OnUserLogin(const ge::ValueMap& params) override;
    void OnUserLoginFail(const ge::ValueMap& params) override;
    void OnUserLogout(const ge::ValueMap& params) override;
    void OnPayPaid(const ge::ValueMap& params) override;
    void OnPayPaidFail(const ge::ValueMap& params) override;
    void OnQueryProducts(const ge::ValueMap& params) override;
    void OnEventCustom(const std::string& eventName, const ge::ValueMap& params) override;
    void* GetViewController() override;
    void* GetView() override;

    // Whether the aggregator has reported the platform's initialisation (the
    // scripts' 'initDone'); the bridge takes charges only after it.
    static bool platformInitialised();

    // Observer of "buySuccessBack": logs the role report's details.
    void buySuccessBack(const platform::Notification& notification);

    // --- switch-user state, read and reset by the SDK bridge -----------------
    bool get_isswitchUser() const;
    void set_isswitchUser(bool switching);
    std::string get_switch_userId() const;
    void set_switch_userId(const std::string& userId);
    std::string get_switch_token() const;
    void set_switch_token(const std::string& token);
    std::string get_switch_channelId() const;
    void set_switch_channelId(const std::string& channelId);

    // --- application callbacks, forwarded to the SDKs ------------------------
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void didRegisterForRemoteNotifications(const ge::Data& deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::string& error);
    void didReceiveRemoteNotification(const ge::ValueMap& userInfo);
    // The URL answers: whether any receiver took the URL.
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options);
    bool continueUserActivity(const platform::UserActivity& activity);
    // All four orientations; the root view controller narrows them.
    unsigned int supportedInterfaceOrientationsForWindow();
    void applicationDidReceiveMemoryWarning() {}

    // The login text: {"uin":"<userId>","token":"<token>","channelId":"<channelId>"}.
    static std::string loginText(const ge::ValueMap& login);

    // Back to a fresh process: no timer, no alert, no switch-user state.
    static void resetForTesting();

private:
    AppControllerSdk() = default;
    // The first start, or the SDK server's answer asked for again.
    static void startOrStartAgain();
};
