#pragma once
// The plug-in aggregator SDK as the shell uses it, as a scripted fake: it
// starts from the configuration dictionary of the app's information
// property list and creates the plug-ins its "Plugins" list names, takes the
// application's life-cycle and URL calls and the game's login, pay and
// role-report requests and hands them to its default plug-ins, reports
// analytics levels, and turns its plug-ins' events into calls of its
// delegate (platform initialisation, login after its own server's check,
// logout, payment). Each call is written to the shared call journal as
// "PA:<call>"; tests script the device report, the advert reports and the
// login check, or fire the delegate callbacks themselves.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Money.h"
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
    // Exact, in hundredths of the currency unit.
    std::optional<ge::Money> price;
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

// The base class of the aggregator's plug-ins. The aggregator creates each
// plug-in of its configuration by class name, calls initWithParams with the
// plug-in's entry and then reaches it through the operations below; a
// plug-in answers through the five events.
class AggregatorPlugin {
public:
    virtual ~AggregatorPlugin() = default;

    virtual AggregatorPlugin* initWithParams(const ge::ValueMap& params);
    virtual bool applicationDidFinishLaunchingWithOptions(const LaunchOptions& options);
    // After the aggregator's own device report succeeded.
    virtual void submitDeviceCompleted() {}
    virtual void login() {}
    virtual void logout() {}
    virtual void switchAccount() {}
    virtual bool hasAccountCenter() { return false; }
    // False when the plug-in refused the charge at once (it has raised
    // the payment's failure event).
    virtual bool pay(const ProductInfo& product);
    virtual void submitExtraData(const RoleInfo& role);

    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
    virtual void didRegisterForRemoteNotifications(const ge::Data& deviceToken);
    virtual void didFailToRegisterForRemoteNotifications(const std::string& error);

protected:
    // The plug-in events. A login carries "uid", "token" and "uname"; a
    // payment "code" (1 paid) with the order's ids; a failed start why
    // ("msg", and the server's "code" where it gave one).
    void platformInitialised();
    void platformInitialisationFailed(const ge::ValueMap& reason);
    void userLoggedIn(const ge::ValueMap& login);
    void userLoggedOut(const ge::ValueMap& logout);
    void paymentMade(const ge::ValueMap& payment);
};

// What the aggregator's proxy answers an advert report with: the response
// dictionary, the data and an error text (empty when none).
using AdvertCompletion =
    std::function<void(const ge::ValueMap& response, const ge::Data& data, const std::string& error)>;

// A fresh proxy per report; the completion runs on the main loop's next pass.
class AggregatorProxy {
public:
    void submitAdvert(AdvertCompletion completion);
};

class PluginAggregator {
public:
    // The key of the aggregator's dictionary in the information property list.
    static constexpr const char* kConfigKey = "PluginAggregator";
    // The list of plug-in entries in that dictionary; each entry's "name"
    // follows this prefix to make the plug-in's class name.
    static constexpr const char* kPluginsKey = "Plugins";
    static constexpr const char* kPluginClassPrefix = "NQSDK";

    // The classes the aggregator can create, by class name (registered by
    // the app at launch: the platform finds its plug-ins by name).
    using PluginFactory = std::function<std::unique_ptr<AggregatorPlugin>()>;
    static void registerPluginClass(const std::string& className, PluginFactory factory);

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
    void logout();
    void switchAccount();
    // False when the pay plug-in refused the charge at once.
    bool pay(const ProductInfo& product);
    void submitExtraData(const RoleInfo& role);

    // What plug-ins ask of the aggregator.
    void setDefaultUserPlugin(AggregatorPlugin* plugin) { _userPlugin = plugin; }
    void setDefaultPayPlugin(AggregatorPlugin* plugin) { _payPlugin = plugin; }
    AggregatorPlugin* defaultUserPlugin() const { return _userPlugin; }
    AggregatorPlugin* defaultPayPlugin() const { return _payPlugin; }
    // The plug-in events, from AggregatorPlugin.
    void pluginPlatformInitialised();
    void pluginPlatformInitialisationFailed(const ge::ValueMap& reason);
    void pluginUserLoggedIn(const ge::ValueMap& login);
    void pluginUserLoggedOut(const ge::ValueMap& logout);
    void pluginPaymentMade(const ge::ValueMap& payment);

    void setDelegate(PluginAggregatorDelegate* delegate) { _delegate = delegate; }
    PluginAggregatorDelegate* delegate() const { return _delegate; }

    // --- the fake's side ----------------------------------------------------
    const ge::ValueMap& config() const { return _config; }
    // What the URL handlers answer (default false: the URL is not theirs).
    void setURLAnswer(bool answer) { _urlAnswer = answer; }
    // Every product and role record received, in order.
    const std::vector<ProductInfo>& payments() const { return _payments; }
    const std::vector<RoleInfo>& roleReports() const { return _roleReports; }
    const std::vector<std::unique_ptr<AggregatorPlugin>>& plugins() const { return _plugins; }
    // Whether the aggregator's own device report succeeds (default true).
    void setDeviceReportSucceeds(bool succeeds) { _deviceReportSucceeds = succeeds; }
    // The errors of the next advert reports, in order; a report with none
    // left succeeds.
    void scriptAdvertErrors(std::vector<std::string> errors) { _advertErrors.assign(errors.begin(), errors.end()); }
    int advertReports() const { return _advertReports; }
    // Whether the aggregator's own server accepts logins (default true); a
    // login without a user id or token is refused either way.
    void setLoginCheckPasses(bool passes) { _loginCheckPasses = passes; }
    // The plug-in events received, as "init", "initFail", "login", "logout", "pay".
    const std::vector<std::string>& pluginEvents() const { return _pluginEvents; }
    void reset();

private:
    friend class AggregatorProxy;
    PluginAggregator() = default;
    std::string nextAdvertError();

    PluginAggregatorDelegate* _delegate = nullptr;
    ge::ValueMap _config;
    bool _urlAnswer = false;
    std::vector<ProductInfo> _payments;
    std::vector<RoleInfo> _roleReports;
    std::vector<std::unique_ptr<AggregatorPlugin>> _plugins;
    AggregatorPlugin* _userPlugin = nullptr;
    AggregatorPlugin* _payPlugin = nullptr;
    bool _deviceReportSucceeds = true;
    std::deque<std::string> _advertErrors;
    int _advertReports = 0;
    bool _loginCheckPasses = true;
    int _orderCount = 0;
    std::vector<std::string> _pluginEvents;
};

}  // namespace platform
