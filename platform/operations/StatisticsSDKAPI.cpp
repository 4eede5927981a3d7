/*
 * Records the application calls it receives in the shared CallJournal and returns preset answers.
 * The URL and user-activity handlers share the one flag set by setURLAnswer, which starts as
 * false.
 */
#include "operations/StatisticsSDKAPI.h"

#include "app/CallJournal.h"

namespace {
void note(const std::string& call) { platform::CallJournal::shared().record("F:" + call); }
}  // namespace

StatisticsSDKAPI* StatisticsSDKAPI::sharedInstance() {
    static StatisticsSDKAPI facade;
    return &facade;
}

bool StatisticsSDKAPI::handleOpenURL(const std::string& url) {
    note("handleOpenURL " + url);
    return _urlAnswer;
}

// The source application and the annotation are neither recorded nor used.
bool StatisticsSDKAPI::openURL(const std::string& url, const std::string&, const ge::Value&) {
    note("openURL " + url);
    return _urlAnswer;
}

bool StatisticsSDKAPI::openURLWithOptions(const std::string& url, const ge::ValueMap&) {
    note("openURLWithOptions " + url);
    return _urlAnswer;
}

// Only the activity's type reaches the journal.
bool StatisticsSDKAPI::continueUserActivity(const platform::UserActivity& activity) {
    note("continueUserActivity " + activity.activityType);
    return _urlAnswer;
}

// The answer is a fixed 0, which setURLAnswer does not affect.
unsigned int StatisticsSDKAPI::supportedInterfaceOrientations() {
    note("supportedInterfaceOrientations");
    return 0;
}
