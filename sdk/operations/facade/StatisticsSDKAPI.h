#pragma once
// The operations SDK's facade: the one object through which the maker's
// aggregator plug-in starts the SDK and asks for logins, orders and role
// reports, and through which the application's life-cycle, orientation and
// URL calls reach the channel aggregator. It talks to the SDK server
// (TKNetWorkManager) and to the channel aggregator only, and never answers
// its caller with a result: every outcome is posted as a notification on
// the default notification centre (names below). Main thread only.
#include <functional>
#include <map>
#include <string>

#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Value.h"
#include "operations/core/ZSUserData.h"

namespace platform {
struct Notification;
class RunLoopTimer;
}  // namespace platform

// The facade's result notifications.
namespace sdk_notifications {
constexpr const char* kInitCallBack = "initCallBack";
constexpr const char* kLoginCallBack = "loginCallBack";
constexpr const char* kLogoutCallBack = "logoutCallBack";
constexpr const char* kCreatOrderCallBack = "creatOrderCallBack";
constexpr const char* kCheckOrderIdCallBack = "checkOrderIdCallBack";
constexpr const char* kSubmitUserInfoSuccess = "sdksubmitUserInfoSuccess";
constexpr const char* kBuySuccessBack = "buySuccessBack";
}  // namespace sdk_notifications

class StatisticsSDKAPI {
public:
    // Created once; creating it clears the stored "isInit" and "isLogin".
    static StatisticsSDKAPI* sharedInstance();

    // --- start-up -------------------------------------------------------------
    // Registers for the channel aggregator's announcements, keeps the game id
    // and app key and starts the channel aggregator; true.
    bool didFinishLaunchingWithOptions(const platform::LaunchOptions& options, const std::string& gameid,
                                       const std::string& appkey, const std::string& productKey,
                                       const std::string& productCode);
    void channelInitResult(const platform::Notification& notification);
    // The last two arguments are not used.
    void doInitWithAppId(const std::string& appId, const std::string& chennleId, const std::string& channel,
                         const std::string& appkey, const std::string& productKey, const std::string& productCode);
    // After a start the SDK server refused or never answered: sends the init
    // request again as the channel's announcement did (at once, or when the
    // network is there). False, sending nothing, before the channel started.
    bool startAgain();
    // The SDK init request ("/init?"): only the app id and key are sent.
    void addTKAppId(const std::string& appId, const std::string& channelId, const std::string& osNetMode,
                    const std::string& appkey);
    // Compact JSON text of the object (spaces inside strings are kept); empty
    // when it cannot be written.
    std::string convertToJsonData(const ge::ValueMap& object) const;

    // --- login and logout -----------------------------------------------------
    void sdkLogin();
    void channelLoginResult(const platform::Notification& notification);
    void getchannelLogin(const ge::ValueMap& parameters);
    // A verification refused or lost: "loginCallBack" without an account.
    void loginRefused();
    void sdkLoginOut();
    void channelLogoutResult(const platform::Notification& notification);
    void doExitLoginWith(const ge::Value& ignored);
    void doLoginWithData(const ge::ValueMap& data);

    // --- orders, payment, role reports ------------------------------------------
    // Registers the order with the SDK server (the request writer adds the
    // session's token); on acceptance the channel aggregator pays it. False,
    // and nothing sent, for an order whose "money" is not a price (zero
    // included) and while the channel's payment screen is open: a second
    // order would only be refused there after the server had registered it.
    bool doCreateOrderNo(ge::ValueMap& order);
    void channelRechargeResult(const platform::Notification& notification);
    void doRoleReport(ge::ValueMap& role);
    void doCheckOrderinWith(const std::string& orderId);
    // Polls the order every 5 seconds, at most 11 checks, until a final status.
    void runcheckTaskWith(const std::string& orderId, const ge::Value& status, const ge::Value& count);
    void channelRechargeNotice(const platform::Notification& notification);
    void doGiftorider(const std::string& order, const std::string& goodsId, const std::string& amount);

    // --- application life-cycle, forwarded to the channel aggregator ------------
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void didRegisterForRemoteNotificationsWithDeviceToken(const ge::Data& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    unsigned int supportedInterfaceOrientationsForWindow();
    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options);
    bool continueUserActivity(const platform::UserActivity& activity);

    // --- small routines ---------------------------------------------------------
    std::string getANullableString(const ge::Value& ignored, const ge::Value& content) const;
    std::string base64DecodeString(const std::string& text) const;
    bool isLandse() const;
    // POSTs the token as text/plain to the attribution service; the
    // completion receives the reply's dictionary, or an empty one on error.
    void sendToken(const std::string& token, std::function<void(const ge::ValueMap&)> completeBlock);

    // --- state ----------------------------------------------------------------
    const void* window = nullptr;
    std::string APP_ID;
    std::string APP_key;
    std::string CH_CLIS;
    std::string TKUid;
    ZSUserData info;
    unsigned int status = 0;
    std::string aoutom;
    // The order check: checks since the last final status, and the stop flag.
    int i = 0;
    bool TerminatePolling = false;

    // Back to a fresh process (tests): observers, timers and state dropped.
    void resetForTesting();

private:
    StatisticsSDKAPI();
    void observeChannel();
    void stopPolling();
    void pollTick(const std::string& orderId, unsigned int generation);
    void startNetworkMonitor(bool sendOnFirstStatus);

    bool _observing = false;
    // The channel announced its start: the init request may be sent again.
    bool _channelStarted = false;
    // A logout makes replies to earlier login requests stale.
    unsigned int _loginGeneration = 0;
    // Orders handed to the channel and not yet settled: game order id to
    // the order's money text.
    std::map<std::string, std::string> _openOrders;
    // A create-order request awaits the SDK server's reply.
    bool _orderRequestPending = false;
    platform::RunLoopTimer* _pollTimer = nullptr;  // retained while set
    unsigned int _pollGeneration = 0;                // a new poll or a stop ends the earlier one
};
