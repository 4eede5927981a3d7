// Application callbacks forwarded to the SDKs, in each callback's order.
#include <functional>

#include "SdkTestSupport.h"

namespace sdktest {
namespace {

using Entries = std::vector<std::string>;

// Adds engine hooks that write to the same journal as the SDK fakes, so one list shows where the
// engine's own background and foreground steps fall among the SDK calls.
class SdkForwardingTest : public SdkTest {
protected:
    // The base class goes first because it resets the controller and clears the journal; the hooks
    // are then set on the fresh state.
    void SetUp() override {
        SdkTest::SetUp();
        AppControllerSdk::setEngineLifecycle(
            {[] { platform::CallJournal::shared().record("engine:didEnterBackground"); },
             [] { platform::CallJournal::shared().record("engine:willEnterForeground"); }});
    }
    // Sets what both fakes answer to a URL callback, so a test can tell the controller's own
    // answer from theirs.
    static void answerURLs(bool channel, bool plugin) {
        platform::ChannelAggregator::shared().setURLAnswer(channel);
        platform::PluginAggregator::shared().setURLAnswer(plugin);
    }
    // Fetched when the fixture is constructed, before SetUp resets the controller, so the reset
    // has to leave this instance valid.
    AppControllerSdk* controller = AppControllerSdk::getInstance();
};

TEST_F(SdkForwardingTest, LifeCycleAndPushCallbacksReachTheReceiversInOrder) {
    struct Case {
        std::function<void(AppControllerSdk*)> call;
        Entries expected;
    };
    // The channel aggregator comes first and the plugin aggregator last, with the engine between
    // them on entering background and foreground. A remote notification reaches the channel
    // aggregator alone, and a memory warning reaches nobody, hence the empty list.
    const Case cases[] = {
        {[](AppControllerSdk* c) { c->applicationWillResignActive(); },
         {"CA:willResignActive", "PA:willResignActive"}},
        {[](AppControllerSdk* c) { c->applicationDidBecomeActive(); }, {"CA:didBecomeActive", "PA:didBecomeActive"}},
        {[](AppControllerSdk* c) { c->applicationDidEnterBackground(); },
         {"CA:didEnterBackground", "engine:didEnterBackground", "PA:didEnterBackground"}},
        {[](AppControllerSdk* c) { c->applicationWillEnterForeground(); },
         {"CA:willEnterForeground", "engine:willEnterForeground", "PA:willEnterForeground"}},
        {[](AppControllerSdk* c) { c->applicationWillTerminate(); }, {"CA:willTerminate", "PA:willTerminate"}},
        {[](AppControllerSdk* c) { c->didRegisterForRemoteNotifications(ge::Data()); },
         {"CA:didRegisterForRemoteNotifications", "PA:didRegisterForRemoteNotifications"}},
        {[](AppControllerSdk* c) { c->didFailToRegisterForRemoteNotifications("denied"); },
         {"CA:didFailToRegisterForRemoteNotifications", "PA:didFailToRegisterForRemoteNotifications"}},
        {[](AppControllerSdk* c) { c->didReceiveRemoteNotification({}); }, {"CA:didReceiveRemoteNotification"}},
        {[](AppControllerSdk* c) { c->applicationDidReceiveMemoryWarning(); }, {}},
    };
    for (const Case& c : cases) {
        // Each row is compared with the complete journal, so the entries of the row before must
        // not remain.
        platform::CallJournal::shared().clear();
        c.call(controller);
        EXPECT_EQ(journal(), c.expected);
    }
}

TEST_F(SdkForwardingTest, UrlCallbacksReachEveryReceiverInTheirOrder) {
    // The facade passes the URL on to the channel aggregator (its entries
    // are the second "CA:" ones); the URL with options stays with it.
    answerURLs(true, true);
    // Both receivers answer yes, yet all three calls are made: a yes does not end the forwarding.
    // The facade's call comes last here.
    controller->handleOpenURL("game://a");
    EXPECT_EQ(journal(), (Entries{"CA:handleOpenURL game://a", "PA:handleOpenURL game://a", "CA:handleOpenURL game://a"}));

    platform::CallJournal::shared().clear();
    controller->openURL("game://b", "com.example.source", ge::Value());
    // Unlike handleOpenURL, the plugin aggregator comes last, after both channel entries. The
    // source application is not part of an entry.
    EXPECT_EQ(journal(), (Entries{"CA:openURL game://b", "CA:openURL game://b", "PA:openURL game://b"}));

    platform::CallJournal::shared().clear();
    controller->openURLWithOptions("game://c", {});
    // A single channel entry shows that this callback is not passed on a second time.
    EXPECT_EQ(journal(), (Entries{"CA:openURLWithOptions game://c", "PA:openURLWithOptions game://c"}));

    platform::CallJournal::shared().clear();
    controller->continueUserActivity({"browsing-web", "https://example.com/x"});
    // The entry names the activity type and leaves out its web address. The plugin aggregator
    // takes no part in this callback.
    EXPECT_EQ(journal(),
              (Entries{"CA:continueUserActivity browsing-web", "CA:continueUserActivity browsing-web"}));
}

TEST_F(SdkForwardingTest, UrlCallbacksAnswerYesEvenWhenNoReceiverTakesTheUrl) {
    // With both fakes answering no, a true result can only be the controller's own.
    answerURLs(false, false);
    EXPECT_TRUE(controller->handleOpenURL("unknown://"));
    EXPECT_TRUE(controller->openURL("unknown://", "", ge::Value()));
    EXPECT_TRUE(controller->openURLWithOptions("unknown://", {}));
    EXPECT_TRUE(controller->continueUserActivity({"x", ""}));
}

TEST_F(SdkForwardingTest, OrientationsAreAllFourWhateverTheReceiversSay) {
    platform::ChannelAggregator::shared().setOrientationAnswer(2);
    // 30 is 2 + 4 + 8 + 16, one bit for each of the four orientations. The channel's answer of 2
    // has a single bit and does not narrow it.
    EXPECT_EQ(controller->supportedInterfaceOrientationsForWindow(), 30u);
    // The receivers are still asked, although their answer does not change the result.
    EXPECT_EQ(journal(), (Entries{"CA:supportedInterfaceOrientations", "CA:supportedInterfaceOrientations"}));
}

}  // namespace
}  // namespace sdktest
