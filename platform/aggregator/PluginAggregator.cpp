#include "aggregator/PluginAggregator.h"

#include "app/CallJournal.h"

namespace platform {

namespace {
void note(const std::string& call) { CallJournal::shared().record("PA:" + call); }
}  // namespace

PluginAggregator& PluginAggregator::shared() {
    static PluginAggregator aggregator;
    return aggregator;
}

void PluginAggregator::initWithConfig(const ge::ValueMap& config) {
    _config = config;
    note("initWithConfig");
}

void PluginAggregator::runSetUp() { note("runSetUp"); }

void PluginAggregator::applicationDidFinishLaunching(const LaunchOptions&) { note("didFinishLaunching"); }

void PluginAggregator::analyticsLevelStarted(const std::string& level) { note("levelStarted " + level); }

void PluginAggregator::applicationWillResignActive() { note("willResignActive"); }

void PluginAggregator::applicationDidBecomeActive() { note("didBecomeActive"); }

void PluginAggregator::applicationDidEnterBackground() { note("didEnterBackground"); }

void PluginAggregator::applicationWillEnterForeground() { note("willEnterForeground"); }

void PluginAggregator::applicationWillTerminate() { note("willTerminate"); }

void PluginAggregator::didRegisterForRemoteNotifications(const ge::Data&) { note("didRegisterForRemoteNotifications"); }

void PluginAggregator::didFailToRegisterForRemoteNotifications(const std::string&) {
    note("didFailToRegisterForRemoteNotifications");
}

bool PluginAggregator::handleOpenURL(const std::string& url) {
    note("handleOpenURL " + url);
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

void PluginAggregator::login() { note("login"); }

void PluginAggregator::pay(const ProductInfo& product) {
    note("pay " + product.orderId.value_or(""));
    _payments.push_back(product);
}

void PluginAggregator::submitExtraData(const RoleInfo& role) {
    note("submitExtraData " + role.roleId.value_or(""));
    _roleReports.push_back(role);
}

void PluginAggregator::reset() {
    _delegate = nullptr;
    _config.clear();
    _urlAnswer = false;
    _payments.clear();
    _roleReports.clear();
}

}  // namespace platform
