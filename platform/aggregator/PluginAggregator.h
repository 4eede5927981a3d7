#pragma once
// The plug-in aggregator SDK as the shell uses it, as a recording fake: it
// starts from the configuration dictionary of the app's information
// property list, takes the application's life-cycle and URL calls and the
// game's login, pay and role-report requests, reports analytics levels and
// tells its delegate about platform initialisation, login, logout and
// payment. Each call is written to the shared call journal as "PA:<call>";
// tests fire the delegate callbacks themselves.
#include <optional>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Value.h"

namespace platform {

// What the aggregator tells the app. Login dictionaries carry "userId" and
// "channelId" (numbers) and "token" (text).
class PluginAggregatorDelegate {
public:
    virtual ~PluginAggregatorDelegate() = default;
    virtual void OnPlatformInit(const ge::ValueMap& params) = 0;
    virtual void OnPlatformInitFail(const ge::ValueMap& params) = 0;
    virtual void OnUserLogin(const ge::ValueMap& params) = 0;
    virtual void OnUserLoginFail(const ge::ValueMap& params) = 0;
    virtual void OnUserLogout(const ge::ValueMap& params) = 0;
    virtual void OnPayPaid(const ge::ValueMap& params) = 0;
    virtual void OnPayPaidFail(const ge::ValueMap& params) = 0;
    virtual void OnQueryProducts(const ge::ValueMap& params) = 0;
    virtual void OnEventCustom(const std::string& eventName, const ge::ValueMap& params) = 0;
    // Where the aggregator presents its screens.
    virtual void* GetViewController() = 0;
    virtual void* GetView() = 0;
};

// What the game asks to buy; the aggregator makes its own order of it and
// hands it to its pay plug-in. Fields the game left out stay empty.
struct ProductInfo {
    std::optional<std::string> productId;
    std::optional<std::string> productName;
    std::optional<std::string> productDesc;
    // In hundredths of the currency unit.
    std::optional<double> price;
    std::optional<std::string> orderId;
    std::optional<std::string> serverId;
    std::optional<std::string> serverName;
    std::optional<std::string> roleId;
    std::optional<std::string> roleName;
    std::optional<std::string> roleLevel;
};

// The game's role report, handed on to the user plug-in.
struct RoleInfo {
    std::optional<int> dataType;
    std::optional<int> serverId;
    std::optional<std::string> serverName;
    std::optional<std::string> roleId;
    std::optional<std::string> roleName;
    std::optional<std::string> roleLevel;
};

class PluginAggregator {
public:
    // The key of the aggregator's dictionary in the information property list.
    static constexpr const char* kConfigKey = "PluginAggregator";

    static PluginAggregator& shared();

    void initWithConfig(const ge::ValueMap& config);
    // The set-up step that follows platform initialisation.
    void runSetUp();
    void applicationDidFinishLaunching(const LaunchOptions& options);
    void analyticsLevelStarted(const std::string& level);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void didRegisterForRemoteNotifications(const ge::Data& deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::string& error);
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options);

    // The game's requests, passed on to the plug-ins; the results come back
    // through the delegate.
    void login();
    void pay(const ProductInfo& product);
    void submitExtraData(const RoleInfo& role);

    void setDelegate(PluginAggregatorDelegate* delegate) { _delegate = delegate; }
    PluginAggregatorDelegate* delegate() const { return _delegate; }

    // --- the fake's side ----------------------------------------------------
    const ge::ValueMap& config() const { return _config; }
    // What the URL handlers answer (default false: the URL is not theirs).
    void setURLAnswer(bool answer) { _urlAnswer = answer; }
    // Every product and role record received, in order.
    const std::vector<ProductInfo>& payments() const { return _payments; }
    const std::vector<RoleInfo>& roleReports() const { return _roleReports; }
    void reset();

private:
    PluginAggregator() = default;

    PluginAggregatorDelegate* _delegate = nullptr;
    ge::ValueMap _config;
    bool _urlAnswer = false;
    std::vector<ProductInfo> _payments;
    std::vector<RoleInfo> _roleReports;
};

}  // namespace platform
