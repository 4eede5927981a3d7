#pragma once
// The channel aggregator: the operations the operations SDK calls (start,
// log in and out, the channel's user, its configuration values and type,
// payment, role updates) and the application-facing handlers the shell
// forwards (life-cycle, push registration, remote notifications, URLs, user
// activities, orientations). Each call is written to the shared call
// journal as "CA:<call>". Results come back as announcements on the default
// notification centre.
//
// A channel adapter, when one is installed, is the channel's SDK behind
// these operations: it gets every call and raises the announcements.
// Without one the aggregator is a scripted stand-in whose answers and
// announcements a test (or the information dictionary) sets.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Money.h"
#include "core/Value.h"

namespace platform {

// Announcements; the integer result is under "error", 0 for success.
constexpr const char* kChannelInitNotification = "ChannelAggregatorInitFinished";
constexpr const char* kChannelLoginNotification = "ChannelAggregatorLogin";       // + "user_token"
constexpr const char* kChannelLogoutNotification = "ChannelAggregatorLogout";
constexpr const char* kChannelPayNotification = "ChannelAggregatorPayResult";    // + "orderId", "cpOrderId"

struct ChannelOrder {
    std::string goodsId;
    std::string productName;
    std::string gameOrderId;
    int count = 1;
    ge::Money amount;  // exact: never a floating-point number
    std::string callbackAddress;
    std::string extra;
};

struct ChannelRole {
    std::string serverName;
    std::string roleName;
    std::string serverId;
    std::string roleId;
    std::string balance;
    std::string vipLevel;
    std::string roleLevel;
    std::string partyName;
};

// A channel's SDK behind the aggregator. Announcements go through
// ChannelAggregator::shared().announce...; the URL calls answer whether the
// channel took the URL. Life-cycle and push calls are optional.
class ChannelAdapter {
public:
    virtual ~ChannelAdapter() = default;
    virtual void start(const std::string& productKey, const std::string& productCode,
                       const ge::ValueMap& launchOptions) = 0;
    virtual int login() = 0;
    virtual void logout() = 0;
    virtual std::string currentUserId() const = 0;
    virtual std::optional<std::string> configValue(const std::string& key) const = 0;
    virtual int channelType() const = 0;
    virtual void pay(const ChannelOrder& order, const ChannelRole& role) = 0;
    // Whether the channel's payment screen is open, so that it would refuse
    // another payment.
    virtual bool paymentOpen() const { return false; }
    virtual void updateRole(const ChannelRole& role, bool create) = 0;
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation) = 0;
    virtual bool openURLWithOptions(const std::string& url, const ge::ValueMap& options) = 0;
    virtual unsigned int supportedInterfaceOrientations() = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationWillTerminate() {}
};

class ChannelAggregator {
public:
    static ChannelAggregator& shared();

    // Puts a channel's SDK behind the operations (nullptr: back to the
    // stand-in).
    void setAdapter(std::unique_ptr<ChannelAdapter> adapter) { _adapter = std::move(adapter); }
    ChannelAdapter* adapter() const { return _adapter.get(); }

    // --- operations -----------------------------------------------------------
    void start(const std::string& productKey, const std::string& productCode, const ge::ValueMap& launchOptions);
    // 0 when the request was accepted; a login announcement follows.
    int login();
    void logout();
    std::string currentUserId() const { return _adapter ? _adapter->currentUserId() : _userId; }
    // The configuration value under `key`, or nullopt.
    std::optional<std::string> configValue(const std::string& key) const;
    int channelType() const { return _adapter ? _adapter->channelType() : _channelType; }
    void pay(const ChannelOrder& order, const ChannelRole& role);
    // Whether the channel is busy with a payment and would refuse another
    // (the stand-in never is).
    bool paymentOpen() const { return _adapter && _adapter->paymentOpen(); }
    void updateRole(const ChannelRole& role, bool create);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void didRegisterForRemoteNotifications(const ge::Data& deviceToken);
    void didFailToRegisterForRemoteNotifications(const std::string& error);
    void didReceiveRemoteNotification(const ge::ValueMap& userInfo);
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options);
    bool continueUserActivity(const UserActivity& activity);
    unsigned int supportedInterfaceOrientations();

    // --- the stand-in's side ------------------------------------------------
    void setURLAnswer(bool answer) { _urlAnswer = answer; }
    void setOrientationAnswer(unsigned int mask) { _orientationAnswer = mask; }
    void setChannelType(int type) { _channelType = type; }
    void setConfigValue(const std::string& key, const std::string& value) { _config[key] = value; }
    void setUserId(const std::string& userId) { _userId = userId; }
    void setLoginAnswer(int answer) { _loginAnswer = answer; }
    // What the last pay and updateRole calls passed.
    const std::optional<ChannelOrder>& lastOrder() const { return _lastOrder; }
    const std::optional<ChannelRole>& lastRole() const { return _lastRole; }
    // Posts an announcement as the channel SDK would.
    void announceInit(int error);
    void announceLogin(int error, const std::string& userToken);
    void announceLogout(int error);
    void announcePayment(int error, const std::string& orderId, const std::string& cpOrderId);
    // Scripted announcements that follow start, login and pay on the main
    // loop's next pass, as the channel SDK's would (none unless scripted;
    // a logout is always announced).
    void scriptInitResult(int error) { _initResult = error; }
    void scriptLoginResult(int error, const std::string& userToken) { _loginResult = {error, userToken}; }
    void scriptPaymentResult(int error) { _paymentResult = error; }
    // Scripts the answers from the information dictionary's
    // "ChannelStandIn" dictionary, for a client run without the channel's
    // own screens: "ChannelType" and "UserId" as the channel's, and
    // "InitResult" and "LoginResult" as the results that follow start and
    // login (0 for success). A scripted login carries a user token made
    // fresh for the process. Nothing changes without the dictionary.
    void scriptFromInfoDictionary();
    // Back to a silent stand-in: no adapter, nothing scripted.
    void reset();

private:
    ChannelAggregator() = default;
    std::unique_ptr<ChannelAdapter> _adapter;
    bool _urlAnswer = false;
    unsigned int _orientationAnswer = 0;
    int _channelType = 0;
    int _loginAnswer = 0;
    std::string _userId;
    std::map<std::string, std::string> _config;
    std::optional<ChannelOrder> _lastOrder;
    std::optional<ChannelRole> _lastRole;
    std::optional<int> _initResult;
    std::optional<std::pair<int, std::string>> _loginResult;
    std::optional<int> _paymentResult;
    int _channelOrders = 0;
};

}  // namespace platform
