// Starting the SDKs: at once with the network, after the no-network alert
// without it, and exactly once either way.
#include "SdkTestSupport.h"

namespace sdktest {
namespace {

using platform::AlertPresenter;
using platform::NetworkStatus;
using platform::Reachability;
using Entries = std::vector<std::string>;

// The complete journal of one start. Tests compare it with the whole list, so a second start would
// show as six entries instead of three.
const Entries kSdkStart{"PA:initWithConfig", "PA:didFinishLaunching", "PA:levelStarted 1"};

using SdkStartTest = SdkTest;

TEST_F(SdkStartTest, AReachableNetworkStartsTheSdksAtOnceWithTheAppsConfiguration) {
    AppControllerSdk::keepLaunchOptions({{"source", ge::Value("test")}});
    AppControllerSdk::sdkInit();
    // SetUp simulates Wi-Fi, so the start is complete when sdkInit returns, with no tick needed.
    EXPECT_EQ(journal(), kSdkStart);
    platform::PluginAggregator& aggregator = platform::PluginAggregator::shared();
    EXPECT_EQ(aggregator.delegate(), AppControllerSdk::getInstance());
    // Checked with ASSERT because at() below throws when the key is missing.
    ASSERT_EQ(aggregator.config().count("channel"), 1u);
    // The value comes from the PluginAggregator dictionary of the Info.plist that SetUp writes.
    EXPECT_EQ(aggregator.config().at("channel").asString(), "1001");
    EXPECT_TRUE(AlertPresenter::shared().visibleAlerts().empty());

    // No timer runs afterwards.
    tick(1.0f);
    // Two full seconds would set off a one-second network check that had been left running.
    tick(1.0f);
    EXPECT_EQ(journal(), kSdkStart);
}

TEST_F(SdkStartTest, AMissingNetworkShowsTheAlertUntilItReturnsThenStartsOnce) {
    // Has to come before sdkInit, which picks the immediate or the waiting start by this status;
    // SetUp left it reachable.
    Reachability::setSimulatedStatus(NetworkStatus::NotReachable);
    AppControllerSdk::sdkInit();
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 0);

    // A frame shorter than the interval shows nothing yet.
    tick(0.5f);
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 0);
    // The two halves add up to the one-second interval, so the first check falls due here.
    tick(0.5f);
    platform::AlertController* alert = AlertPresenter::shared().topAlert();
    // ASSERT ends the test here instead of letting the lines below use a null alert.
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "无网络连接");
    EXPECT_EQ(alert->message(), "1.检查是否触发了飞行模式,关闭即可 \n\n2.检查是否关闭了网络权限,请授权访问网络");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0].title, "去设置");
    EXPECT_EQ(alert->actions()[1].title, "退出");

    // The alert stays while the network is missing: no second one.
    tick(1.0f);
    tick(1.0f);
    // presentedCount adds up every alert ever shown, while visibleAlerts holds those on screen.
    // Together they also rule out an alert that was closed and shown again.
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 1);
    EXPECT_EQ(AlertPresenter::shared().visibleAlerts().size(), 1u);
    EXPECT_TRUE(journal().empty());

    // Back after 3 s: the tick that finds it dismisses the alert and starts the SDKs.
    Reachability::setSimulatedStatus(NetworkStatus::ReachableViaWWAN);
    // A mobile connection counts as a network just as Wi-Fi does.
    tick(1.0f);
    EXPECT_TRUE(AlertPresenter::shared().visibleAlerts().empty());
    EXPECT_EQ(journal(), kSdkStart);
    tick(1.0f);
    tick(1.0f);
    // Still three entries after two more seconds: the check stopped once it had started the SDKs.
    EXPECT_EQ(journal(), kSdkStart);
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 1);
}

TEST_F(SdkStartTest, TheSettingsButtonOpensSettingsAndTheNextTickShowsANewAlert) {
    Reachability::setSimulatedStatus(NetworkStatus::NotReachable);
    AppControllerSdk::sdkInit();
    tick(1.0f);
    ASSERT_TRUE(AlertPresenter::shared().tapButton("去设置"));
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), Entries{platform::kOpenSettingsURLString});
    // The tap closes the alert although the network is still missing, so the next check is free to
    // present another.
    EXPECT_TRUE(AlertPresenter::shared().visibleAlerts().empty());

    tick(1.0f);
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 2);
    EXPECT_EQ(AlertPresenter::shared().visibleAlerts().size(), 1u);

    // Where the application cannot open URLs, the alert is still forgotten.
    platform::SystemApplication::shared().setRespondsToOpenURL(false);
    ASSERT_TRUE(AlertPresenter::shared().tapButton("去设置"));
    // The count stays at 1 from the first tap: this one opened nothing, yet a new alert still
    // follows at the next check.
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs().size(), 1u);
    tick(1.0f);
    EXPECT_EQ(AlertPresenter::shared().presentedCount(), 3);
}

TEST_F(SdkStartTest, TheQuitButtonEndsTheProcessWithStatusZero) {
    Reachability::setSimulatedStatus(NetworkStatus::NotReachable);
    AppControllerSdk::sdkInit();
    tick(1.0f);
    ASSERT_TRUE(AlertPresenter::shared().tapButton("退出"));
    // exitStatus starts at -1, so 0 shows that the terminate handler was called, and with which
    // status.
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(SdkStartTest, ASecondStartWhileWaitingKeepsOneTimer) {
    Reachability::setSimulatedStatus(NetworkStatus::NotReachable);
    AppControllerSdk::sdkInit();
    // Called again while the first start is still waiting. Two running checks could each start the
    // SDKs and leave six entries, where one leaves three.
    AppControllerSdk::sdkInit();
    Reachability::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
    tick(1.0f);
    tick(1.0f);
    EXPECT_EQ(journal(), kSdkStart);
}

TEST_F(SdkStartTest, WithoutAConfigurationTheAggregatorStartsEmptyAndTheGapIsLogged) {
    // Replaces the file SetUp wrote with a valid property list that only lacks the
    // PluginAggregator dictionary.
    bundle.write("Info.plist", "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>x</string></dict></plist>");
    ge::test::LogCapture log;
    AppControllerSdk::dosdkInit();
    // The missing dictionary does not hold back the start: the same three calls are made, only
    // with an empty configuration.
    EXPECT_EQ(journal(), kSdkStart);
    EXPECT_TRUE(platform::PluginAggregator::shared().config().empty());
    EXPECT_TRUE(log.contains("has no PluginAggregator dictionary"));
}

}  // namespace
}  // namespace sdktest
