// The application's life-cycle, orientation and URL calls on their way
// through the plug-in and the facade to the channel aggregator.
#include <functional>

#include "FacadeTestSupport.h"

namespace facadetest {
namespace {

using Entries = std::vector<std::string>;

// Types 39 and 711 pass the channel's mask on, while 0 and 9999 answer 30 whatever the channel
// says. 30 is 2 + 4 + 8 + 16, one bit for each of the four orientations; 24 is the two landscape
// bits, 8 + 16. So type 0 with mask 24 still gives 30.
TEST_F(FacadeTest, TheOrientationRuleFollowsTheChannelType) {
    struct Case {
        int type;
        unsigned int channelMask;
        unsigned int answer;
    };
    const Case cases[] = {{39, 24, 24}, {711, 8, 8}, {0, 24, 30}, {9999, 2, 30}};
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();
    for (const Case& c : cases) {
        // The journal is emptied for each case, because the comparison below is with the whole
        // journal and must see one query only.
        platform::CallJournal::shared().clear();
        channel.setChannelType(c.type);
        channel.setOrientationAnswer(c.channelMask);
        EXPECT_EQ(StatisticsSDKAPI::sharedInstance()->supportedInterfaceOrientationsForWindow(), c.answer) << c.type;
        // The channel is asked either way.
        EXPECT_EQ(platform::CallJournal::shared().entries(), Entries{"CA:supportedInterfaceOrientations"});
    }
    // The plug-in answers all four whatever the facade says.
    NQSDKPlugin plugin;
    // The channel's mask is still 2 from the last case, and type 39 would pass it on, so an answer
    // of 30 can only be the plug-in's own.
    channel.setChannelType(39);
    EXPECT_EQ(plugin.supportedInterfaceOrientationsForWindow(), 30u);
    EXPECT_TRUE(plugin.continueUserActivity({"x", ""}));
}

TEST_F(FacadeTest, UrlCallsAnswerYesAndReachTheChannelInItsArgumentOrder) {
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    // The channel is set to say no, so each yes below must come from the facade itself.
    platform::ChannelAggregator::shared().setURLAnswer(false);
    EXPECT_TRUE(facade->handleOpenURL("nobody://knows"));
    EXPECT_TRUE(facade->openURL("game://b", "com.example.pay", ge::Value()));
    EXPECT_TRUE(facade->openURLWithOptions("game://safepay/result", {}));
    EXPECT_TRUE(facade->continueUserActivity({"browsing-web", ""}));
    // Four calls leave three entries: the safepay address given to openURLWithOptions is answered
    // without the channel. The openURL entry names the address, not the calling application that
    // follows it in the arguments.
    EXPECT_EQ(platform::CallJournal::shared().entries(),
              (Entries{"CA:handleOpenURL nobody://knows", "CA:openURL game://b", "CA:continueUserActivity browsing-web"}));
}

TEST_F(FacadeTest, LifeCycleCallsTravelFromTheAggregatorThroughThePluginToTheChannel) {
    lua("pmx.Sdk.init()");
    // The script's init has to load the plug-in first; without it the aggregator would have
    // nothing to pass the calls on to.
    ASSERT_EQ(platform::PluginAggregator::shared().plugins().size(), 1u);
    const std::pair<std::function<void()>, Entries> cases[] = {
        {[] { platform::PluginAggregator::shared().applicationWillResignActive(); },
         {"PA:willResignActive", "CA:willResignActive"}},
        {[] { platform::PluginAggregator::shared().applicationDidEnterBackground(); },
         {"PA:didEnterBackground", "CA:didEnterBackground"}},
        {[] { platform::PluginAggregator::shared().applicationWillEnterForeground(); },
         {"PA:willEnterForeground", "CA:willEnterForeground"}},
        {[] { platform::PluginAggregator::shared().applicationDidBecomeActive(); },
         {"PA:didBecomeActive", "CA:didBecomeActive"}},
        {[] { platform::PluginAggregator::shared().applicationWillTerminate(); },
         {"PA:willTerminate", "CA:willTerminate"}},
        {[] { platform::PluginAggregator::shared().didRegisterForRemoteNotifications(ge::Data()); },
         {"PA:didRegisterForRemoteNotifications", "CA:didRegisterForRemoteNotifications"}},
        {[] { platform::PluginAggregator::shared().didFailToRegisterForRemoteNotifications("denied"); },
         {"PA:didFailToRegisterForRemoteNotifications", "CA:didFailToRegisterForRemoteNotifications"}},
    };
    for (const auto& [call, expected] : cases) {
        // Clearing here drops what init and the earlier cases wrote, so each pair shows the
        // aggregator's entry first and the channel's second.
        platform::CallJournal::shared().clear();
        call();
        EXPECT_EQ(platform::CallJournal::shared().entries(), expected);
    }
}

}  // namespace
}  // namespace facadetest
