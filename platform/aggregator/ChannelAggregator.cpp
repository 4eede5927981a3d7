#include "aggregator/ChannelAggregator.h"

#include <cstdio>
#include <random>

#include "app/CallJournal.h"
#include "app/InfoDictionary.h"
#include "app/NotificationCenter.h"
#include "app/RunLoop.h"

namespace platform {

namespace {
void note(const std::string& call) { CallJournal::shared().record("CA:" + call); }
}  // namespace

ChannelAggregator& ChannelAggregator::shared() {
    static ChannelAggregator aggregator;
    return aggregator;
}

void ChannelAggregator::start(const std::string& productKey, const std::string& productCode,
                              const ge::ValueMap& launchOptions) {
    // The product key is a credential: the journal keeps only that one came.
    note("start " + productCode + (productKey.empty() ? " (no key)" : " (key)"));
    // With an adapter the scripted result is ignored, so one start can't be announced by both the
    // script and the adapter.
    if (_adapter) return _adapter->start(productKey, productCode, launchOptions);
    // The error is copied into the closure now, so scripting another result or calling reset()
    // before the next pass doesn't change this announcement. Queuing lets the caller return from
    // start before observers hear the result.
    if (_initResult) performOnNextPass([this, error = *_initResult] { announceInit(error); });
}

int ChannelAggregator::login() {
    note("login");
    if (_adapter) return _adapter->login();
    // An announcement needs both an accepting answer and a scripted result. With an answer of 0
    // and a result of {0, "t"}, login returns 0 and later posts error 0 with token "t"; with an
    // answer of 5 it returns 5 and posts nothing.
    if (_loginAnswer == 0 && _loginResult) {
        performOnNextPass([this, result = *_loginResult] { announceLogin(result.first, result.second); });
    }
    return _loginAnswer;
}

void ChannelAggregator::logout() {
    note("logout");
    if (_adapter) return _adapter->logout();
    performOnNextPass([this] { announceLogout(0); });
}

std::optional<std::string> ChannelAggregator::configValue(const std::string& key) const {
    if (_adapter) return _adapter->configValue(key);
    auto found = _config.find(key);
    // nullopt means the key is absent; a key stored with an empty value still comes back as an
    // empty string.
    if (found == _config.end()) return std::nullopt;
    return found->second;
}

void ChannelAggregator::pay(const ChannelOrder& order, const ChannelRole& role) {
    note("pay " + order.gameOrderId);
    if (_adapter) return _adapter->pay(order, role);
    _lastOrder = order;
    _lastRole = role;
    if (_paymentResult) {
        // The counter moves only for payments with a scripted result, whether that result is
        // success or failure. After reset() the first such payment gets "CH-1" and the second
        // "CH-2".
        const std::string channelOrder = "CH-" + std::to_string(++_channelOrders);
        // Copies the order id because `order` is the caller's reference and may be gone when the
        // closure runs.
        performOnNextPass([this, error = *_paymentResult, channelOrder, cpOrder = order.gameOrderId] {
            announcePayment(error, channelOrder, cpOrder);
        });
    }
}

void ChannelAggregator::updateRole(const ChannelRole& role, bool create) {
    note(std::string("updateRole ") + role.roleId + (create ? " create" : ""));
    if (_adapter) return _adapter->updateRole(role, create);
    // Overwrites the same record that pay() fills, so lastRole() shows whichever call came later.
    // The create flag survives only in the journal.
    _lastRole = role;
}

void ChannelAggregator::announceInit(int error) {
    NotificationCenter::defaultCenter().post(kChannelInitNotification, this, {{"error", ge::Value(error)}});
}

void ChannelAggregator::announceLogin(int error, const std::string& userToken) {
    NotificationCenter::defaultCenter().post(kChannelLoginNotification, this,
                                             {{"error", ge::Value(error)}, {"user_token", ge::Value(userToken)}});
}

void ChannelAggregator::announceLogout(int error) {
    NotificationCenter::defaultCenter().post(kChannelLogoutNotification, this, {{"error", ge::Value(error)}});
}

void ChannelAggregator::announcePayment(int error, const std::string& orderId, const std::string& cpOrderId) {
    NotificationCenter::defaultCenter().post(
        kChannelPayNotification, this,
        {{"error", ge::Value(error)}, {"orderId", ge::Value(orderId)}, {"cpOrderId", ge::Value(cpOrderId)}});
}

void ChannelAggregator::applicationWillResignActive() {
    note("willResignActive");
    if (_adapter) _adapter->applicationWillResignActive();
}

void ChannelAggregator::applicationDidBecomeActive() {
    note("didBecomeActive");
    if (_adapter) _adapter->applicationDidBecomeActive();
}

void ChannelAggregator::applicationDidEnterBackground() {
    note("didEnterBackground");
    if (_adapter) _adapter->applicationDidEnterBackground();
}

void ChannelAggregator::applicationWillEnterForeground() {
    note("willEnterForeground");
    if (_adapter) _adapter->applicationWillEnterForeground();
}

void ChannelAggregator::applicationWillTerminate() {
    note("willTerminate");
    if (_adapter) _adapter->applicationWillTerminate();
}

void ChannelAggregator::didRegisterForRemoteNotifications(const ge::Data&) {
    // Journals the call's name without the device token. ChannelAdapter declares no push
    // operation, so nothing is forwarded.
    note("didRegisterForRemoteNotifications");
}

void ChannelAggregator::didFailToRegisterForRemoteNotifications(const std::string&) {
    note("didFailToRegisterForRemoteNotifications");
}

void ChannelAggregator::didReceiveRemoteNotification(const ge::ValueMap&) { note("didReceiveRemoteNotification"); }

bool ChannelAggregator::handleOpenURL(const std::string& url) {
    note("handleOpenURL " + url);
    return _adapter ? _adapter->handleOpenURL(url) : _urlAnswer;
}

bool ChannelAggregator::openURL(const std::string& url, const std::string& sourceApplication,
                                const ge::Value& annotation) {
    note("openURL " + url);
    return _adapter ? _adapter->openURL(url, sourceApplication, annotation) : _urlAnswer;
}

bool ChannelAggregator::openURLWithOptions(const std::string& url, const ge::ValueMap& options) {
    note("openURLWithOptions " + url);
    return _adapter ? _adapter->openURLWithOptions(url, options) : _urlAnswer;
}

bool ChannelAggregator::continueUserActivity(const UserActivity& activity) {
    note("continueUserActivity " + activity.activityType);
    // ChannelAdapter has no operation for user activities, so the scripted answer is used even
    // when an adapter is installed.
    return _urlAnswer;
}

unsigned int ChannelAggregator::supportedInterfaceOrientations() {
    note("supportedInterfaceOrientations");
    return _adapter ? _adapter->supportedInterfaceOrientations() : _orientationAnswer;
}

namespace {

// The stand-in's session token: random, never written anywhere.
std::string freshUserToken() {
    std::random_device source;
    std::string token = "ut-";
    for (int i = 0; i < 4; ++i) {
        // Eight hex digits and the terminating zero. Four rounds give 32 digits, so a token is 35
        // characters long with its prefix; %08x keeps leading zeros, which holds that length
        // fixed.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
        token += hex;
    }
    return token;
}

// Gives nullptr for a missing key and for a value of another type, so callers need a single test.
// The pointer refers into `map` and is valid only while that map lives unchanged.
const ge::Value* member(const ge::ValueMap& map, const char* key, ge::Value::Type type) {
    auto found = map.find(key);
    return found != map.end() && found->second.getType() == type ? &found->second : nullptr;
}

}  // namespace

void ChannelAggregator::scriptFromInfoDictionary() {
    // Held in a local because standIn, answers and the pointers below all refer into it.
    const ge::ValueMap info = mainBundleInfoDictionary();
    const ge::Value* standIn = member(info, "ChannelStandIn", ge::Value::Type::MAP);
    if (!standIn) return;
    const ge::ValueMap& answers = standIn->asValueMap();
    // Each answer is applied separately, and a missing or mistyped one leaves its member as it
    // was. With "InitResult" 0 and no login scripted, start announces success while login returns
    // its answer without an announcement.
    if (const ge::Value* type = member(answers, "ChannelType", ge::Value::Type::INTEGER)) _channelType = type->asInt();
    if (const ge::Value* user = member(answers, "UserId", ge::Value::Type::STRING)) _userId = user->asString();
    if (const ge::Value* init = member(answers, "InitResult", ge::Value::Type::INTEGER)) _initResult = init->asInt();
    if (const ge::Value* login = member(answers, "LoginResult", ge::Value::Type::INTEGER)) {
        // The token is made once here, not per login, so repeated logins announce the same token
        // until the result is scripted again.
        _loginResult = {login->asInt(), freshUserToken()};
    }
}

// Doesn't withdraw announcements already queued: their closures hold their own copies and need
// nothing from the members cleared here. A new scripted member has to be cleared here as well, or
// it leaks into the next use of the shared instance.
void ChannelAggregator::reset() {
    _adapter.reset();
    _urlAnswer = false;
    _orientationAnswer = 0;
    _channelType = 0;
    _loginAnswer = 0;
    _userId.clear();
    _config.clear();
    _lastOrder.reset();
    _lastRole.reset();
    _initResult.reset();
    _loginResult.reset();
    _paymentResult.reset();
    _channelOrders = 0;
}

}  // namespace platform
