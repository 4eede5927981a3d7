// The application's life-cycle, orientation and URL calls, passed on to the
// channel aggregator.
#include "aggregator/ChannelAggregator.h"
#include "app/SystemApplication.h"
#include "operations/facade/StatisticsSDKAPI.h"

namespace {
// Looked up again at each use, so this part of the facade holds no channel state of its own.
platform::ChannelAggregator& channel() { return platform::ChannelAggregator::shared(); }
}  // namespace

void StatisticsSDKAPI::applicationWillResignActive() { channel().applicationWillResignActive(); }

void StatisticsSDKAPI::applicationDidEnterBackground() { channel().applicationDidEnterBackground(); }

void StatisticsSDKAPI::applicationWillEnterForeground() { channel().applicationWillEnterForeground(); }

void StatisticsSDKAPI::applicationDidBecomeActive() { channel().applicationDidBecomeActive(); }

void StatisticsSDKAPI::applicationWillTerminate() { channel().applicationWillTerminate(); }

void StatisticsSDKAPI::didRegisterForRemoteNotificationsWithDeviceToken(const ge::Data& deviceToken) {
    channel().didRegisterForRemoteNotifications(deviceToken);
}

void StatisticsSDKAPI::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    channel().didFailToRegisterForRemoteNotifications(error);
}

// The channel's mask counts just for channel types 711 and 39. With another type, say 9999, the
// answer is kOrientationMaskAll, however narrow the channel's mask is.
unsigned int StatisticsSDKAPI::supportedInterfaceOrientationsForWindow() {
    const int type = channel().channelType();
    const unsigned int mask = channel().supportedInterfaceOrientations();
    if (type == 711 || type == 39) return mask;
    return platform::kOrientationMaskAll;
}

// The answer is true whatever the channel made of the URL, since its result is not looked at. A
// caller can't learn from it whether the URL belonged to the channel.
bool StatisticsSDKAPI::handleOpenURL(const std::string& url) {
    channel().handleOpenURL(url);
    return true;
}

// The source application and annotation go on unchanged, and as in handleOpenURL the true says
// nothing about what the channel did with them.
bool StatisticsSDKAPI::openURL(const std::string& url, const std::string& sourceApplication,
                               const ge::Value& annotation) {
    channel().openURL(url, sourceApplication, annotation);
    return true;
}

// The payment app coming back ("safepay") is the application's to pass to
// the channel; nothing is forwarded from here.
bool StatisticsSDKAPI::openURLWithOptions(const std::string&, const ge::ValueMap&) { return true; }

// Reports true without regard to the channel's own outcome, like the URL calls above.
bool StatisticsSDKAPI::continueUserActivity(const platform::UserActivity& activity) {
    channel().continueUserActivity(activity);
    return true;
}
