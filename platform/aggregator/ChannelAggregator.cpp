#include "aggregator/ChannelAggregator.h"

#include "app/CallJournal.h"

namespace platform {

namespace {
void note(const std::string& call) { CallJournal::shared().record("CA:" + call); }
}  // namespace

ChannelAggregator& ChannelAggregator::shared() {
    static ChannelAggregator aggregator;
    return aggregator;
}

void ChannelAggregator::applicationWillResignActive() { note("willResignActive"); }

void ChannelAggregator::applicationDidBecomeActive() { note("didBecomeActive"); }

void ChannelAggregator::applicationDidEnterBackground() { note("didEnterBackground"); }

void ChannelAggregator::applicationWillEnterForeground() { note("willEnterForeground"); }

void ChannelAggregator::applicationWillTerminate() { note("willTerminate"); }

void ChannelAggregator::didRegisterForRemoteNotifications(const ge::Data&) {
    note("didRegisterForRemoteNotifications");
}

void ChannelAggregator::didFailToRegisterForRemoteNotifications(const std::string&) {
    note("didFailToRegisterForRemoteNotifications");
}

void ChannelAggregator::didReceiveRemoteNotification(const ge::ValueMap&) { note("didReceiveRemoteNotification"); }

bool ChannelAggregator::handleOpenURL(const std::string& url) {
    note("handleOpenURL " + url);
    return _urlAnswer;
}

bool ChannelAggregator::openURL(const std::string& url, const std::string&, const ge::Value&) {
    note("openURL " + url);
    return _urlAnswer;
}

bool ChannelAggregator::openURLWithOptions(const std::string& url, const ge::ValueMap&) {
    note("openURLWithOptions " + url);
    return _urlAnswer;
}

bool ChannelAggregator::continueUserActivity(const UserActivity& activity) {
    note("continueUserActivity " + activity.activityType);
    return _urlAnswer;
}

unsigned int ChannelAggregator::supportedInterfaceOrientations() {
    note("supportedInterfaceOrientations");
    return _orientationAnswer;
}

void ChannelAggregator::reset() {
    _urlAnswer = false;
    _orientationAnswer = 0;
}

}  // namespace platform
