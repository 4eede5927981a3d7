#pragma once
// The channel aggregator SDK's application-facing handlers as the shell uses
// them, as a recording fake: life-cycle, push registration, remote
// notifications, URLs, user activities and orientations. Each call is
// written to the shared call journal as "CA:<call>".
#include <string>

#include "app/AppTypes.h"
#include "core/Data.h"
#include "core/Value.h"

namespace platform {

class ChannelAggregator {
public:
    static ChannelAggregator& shared();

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

    // --- the fake's side ----------------------------------------------------
    void setURLAnswer(bool answer) { _urlAnswer = answer; }
    void setOrientationAnswer(unsigned int mask) { _orientationAnswer = mask; }
    void reset();

private:
    ChannelAggregator() = default;
    bool _urlAnswer = false;
    unsigned int _orientationAnswer = 0;
};

}  // namespace platform
