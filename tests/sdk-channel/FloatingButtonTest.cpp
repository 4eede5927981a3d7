// The floating button: where it rests, how a drag moves it and where a
// release snaps it, on portrait and landscape windows with and without a
// home indicator; and the online-time timer on the toolkit's clock with the
// stop view it brings.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "app/NotificationCenter.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// Places the shared floating button on windows of different sizes and moves it by feeding touches
// straight to its handler, with a clock the test advances by hand. The same clock drives the
// online-time timer, so minutes pass at once while the server's answers still need waiting for.
// The button and its opener hook are shared by the whole process, which is why teardown removes
// both.
class FloatingButtonTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
    }
    void TearDown() override {
        ZOQHelperBtn::destroyShared();
        ZOQHelperBtn::userCentreOpener() = nullptr;
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ServerFixture::TearDown();
    }
    // The window and screen size have to be in place before shared() is called, because the button
    // is made there and takes its resting place from them.
    ZOQHelperBtn* buttonOn(double width, double height) {
        window = ui::Window::create({0, 0, width, height});
        ui::Application::shared().addWindow(window.get());
        ui::Application::shared().setMainScreenBounds({0, 0, width, height});
        return ZOQHelperBtn::shared();
    }
    // A drag through `points` (window coordinates), then the release.
    void drag(ZOQHelperBtn* button, std::vector<ui::Point> points) {
        // Sends one move per point, and endDo stands for the release. Advancing the clock by a
        // second after each step lets any animation finish before positions are read.
        for (ui::Point p : points) {
            ui::Touch touch;
            touch.phase = ui::TouchPhase::Moved;
            touch.location = p;
            touch.view = button;
            touch.window = window.get();
            button->touchesMoved(touch);
            ui::Clock::shared().advance(1);
        }
        button->endDo();
        ui::Clock::shared().advance(1);
    }
    // Kept by the fixture because drag has to name the window in its touches.
    ge::RefPtr<ui::Window> window;
};

TEST_F(FloatingButtonTest, RestsHalfHiddenOnTheRight) {
    ZOQHelperBtn* button = buttonOn(375, 667);
    // The button is 60 wide and starts at 345, so its centre lies on the right edge and half of it
    // is off screen.
    EXPECT_EQ(button->frame().x, 375 - 30);
    EXPECT_EQ(button->frame().y, 30);
    EXPECT_EQ(button->frame().width, 60);
    EXPECT_EQ(button->frame().height, 90);
    EXPECT_EQ(button->alpha(), 0.5);
    EXPECT_EQ(button->imageName(), "ks_suIcon_right.png");
    EXPECT_EQ(button->status(), 0);
    EXPECT_EQ(button->screenFlag(), 1);
    EXPECT_EQ(button->superview(), window.get());
}

TEST_F(FloatingButtonTest, FirstMovesNeverMoveAndASmallOneIsATap) {
    ZOQHelperBtn* button = buttonOn(375, 667);
    int opened = 0;
    ZOQHelperBtn::userCentreOpener() = [&] { ++opened; };
    ui::Point start = button->center();
    // The start is at (375, 75), so the second point is (365, 85). Two moves are too few to shift
    // the button, and a release 10 away from the centre counts as a tap, which opens the user
    // centre and hides the button.
    drag(button, {{100, 300}, {start.x - 10, start.y + 10}});
    EXPECT_EQ(button->center().x, start.x);
    EXPECT_EQ(button->center().y, start.y);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(button->isHidden());
}

TEST_F(FloatingButtonTest, ReleasesSnapToTheNearestEdge) {
    // Status 0 goes with resting half hidden on an edge, 1 with being fully shown. The nearer edge
    // wins: a release at (345, 640) is 30 from the right but 27 from the bottom, so it goes to y
    // 667. Where the button must stay whole, as at the top in portrait or on the left with a home
    // indicator, its centre stops 60 from the edge.
    struct Case {
        const char* name;
        double width, height, inset;
        ui::Point release;
        ui::Point expected;
        int status;
        const char* image;
    } cases[] = {
        {"portrait, middle: stays", 375, 667, 0, {180, 300}, {180, 300}, 1, "ks_suIcon_center.png"},
        {"portrait, right", 375, 667, 0, {340, 300}, {375, 300}, 0, "ks_suIcon_right.png"},
        {"portrait, right nearer the bottom", 375, 667, 0, {345, 640}, {345, 667}, 0, "ks_suIcon_center.png"},
        {"portrait, left", 375, 667, 0, {40, 300}, {0, 300}, 0, "ks_suIcon_left.png"},
        {"portrait, top: fully shown", 375, 667, 0, {180, 40}, {180, 60}, 1, "ks_suIcon_center.png"},
        {"landscape, top: half hidden", 667, 375, 0, {300, 40}, {300, 0}, 0, "ks_suIcon_center.png"},
        {"landscape with a home indicator, left", 667, 375, 34, {40, 200}, {60, 200}, 1, "ks_suIcon_center.png"},
        {"landscape without one, left", 667, 375, 0, {40, 200}, {0, 200}, 0, "ks_suIcon_left.png"},
        {"landscape, bottom", 667, 375, 0, {300, 340}, {300, 375}, 0, "ks_suIcon_center.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DeviceInfo::current().bottomSafeAreaInset = c.inset;
        platform::DeviceInfo::current().systemVersion = "16.0";
        ZOQHelperBtn* button = buttonOn(c.width, c.height);
        // The first two points use up the moves that have no effect; the third one carries the
        // button to its release point.
        drag(button, {{0, 0}, {200, 200}, c.release});
        EXPECT_EQ(button->center().x, c.expected.x);
        EXPECT_EQ(button->center().y, c.expected.y);
        EXPECT_EQ(button->status(), c.status);
        EXPECT_EQ(button->imageName(), c.image);
        EXPECT_FALSE(button->isMoving());
        // The next case needs a button made for its own window size, so both the shared button and
        // the old window have to go.
        ZOQHelperBtn::destroyShared();
        ui::Application::shared().reset();
    }
}

TEST_F(FloatingButtonTest, AFreeButtonOnAnEdgeSlidesInwards) {
    ZOQHelperBtn* button = buttonOn(375, 667);
    button->setCenter({0, 300});
    // Setting status 1 is what starts the slide: a centre at x 0 moves in to 60.
    button->setStatus(1);
    ui::Clock::shared().advance(1);
    EXPECT_EQ(button->center().x, 60);
    // In a corner both axes are corrected together, to 315 and 607.
    button->setCenter({375, 667});
    button->setStatus(1);
    ui::Clock::shared().advance(1);
    EXPECT_EQ(button->center().x, 375 - 60);
    EXPECT_EQ(button->center().y, 667 - 60);
}

TEST_F(FloatingButtonTest, OnlineTimeReportsAndTheStopView) {
    ZOQHelperBtn* button = buttonOn(375, 667);
    // The name and token reappear in the report as "n" and "token".
    ShareVale::sharedInstance()->setUserName(std::string("player"));
    ShareVale::sharedInstance()->loginToken = "T";
    std::vector<std::pair<std::optional<std::string>, std::string>> failures;
    button->failedBlock = [&](const std::optional<std::string>& m, const std::string& c) { failures.emplace_back(m, c); };
    int destroyed = 0;
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, "kREVIDNotiViewDestoryed",
                                                              [&](const platform::Notification&) { ++destroyed; });
    server.reply("login/setTime", ChannelReply::scrambled(parse(R"({"z":1})")));
    button->startTimer();
    button->startTimer();  // one timer, not two
    // Half a second is enough to show that starting the timer does not send a report at once.
    ui::Clock::shared().advance(0.5);
    settle();
    EXPECT_TRUE(server.received().empty());

    ui::Clock::shared().advance(120);
    ASSERT_TRUE(server.waitForRequests(1));
    settle();
    // A second timer from the repeated start would have sent two reports in these 120 seconds.
    EXPECT_EQ(server.received("login/setTime").size(), 1u);
    EXPECT_EQ(jsonOf(ge::Value(*server.received("login/setTime")[0].parameters)),
              R"({"c":"3","g":"77","n":"player","token":"T"})");

    // A lost request keeps the timer going.
    server.reply("login/setTime", ChannelReply::reset());
    ui::Clock::shared().advance(120);
    ASSERT_TRUE(server.waitForRequests(2));
    settle();
    // A lost request says nothing about the player's time, so the timer stays and the game is not
    // covered.
    EXPECT_TRUE(button->hasTimer());
    EXPECT_FALSE(ui::ViewDriver().find("KSGameOverView"));

    // A refusal stops the timer and covers the game.
    server.reply("login/setTime", ChannelReply::scrambled(parse(R"({"z":0,"b":"今日游戏时间已到"})")));
    ui::Clock::shared().advance(120);
    ASSERT_TRUE(server.waitForRequests(3));
    // The stop view comes with the handling of the answer, so the test waits for it and not just
    // for the request.
    ASSERT_TRUE(drainUntil([] { return ui::ViewDriver().find("KSGameOverView") != nullptr; }));
    auto* stop = static_cast<KSGameOverView*>(ui::ViewDriver().find("KSGameOverView"));
    EXPECT_EQ(stop->showL()->text(), "今日游戏时间已到");
    // Two more periods pass without a fourth report, which shows that the refusal ended the timer.
    ui::Clock::shared().advance(240);
    settle();
    EXPECT_EQ(server.received("login/setTime").size(), 3u);

    ui::ViewDriver driver;
    // Leaving the stop view logs the player out: the notification is posted, the login style
    // becomes 2 and the failure block gets 注销 with code "-9".
    ASSERT_TRUE(driver.tap(driver.find("doBtnClick")));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ShareVale::sharedInstance()->loginStyle(), 2u);
    // Exactly one entry means that neither the lost request nor the refusal itself called the
    // block.
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, std::optional<std::string>("注销"));
    EXPECT_EQ(failures[0].second, "-9");
    EXPECT_FALSE(button->hasTimer());
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(ui::ViewDriver().find("KSGameOverView"));
    // The block captures a local counter, so the observer must go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

}  // namespace
