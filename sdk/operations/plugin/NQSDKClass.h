#pragma once
// The maker's plug-in for the plug-in aggregator. NQSDKClass listens to the
// facade's result notifications and raises the matching plug-in events of
// the aggregator, and forwards the application's life-cycle calls to the
// facade; NQSDKPlugin, the class the aggregator creates from its
// configuration, reads the plug-in's parameters, starts the facade once the
// aggregator has reported the device, and maps the aggregator's login,
// logout, pay and role-report calls onto the facade. Main thread only.
#include <string>

#include "aggregator/PluginAggregator.h"

namespace platform {
struct Notification;
}

class NQSDKClass : public platform::AggregatorPlugin {
public:
    ~NQSDKClass() override;

    // Registers the observers of the facade's notifications; answers itself.
    platform::AggregatorPlugin* initWithParams(const ge::ValueMap& params) override;
    // Keeps the options and hides the status bar; true.
    bool applicationDidFinishLaunchingWithOptions(const platform::LaunchOptions& options) override;

    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;
    void didRegisterForRemoteNotifications(const ge::Data& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const std::string& error) override;
    unsigned int supportedInterfaceOrientationsForWindow();
    bool continueUserActivity(const platform::UserActivity& activity);

    // Observers of the facade's notifications.
    void initCallBack(const platform::Notification& notification);
    void loginSuccess(const platform::Notification& notification);
    void logoutCallBack(const platform::Notification& notification);
    void creatOrderCallBack(const platform::Notification& notification);
    void checkOrderIdCallBack(const platform::Notification& notification);
    void sdksubmitUserInfoSuccess(const platform::Notification& notification);

    platform::LaunchOptions launchOptions;
};

class NQSDKPlugin : public NQSDKClass {
public:
    // The class name the aggregator creates it by.
    static constexpr const char* kClassName = "NQSDKPlugin";
    // Makes the class known to the aggregator (once, at launch).
    static void registerWithAggregator();

    platform::AggregatorPlugin* initWithParams(const ge::ValueMap& params) override;
    // Once per process: the advert report, then the facade's start.
    void submitDeviceCompleted() override;
    void submitWithAdvert();
    void login() override;
    void logout() override;
    void switchAccount() override;
    bool hasAccountCenter() override { return false; }
    bool pay(const platform::ProductInfo& product) override;
    void submitExtraData(const platform::RoleInfo& role) override;

    // The dictionaries pay and submitExtraData hand to the facade.
    static ge::ValueMap orderOf(const platform::ProductInfo& product);
    static ge::ValueMap roleOf(const platform::RoleInfo& role);
    // Why a charge cannot be sent ("" when it can): no product id, or no
    // price (the price itself is exact and in range by its type). pay
    // refuses such a charge, and one the facade does not send (a payment
    // already open), through the aggregator's payment failure, and answers
    // false.
    static std::string chargeProblem(const platform::ProductInfo& product);

    std::string pkey;
    std::string pcode;
    std::string appkey;
    std::string appid;

    // Back to a fresh process (tests): the once-only guard and the advert
    // error counter.
    static void resetForTesting();
};
