// The base controllers of the channel SDK's screens and their navigation
// controllers: back buttons that dismiss or pop, title views, the return
// key, animated pushes and transitions, orientation answers from the top.
#include <gtest/gtest.h>

#include "ChannelTestSupport.h"
#include "channel/account/KSBaseVC.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

// Runs the controllers in a simulated window with a clock moved by hand. Both are shared objects,
// so they are reset before and after each test to keep screens and pending transitions from
// leaking into the next.
class BaseControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        // Set before the key window is made, as the frames expected below are worked out from 375
        // x 667.
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        root = ui::Application::shared().ensureKeyWindow()->rootViewController();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
    }

    // The back button in the bar of the navigation controller.
    static ui::Button* backButton(ui::NavigationController* navigation) {
        for (ui::Button* button : ui::ViewDriver().all<ui::Button>()) {
            // The identifier alone is not enough, since another navigation controller on screen
            // may hold a button with the same one. The test on the bar picks the right one.
            if (button->accessibilityId() == "KS_nav_back" && button->isDescendantOf(navigation->navigationBar())) {
                return button;
            }
        }
        return nullptr;
    }

    ui::ViewController* root = nullptr;
    ui::ViewDriver driver;
};

// A page whose appearances are logged and whose orientation mask a test can set. The log is
// borrowed, so it has to outlive the page, and without one nothing is recorded.
class Page : public KSBaseVC {
public:
    explicit Page(std::vector<std::string>* log = nullptr, std::string name = "") : _log(log), _name(std::move(name)) {}
    void viewWillAppear(bool animated) override {
        // The base class prepares its title label at this point, so an override has to pass the
        // call on.
        KSBaseVC::viewWillAppear(animated);
        if (_log) _log->push_back(_name + " will appear");
    }
    void viewDidDisappear(bool) override {
        if (_log) _log->push_back(_name + " gone");
    }
    unsigned int supportedInterfaceOrientations() const override { return mask; }
    bool shouldAutorotate() const override { return false; }
    unsigned int mask = ui::orientation::kPortrait;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

TEST_F(BaseControllersTest, TheOnlyControllerDismissesItsNavigationAPushedOnePops) {
    std::vector<std::string> log;
    auto first = ui::make<Page>(&log, "first");
    auto navigation = KSNavigationController::create(first.get());
    ASSERT_TRUE(root->presentViewController(navigation.get(), false));
    driver.pass();
    ui::NavigationBar* bar = navigation->navigationBar();
    // The bar takes the top 44 points, leaving 667 - 44 = 623 for the page.
    EXPECT_EQ(first->view()->frame(), (ui::Rect{0, 44, 375, 623}));
    EXPECT_EQ(bar->barTintColor(), ui::Color::white(1));
    EXPECT_EQ(bar->titleColor(), ui::Color::black());
    ASSERT_TRUE(bar->shadowImage());
    // Four bytes are a single pixel: an opaque light grey.
    EXPECT_EQ(bar->shadowImage()->pixels(), (std::vector<uint8_t>{0xf0, 0xf0, 0xf0, 0xff}));
    EXPECT_FALSE(first->hidesBottomBarWhenPushed());

    // A pushed page: animated although asked without, with the bottom bar
    // hidden; the swipe back waits for the transition's end.
    auto second = ui::make<Page>(&log, "second");
    EXPECT_TRUE(navigation->pushViewController(second.get(), false));
    EXPECT_TRUE(navigation->lastChangeAnimated());
    EXPECT_TRUE(navigation->isInTransition());
    EXPECT_TRUE(second->hidesBottomBarWhenPushed());
    EXPECT_FALSE(first->isOnScreen());
    EXPECT_TRUE(second->isOnScreen());
    // Moves the clock past the end of the transition.
    driver.advance(0.31);
    EXPECT_FALSE(navigation->isInTransition());

    // The title view with its icon, found by its tag and gone on the way back.
    second->SetBarTitleViewWithTitle("充值", nullptr);
    ui::View* titleView = bar->viewWithTag(KSBaseVC::kTitleViewTag);
    ASSERT_TRUE(titleView);
    EXPECT_EQ(titleView, second->navigationItem().titleView.get());
    EXPECT_EQ(titleView->tag(), KSBaseVC::kTitleViewTag);
    EXPECT_EQ(titleView->frame().size(), (ui::Size{120, 30}));
    // The middle of the bar: 375 / 2 across and 44 / 2 = 22 down.
    EXPECT_EQ(titleView->center(), (ui::Point{375 / 2.0, 22}));
    ASSERT_EQ(titleView->subviews().size(), 2u);
    // The label starts at 25 and is 95 wide, which fills the title view to its 120; the icon sits
    // in the free space at the left.
    EXPECT_EQ(titleView->subviews()[0]->frame(), (ui::Rect{25, 0, 95, 30}));
    EXPECT_EQ(titleView->subviews()[1]->center(), (ui::Point{10, 15}));

    // KSBaseVC's own back button (made when its view loaded) pops.
    ui::Button* back = backButton(navigation.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame(), (ui::Rect{0, 2, 30, 25}));
    ASSERT_TRUE(driver.tap(back));
    // The controller list changes with the tap itself, before the animation ends.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(bar->viewWithTag(KSBaseVC::kTitleViewTag), nullptr);
    EXPECT_TRUE(first->isOnScreen());
    // Finishes the pop before the next tap, which is meant for the first page's button.
    driver.advance(0.31);

    // On the root, the same button dismisses the navigation controller.
    back = backButton(navigation.get());
    ASSERT_TRUE(back);
    ASSERT_TRUE(driver.tap(back));
    EXPECT_FALSE(navigation->isOnScreen());
    driver.advance(0.31);
    EXPECT_EQ(ui::Application::shared().topViewController(), root);
    // On a change the arriving page is told before the leaving one. Dismissing the whole
    // navigation controller adds no further entry for the first page.
    EXPECT_EQ(log, (std::vector<std::string>{"first will appear", "second will appear", "first gone",
                                             "first will appear", "second gone"}));
}

TEST_F(BaseControllersTest, PushedPlainControllersGetTheNavigationsBackButton) {
    auto first = ui::ViewController::create();
    auto navigation = KSNavigationController::create(first.get());
    EXPECT_EQ(first->navigationItem().leftBarButtonItem, nullptr) << "the root gets no back button";
    ASSERT_TRUE(root->presentViewController(navigation.get(), false));
    auto second = ui::ViewController::create();
    navigation->pushViewController(second.get(), true);
    ASSERT_TRUE(second->navigationItem().leftBarButtonItem);
    // Centred in the bar's height: (44 - 25) / 2 = 9.5.
    EXPECT_EQ(second->navigationItem().leftBarButtonItem->customView()->frame(), (ui::Rect{8, 9.5, 25, 25}));
    ASSERT_TRUE(driver.tap(backButton(navigation.get())));
    EXPECT_EQ(navigation->topViewController(), first.get());
    // The local pointer keeps the popped controller alive, so its cleared link to the navigation
    // can be checked.
    EXPECT_EQ(second->navigationController(), nullptr);
    // Pushing a controller twice, or the navigation itself, is refused.
    EXPECT_FALSE(navigation->pushViewController(first.get(), true));
    EXPECT_FALSE(navigation->pushViewController(navigation.get(), true));
    EXPECT_FALSE(navigation->pushViewController(nullptr, true));
    EXPECT_EQ(navigation->popViewController(true), nullptr) << "the root stays";
}

TEST_F(BaseControllersTest, TitlesAndTheHiddenBar) {
    auto page = ui::make<Page>();
    auto navigation = KSNavigationController::create(page.get());
    page->setTitle("early");
    ASSERT_TRUE(root->presentViewController(navigation.get(), false));
    // The label is made anew at the appearance: an earlier title is gone.
    ASSERT_TRUE(page->titlelable());
    EXPECT_EQ(page->titlelable()->text(), "");
    EXPECT_EQ(page->titlelable()->frame(), (ui::Rect{0, 0, 95, 30}));
    EXPECT_EQ(page->titlelable()->font(), ui::Font::boldSystem(20));
    page->setTitle("登录");
    EXPECT_EQ(page->navigationItem().titleView.get(), page->titlelable());
    EXPECT_EQ(page->titlelable()->text(), "登录");

    page->hiddenNavBar(true);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // Without the bar the page gains its 44 points and fills the screen.
    EXPECT_EQ(page->view()->frame(), (ui::Rect{0, 0, 375, 667}));
    // The left item is not removed but replaced by one with an empty view, so the button is gone
    // while the item remains.
    page->hiddenLeftBtn();
    ASSERT_TRUE(page->navigationItem().leftBarButtonItem);
    EXPECT_TRUE(page->navigationItem().leftBarButtonItem->customView()->subviews().empty());
}

TEST_F(BaseControllersTest, TheReturnKeyEndsEditingAndATouchEndsIt) {
    auto page = ui::make<Page>();
    ASSERT_TRUE(root->presentViewController(page.get(), false));
    platform::TextInputControl text(platform::TextInputControl::Kind::MULTI_LINE, {0, 0, 100, 60});
    text.setDelegate(page.get());
    ASSERT_TRUE(text.becomeFirstResponder());
    EXPECT_TRUE(text.typeText(std::string(300, 'a')));
    // The page is the delegate: it takes the return key as the end of editing, so the text stays
    // at exactly 300 characters.
    text.pressReturn();
    EXPECT_FALSE(text.isFirstResponder());
    EXPECT_EQ(text.text(), std::string(300, 'a')) << "no newline, no length limit";

    auto field = ui::TextField::create({10, 100, 200, 30});
    page->view()->addSubview(field.get());
    ASSERT_TRUE(field->input().becomeFirstResponder());
    // The point lies outside the field, which spans 10 to 210 across and 100 to 130 down, so the
    // touch reaches the page's own view.
    driver.tapAt({300, 400});
    EXPECT_FALSE(field->input().isFirstResponder());
}

TEST_F(BaseControllersTest, ThePaySheetsNavigationAnswersWithItsTopController) {
    auto first = ui::make<Page>();
    // The two pages get different masks, so the navigation's answer shows which of them was asked.
    first->mask = ui::orientation::kLandscape;
    auto navigation = KSBaseNav::create(first.get());
    ASSERT_TRUE(root->presentViewController(navigation.get(), false));
    EXPECT_EQ(navigation->navigationBar()->tintColor(), ui::Color::white(1));
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), ui::orientation::kLandscape);
    EXPECT_FALSE(navigation->shouldAutorotate());
    EXPECT_FALSE(navigation->gestureRecognizerShouldBegin()) << "not on the root";

    auto second = ui::make<Page>();
    second->mask = ui::orientation::kPortrait;
    navigation->pushViewController(second.get(), true);
    // The answer changes as soon as the page is pushed, without waiting for the animation.
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), ui::orientation::kPortrait);
    EXPECT_FALSE(navigation->gestureRecognizerShouldBegin()) << "not during the push";
    driver.advance(0.31);
    // The swipe back needs both a page to return to and a finished transition; the two refusals
    // above each lack one of them.
    EXPECT_TRUE(navigation->gestureRecognizerShouldBegin());
    EXPECT_EQ(second->navigationController(), navigation.get());
}

}  // namespace
