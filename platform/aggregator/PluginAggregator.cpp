/*
 * Builds plug-ins from a configuration dictionary through a registry of factories, then relays
 * application and game calls to them and their events back to one delegate. Factories must be
 * registered before initWithConfig, which looks each class up once. Life-cycle and push calls
 * reach all loaded plug-ins, while login, logout, account switching, payment and role reports go
 * to the default user or pay plug-in, if one is set. A plug-in answers through its protected event
 * methods, which lead to the shared aggregator and on to the delegate. Requests, events and
 * journal entries are recorded even when nobody is there to receive them.
 */
#include "aggregator/PluginAggregator.h"

#include "app/CallJournal.h"
#include "app/RunLoop.h"
#include "core/Log.h"

namespace platform {

namespace {

void note(const std::string& call) { CallJournal::shared().record("PA:" + call); }

// The map is a function-local static, created on first use, so registration works even from
// another file's static initialisers. reset() leaves it alone, so classes stay registered.
std::map<std::string, PluginAggregator::PluginFactory>& pluginClasses() {
    static std::map<std::string, PluginAggregator::PluginFactory> classes;
    return classes;
}

// Accepts a non-empty string or any integer or double, so a numeric user id of 0 counts as
// present. A missing key, an empty string or another type doesn't.
bool hasText(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end()) return false;
    const ge::Value& value = found->second;
    return (value.getType() == ge::Value::Type::STRING && !value.asString().empty()) ||
           value.getType() == ge::Value::Type::INTEGER || value.getType() == ge::Value::Type::DOUBLE;
}

}  // namespace

// ---------------------------------------------------------------- plug-in base

AggregatorPlugin* AggregatorPlugin::initWithParams(const ge::ValueMap&) { return this; }

bool AggregatorPlugin::applicationDidFinishLaunchingWithOptions(const LaunchOptions&) { return true; }

// The default means "not refused" and raises no payment event, so a plug-in that sells must
// override it to report a result.
bool AggregatorPlugin::pay(const ProductInfo&) { return true; }

void AggregatorPlugin::submitExtraData(const RoleInfo&) {}

void AggregatorPlugin::didRegisterForRemoteNotifications(const ge::Data&) {}

void AggregatorPlugin::didFailToRegisterForRemoteNotifications(const std::string&) {}

// This and the four events below go to the shared instance, so a plug-in needs no pointer back to
// its aggregator.
void AggregatorPlugin::platformInitialised() { PluginAggregator::shared().pluginPlatformInitialised(); }

void AggregatorPlugin::platformInitialisationFailed(const ge::ValueMap& reason) {
    PluginAggregator::shared().pluginPlatformInitialisationFailed(reason);
}

void AggregatorPlugin::userLoggedIn(const ge::ValueMap& login) { PluginAggregator::shared().pluginUserLoggedIn(login); }

void AggregatorPlugin::userLoggedOut(const ge::ValueMap& logout) {
    PluginAggregator::shared().pluginUserLoggedOut(logout);
}

void AggregatorPlugin::paymentMade(const ge::ValueMap& payment) {
    PluginAggregator::shared().pluginPaymentMade(payment);
}

void AggregatorProxy::submitAdvert(AdvertCompletion completion) {
    PluginAggregator& aggregator = PluginAggregator::shared();
    ++aggregator._advertReports;
    // Taken at the time of the call rather than in the closure, which pairs errors with reports in
    // call order. With "a" as the one scripted error, the first report completes with "a" and the
    // second with an empty text.
    std::string error = aggregator.nextAdvertError();
    // Captures no `this`, so the proxy may be destroyed before its completion runs.
    performOnNextPass([completion = std::move(completion), error] {
        // Calling an empty std::function would throw, so a report without a completion is counted
        // and then dropped.
        if (completion) completion(ge::ValueMap(), ge::Data(), error);
    });
}

// ---------------------------------------------------------------- aggregator

void PluginAggregator::registerPluginClass(const std::string& className, PluginFactory factory) {
    // An empty factory is ignored, so initWithConfig can call whatever it finds. Registering a
    // name again replaces the earlier factory.
    if (factory) pluginClasses()[className] = std::move(factory);
}

PluginAggregator& PluginAggregator::shared() {
    // Lives for the process: its plug-ins observe the notification centre,
    // which may be gone when statics are destroyed at exit.
    static PluginAggregator* aggregator = new PluginAggregator();
    return *aggregator;
}

void PluginAggregator::initWithConfig(const ge::ValueMap& config) {
    // Stored before any plug-in is created, so config() is already filled while their
    // initWithParams runs. The copy is also read later, when a login needs the "channel" value.
    _config = config;
    note("initWithConfig");
    auto list = config.find(kPluginsKey);
    // A missing or mistyped list isn't an error: the aggregator just gains no plug-ins. Malformed
    // entries in the loop are likewise skipped without stopping the rest.
    if (list == config.end() || list->second.getType() != ge::Value::Type::VECTOR) return;
    for (const ge::Value& item : list->second.asValueVector()) {
        if (item.getType() != ge::Value::Type::MAP) continue;
        const ge::ValueMap& entry = item.asValueMap();
        auto name = entry.find("name");
        if (name == entry.end() || name->second.getType() != ge::Value::Type::STRING) continue;
        // An entry named "Demo" is looked up as "NQSDKDemo", which must match the registered name
        // exactly.
        const std::string className = std::string(kPluginClassPrefix) + name->second.asString();
        auto found = pluginClasses().find(className);
        if (found == pluginClasses().end()) {
            ge::log("ge: no plug-in class %s", className.c_str());
            continue;
        }
        std::unique_ptr<AggregatorPlugin> plugin = found->second();
        // The pointer returned by initWithParams is only tested; the object kept is the one the
        // factory made. Returning nullptr destroys that object here, so a plug-in that does so
        // must not have set itself as a default plug-in.
        if (!plugin || !plugin->initWithParams(entry)) continue;
        // Ownership moves to _plugins, and the list keeps configuration order, which is the order
        // of the calls below. A second initWithConfig without reset() adds to the list.
        _plugins.push_back(std::move(plugin));
    }
}

void PluginAggregator::runSetUp() { note("runSetUp"); }

void PluginAggregator::applicationDidFinishLaunching(const LaunchOptions& options) {
    note("didFinishLaunching");
    // The plug-ins' return values are ignored, so one answering false doesn't keep later ones from
    // being launched.
    for (const auto& plugin : _plugins) plugin->applicationDidFinishLaunchingWithOptions(options);
    // The aggregator's own device report, then its plug-ins hear of it.
    performOnNextPass([this] {
        // Read when the closure runs, not when launch is called, so a test can still change the
        // outcome between the two.
        if (!_deviceReportSucceeds) return;
        for (const auto& plugin : _plugins) plugin->submitDeviceCompleted();
    });
}

void PluginAggregator::analyticsLevelStarted(const std::string& level) { note("levelStarted " + level); }

void PluginAggregator::applicationWillResignActive() {
    note("willResignActive");
    // As in the other loops over _plugins, a plug-in must not cause the list to change during its
    // call, since that would invalidate the iteration.
    for (const auto& plugin : _plugins) plugin->applicationWillResignActive();
}

void PluginAggregator::applicationDidBecomeActive() {
    note("didBecomeActive");
    for (const auto& plugin : _plugins) plugin->applicationDidBecomeActive();
}

void PluginAggregator::applicationDidEnterBackground() {
    note("didEnterBackground");
    for (const auto& plugin : _plugins) plugin->applicationDidEnterBackground();
}

void PluginAggregator::applicationWillEnterForeground() {
    note("willEnterForeground");
    for (const auto& plugin : _plugins) plugin->applicationWillEnterForeground();
}

void PluginAggregator::applicationWillTerminate() {
    note("willTerminate");
    for (const auto& plugin : _plugins) plugin->applicationWillTerminate();
}

void PluginAggregator::didRegisterForRemoteNotifications(const ge::Data& deviceToken) {
    note("didRegisterForRemoteNotifications");
    for (const auto& plugin : _plugins) plugin->didRegisterForRemoteNotifications(deviceToken);
}

void PluginAggregator::didFailToRegisterForRemoteNotifications(const std::string& error) {
    note("didFailToRegisterForRemoteNotifications");
    for (const auto& plugin : _plugins) plugin->didFailToRegisterForRemoteNotifications(error);
}

bool PluginAggregator::handleOpenURL(const std::string& url) {
    note("handleOpenURL " + url);
    // Plug-ins aren't asked about URLs; the three URL handlers share this scripted answer.
    return _urlAnswer;
}

bool PluginAggregator::openURL(const std::string& url, const std::string&, const ge::Value&) {
    note("openURL " + url);
    return _urlAnswer;
}

bool PluginAggregator::openURLWithOptions(const std::string& url, const ge::ValueMap&) {
    note("openURLWithOptions " + url);
    return _urlAnswer;
}

void PluginAggregator::login() {
    note("login");
    // Without a default user plug-in the request ends in the journal and no result follows.
    if (_userPlugin) _userPlugin->login();
}

void PluginAggregator::logout() {
    note("logout");
    if (_userPlugin) _userPlugin->logout();
}

void PluginAggregator::switchAccount() {
    note("switchAccount");
    if (_userPlugin) _userPlugin->switchAccount();
}

bool PluginAggregator::pay(const ProductInfo& product) {
    note("pay " + product.orderId.value_or(""));
    // Records the request as the game sent it, before an order id is filled in, so payments() can
    // hold an empty id where the plug-in received a made one.
    _payments.push_back(product);
    // The aggregator's own order: the game's order id, or one it makes.
    ProductInfo order = product;
    // Absent and empty ids are treated alike. The first such order becomes "PA-1"; one that
    // arrives as "G7" keeps its id and doesn't advance the counter.
    if (!order.orderId || order.orderId->empty()) order.orderId = "PA-" + std::to_string(++_orderCount);
    // Without a pay plug-in the answer is true, but no payment event follows.
    return !_payPlugin || _payPlugin->pay(order);
}

void PluginAggregator::submitExtraData(const RoleInfo& role) {
    note("submitExtraData " + role.roleId.value_or(""));
    _roleReports.push_back(role);
    if (_userPlugin) _userPlugin->submitExtraData(role);
}

void PluginAggregator::pluginPlatformInitialised() {
    // Recorded ahead of the delegate test, here and in the other event methods, so pluginEvents()
    // also shows events that reached no delegate.
    _pluginEvents.push_back("init");
    if (_delegate) _delegate->OnPlatformInit(ge::ValueMap());
}

void PluginAggregator::pluginPlatformInitialisationFailed(const ge::ValueMap& reason) {
    _pluginEvents.push_back("initFail");
    if (_delegate) _delegate->OnPlatformInitFail(reason);
}

void PluginAggregator::pluginUserLoggedIn(const ge::ValueMap& login) {
    _pluginEvents.push_back("login");
    if (!_delegate) return;
    // The aggregator's own server checks the login it wraps as "extension".
    if (!_loginCheckPasses || !hasText(login, "uid") || !hasText(login, "token")) {
        _delegate->OnUserLoginFail({{"msg", ge::Value("login check failed")}});
        return;
    }
    auto channel = _config.find("channel");
    // The hasText checks above guarantee both keys, without which at() would throw. "uid" is
    // renamed to "userId", other entries such as "uname" are dropped, and "channelId" falls back
    // to 0 when the configuration has no "channel".
    _delegate->OnUserLogin({{"userId", login.at("uid")},
                            {"token", login.at("token")},
                            {"channelId", channel != _config.end() ? channel->second : ge::Value(0)}});
}

void PluginAggregator::pluginUserLoggedOut(const ge::ValueMap& logout) {
    _pluginEvents.push_back("logout");
    if (_delegate) _delegate->OnUserLogout(logout);
}

void PluginAggregator::pluginPaymentMade(const ge::ValueMap& payment) {
    _pluginEvents.push_back("pay");
    if (!_delegate) return;
    auto code = payment.find("code");
    // The end() test has to come first, since the iterator can't be read there. A code of 1 means
    // paid; any other code, or none, is reported as a failed payment.
    const bool paid = code != payment.end() && code->second.asInt() == 1;
    if (paid) {
        _delegate->OnPayPaid(payment);
    } else {
        _delegate->OnPayPaidFail(payment);
    }
}

std::string PluginAggregator::nextAdvertError() {
    if (_advertErrors.empty()) return std::string();
    // Copied before pop_front(), which destroys the element. The empty test above is needed
    // because front() on an empty deque is undefined.
    std::string error = _advertErrors.front();
    _advertErrors.pop_front();
    return error;
}

void PluginAggregator::reset() {
    // Cleared before the plug-ins, so an event raised while one is being destroyed reaches no
    // delegate; _pluginEvents goes last and drops its record too.
    _delegate = nullptr;
    _config.clear();
    _urlAnswer = false;
    _payments.clear();
    _roleReports.clear();
    _plugins.clear();
    // The default plug-ins are raw pointers that own nothing and may point into the list just
    // cleared, so they must be dropped with it.
    _userPlugin = nullptr;
    _payPlugin = nullptr;
    _deviceReportSucceeds = true;
    _advertErrors.clear();
    _advertReports = 0;
    _loginCheckPasses = true;
    _orderCount = 0;
    _pluginEvents.clear();
}

}  // namespace platform
