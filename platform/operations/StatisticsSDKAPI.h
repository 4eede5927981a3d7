#pragma once
// The operations SDK facade's application handlers, as a recording stand-in
// until the SDK itself is built: the shell forwards URL, user-activity and
// orientation calls here. Each call is written to the shared call journal
// as "F:<call>".
#include <string>

#include "app/AppTypes.h"
#include "core/Value.h"

class StatisticsSDKAPI {
public:
    static StatisticsSDKAPI* sharedInstance();

    bool handleOpenURL(const std::string& url);
    bool openURL(const std::string& url, const std::string& sourceApplication, const ge::Value& annotation);
    bool openURLWithOptions(const std::string& url, const ge::ValueMap& options);
    bool continueUserActivity(const platform::UserActivity& activity);
    unsigned int supportedInterfaceOrientations();

    // --- the stand-in's side ------------------------------------------------
    void setURLAnswer(bool answer) { _urlAnswer = answer; }
    void reset() { _urlAnswer = false; }

private:
    StatisticsSDKAPI() = default;
    bool _urlAnswer = false;
};
