// The infinite-pay store on the toolkit's clock: tier taps, the countdown
// confirmation, six countdown pictures, the 5-second click window with its
// counted clicks and the props-received dialog; the add-clicks screen with
// its lists and claims; the shop's presenter.
#include "ScreensFixture.h"
#include "app/NotificationCenter.h"
#include "operations/core/PreservationData.h"
#include "operations/facade/SdkTimers.h"
#include "operations/giftbag/DiscountGiftBag.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

namespace screentest {
namespace {

// These strings serve both to script replies with server.reply and to look requests up with
// requestsTo, so a path edited here changes both sides together. Keep the trailing question mark,
// since it is part of the key.
constexpr const char* kStore = "/v1/game/infinitepayactivity?";
constexpr const char* kUseClicks = "/v1/game/useinfinitepayactivityclick?";
constexpr const char* kOnline = "/v1/game/infinitepayactivityonlinetime?";
constexpr const char* kRecharge = "/v1/game/infinitepayactivitycumulativeamount?";
constexpr const char* kClaimOne = "/v1/game/addinfinitepayactivityclick?";
constexpr const char* kClaimAll = "/v1/game/addallinfinitepayactivityclick?";

// The first tier has click 1 and can be chosen; the second has click 0 and ignores taps. The tests
// rely on the other values too: id 5 becomes the shop's click_id "5", and activity_id 77 is
// expected back as the string "77". Zero clicks sends a tap to the add-clicks screen instead of
// the confirmation.
std::string storeReply(int clicks) {
    return R"({"code":1,"data":{"activity_id":77,"click_num":)" + std::to_string(clicks) +
           R"(,"show":[{"click":1,"id":5,"price":30},{"click":0,"id":6,"price":60}]}})";
}

// Counts "wxscNotificationname" posts by object.
struct StoreNotes {
    // One entry per post, in order of arrival; a post without an object is kept as an empty
    // string, so it still counts.
    std::vector<std::string> objects;
    StoreNotes() {
        platform::NotificationCenter::defaultCenter().addObserver(this, "wxscNotificationname",
                                                                  [this](const platform::Notification& n) {
            // The cast is unchecked: each poster of this name must pass a pointer to a
            // std::string, or null. The text is copied, because the pointer need not outlive the
            // post.
            objects.push_back(n.object ? *static_cast<const std::string*>(n.object) : "");
        });
    }
    // The observer captures this, so it has to be removed before the vector goes away; a later
    // post would otherwise write into a dead object.
    ~StoreNotes() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

// Gives each test six countdown pictures, stored server, game and role ids, and a store reply with
// three clicks left. Tests that need another store reply must script it before openStore(), which
// does the loading. StoreDialogs is an alias of this class, so the dialog tests get the same
// setup.
class InfinitePay : public ScreensFixture {
protected:
    void SetUp() override {
        // The base setup goes first, because the lines below already use its temp folder and
        // server.
        ScreensFixture::SetUp();
        // The names must end in 0 to 5, since countdownPicture() compares file names and the
        // countdown test expects the number to equal the second.
        for (int i = 0; i < 6; ++i)
            temp.write("bundle/gm_store_wxsc_" + std::to_string(i) + ".png", solidPng(2, 2, 9, 9, uint8_t(i)));
        PreservationData::saveNSStringValueWith(std::string("s-1"), "server_id");
        PreservationData::saveNSStringValueWith(std::string("g-9"), "game_id");
        PreservationData::saveNSStringValueWith(std::string("r-7"), "role_id");
        server.reply("/v1/game/timeactinfo?", {200, "application/json", R"({"code":0})"});
        server.reply(kStore, {200, "application/json", storeReply(3)});
        // The timer is one shared instance, so a value such as the mnowTime of 150 set by the
        // add-clicks test would otherwise carry into the next test. It is reset before and after
        // each one.
        timer::sharedInstance()->resetForTesting();
    }
    void TearDown() override {
        // The shop is let go while the base fixture is still up, and before the timer it may be
        // using is reset.
        shop = nullptr;
        timer::sharedInstance()->resetForTesting();
        ScreensFixture::TearDown();
    }
    // The shop, presented by a host, on its store tab.
    void openStore() {
        // Kept in a member, so the host outlives this helper and stays behind the shop for the
        // whole test.
        host = ui::make<ui::ViewController>();
        ASSERT_TRUE(driver.present(host.get()));
        shop = ui::make<DiscountGiftBag>();
        ASSERT_TRUE(host->presentViewController(shop.get(), false));
        driver.pass();
        ASSERT_TRUE(settle());
        // The store list belongs to a tab that has to be tapped, and its cells exist only after
        // the reply is handled, hence a settle on each side. The two items are the two tiers of
        // storeReply(). The ASSERT macros need a void function and leave only this helper, not the
        // test that called it.
        ASSERT_TRUE(driver.tap(shop->mGift.get()));
        ASSERT_TRUE(settle());
        ASSERT_EQ(shop->mCollectionView->itemCount(), 2u);
    }
    // Taps a tier and lets its pulse end.
    bool tapTier(size_t item) {
        // The result says whether the tap landed on a cell, not whether the shop acted on it: tier
        // 1 returns true and opens nothing, while item 5 has no cell and returns false. The clock
        // then moves 0.21 s, because the shop reacts when the pulse ends.
        bool tapped = driver.tap(shop->mCollectionView->cellForItem(item));
        driver.advance(0.21);
        return tapped;
    }
    template <class T>
    T* presented() const {
        // Null when the top controller is of another type, so one call checks both that a dialog
        // is open and which one it is.
        return dynamic_cast<T*>(sdk_screens::topController());
    }
    std::string countdownPicture() const {
        // An empty string stands for no picture, which cannot match any expected file name.
        auto* image = shop->djs_img->image();
        if (!image) return "";
        return std::filesystem::path(image->path()).filename().string();
    }

    ge::RefPtr<ui::ViewController> host;
    ge::RefPtr<DiscountGiftBag> shop;
};

TEST_F(InfinitePay, CountdownThenAFiveSecondWindowCountsClicksAndHandsThemOver) {
    server.reply(kUseClicks, {200, "application/json", R"({"code":"1","data":{"display_goods_num":30}})"});
    StoreNotes notes;
    openStore();
    EXPECT_FALSE(tapTier(5)) << "no such tier";
    ASSERT_TRUE(tapTier(1));
    EXPECT_EQ(sdk_screens::topController(), shop.get()) << "a tier that cannot be chosen does nothing";
    ASSERT_TRUE(tapTier(0));
    auto* confirm = presented<CountDownViewController>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(shop->click_id, "5");
    driver.advance(0.35);
    ASSERT_TRUE(driver.tap(confirm->btn_determine.get()));

    // Six pictures a second apart, then the window at 6 s.
    driver.advance(0.5);
    // Each pass looks at the middle of a second. The clock is at 0.5 s on entry; the first pass
    // spends 0.21 s in tapTier() and 0.79 s after it, the others a full second, so the checks fall
    // at 0.5, 1.5 and so on to 5.5, and the loop leaves at 6.5. mWxdcPost is 5 while counting
    // down, 1 while the window is open and 0 when idle.
    for (int second = 0; second < 6; ++second) {
        EXPECT_EQ(countdownPicture(), "gm_store_wxsc_" + std::to_string(second) + ".png") << second;
        EXPECT_FALSE(shop->djs_img->isHidden());
        EXPECT_EQ(shop->mWxdcPost, 5);
        if (second == 0) {
            EXPECT_TRUE(tapTier(0));  // while the countdown runs a tap opens nothing
            EXPECT_EQ(sdk_screens::topController(), shop.get());
            driver.advance(0.79);
        } else {
            driver.advance(1.0);
        }
    }
    EXPECT_EQ(shop->mWxdcPost, 1) << "window open at 6 s";
    EXPECT_TRUE(shop->djs_img->isHidden());
    EXPECT_FALSE(shop->progressView->isHidden());

    // Ten clicks in the window, each counted once its pulse ends.
    for (int click = 0; click < 10; ++click) {
        ASSERT_TRUE(tapTier(0));
        driver.advance(0.05);
    }
    driver.advance(0.2);
    EXPECT_EQ(shop->monclikc_num, 10);
    // A click fills a fiftieth of the bar: 10 / 50 = 0.2.
    EXPECT_NEAR(shop->progressView->progress(), 0.2, 1e-9);
    EXPECT_FALSE(shop->djs_bj_img->isHidden());
    EXPECT_EQ(presented<GetPropsViewController>(), nullptr);

    // The window closes 5 s after it opened (11 s after confirming).
    driver.advance(10.9 - 6.5 - 10 * 0.26 - 0.2);
    // The clock since confirming: 6.5 s after the pictures, plus 10 × 0.26 s of clicks and 0.2 s
    // of waiting makes 9.3, and the last step brings it to 10.9. The 0.2 s step further down then
    // crosses 11 s. Changing an earlier advance means changing this sum as well.
    EXPECT_EQ(presented<GetPropsViewController>(), nullptr) << "still open just before 11 s";
    EXPECT_EQ(shop->mWxdcPost, 1);
    // Counted before the dialog opens: its request goes out as it appears,
    // and a quick reply may already reload the store within this advance.
    ASSERT_EQ(platform::URLSession::running(), 0u);
    const size_t storeLoads = requestsTo(kStore).size();
    driver.advance(0.2);
    auto* props = presented<GetPropsViewController>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->click_num, "10");
    EXPECT_EQ(props->click_id, "5");
    EXPECT_EQ(props->activity_id, "77");
    // The count was handed to the dialog as "10" before being cleared, so the next window starts
    // from zero.
    EXPECT_EQ(shop->monclikc_num, 0);
    EXPECT_EQ(shop->progressView->progress(), 0);
    EXPECT_TRUE(shop->progressView->isHidden());
    EXPECT_EQ(shop->mWxdcPost, 0) << "idle again: the store can run another window";

    // The post comes only once the reply has been handled, which moving the toolkit's clock does
    // not guarantee, so this waits for it. The settle after it lets the store's reload finish
    // before requests are counted.
    ASSERT_TRUE(runUntil([&] { return !notes.objects.empty(); }));
    settle();
    auto request = requestsTo(kUseClicks).at(0).parameters;
    EXPECT_EQ(request.at("click_num").asString(), "10");
    EXPECT_EQ(request.at("act_type").asInt(), 11);
    EXPECT_EQ(request.at("online_time").asInt(), 111);
    EXPECT_EQ(request.at("role_id").asString(), "r-7");
    EXPECT_EQ(props->display_goods_num->text(), "30元");
    EXPECT_EQ(notes.objects, (std::vector<std::string>{"wxdclqdj"}));
    EXPECT_EQ(requestsTo(kStore).size(), storeLoads + 1) << "the store loads again";

    // Only the close picture closes the dialog.
    driver.advance(0.35);
    driver.tap(props->root_view.get());
    EXPECT_EQ(presented<GetPropsViewController>(), props);
    ASSERT_TRUE(driver.tap(props->root_back_img.get()));
    driver.advance(0.35);
    EXPECT_EQ(sdk_screens::topController(), shop.get());
    ASSERT_TRUE(tapTier(0));
    EXPECT_NE(presented<CountDownViewController>(), nullptr) << "a second run in the same shop";
}

TEST_F(InfinitePay, ClicksAreClampedAndLatePulsesCountNowhere) {
    openStore();
    // Called directly, this does what the dialog does through its delegate on confirm, so the
    // countdown starts without any dialog on screen.
    shop->countdownClick(1);
    driver.advance(6.1);
    ASSERT_EQ(shop->mWxdcPost, 1);
    // All sixty pulses run at the same time and end within the one advance below. At a fiftieth
    // each they would fill 1.2 of the bar, which stops at 1.0, while the count itself is not cut
    // and stays 60.
    for (int click = 0; click < 60; ++click) shop->bjbtn();
    driver.advance(0.25);
    EXPECT_EQ(shop->monclikc_num, 60);
    EXPECT_EQ(shop->progressView->progress(), 1.0) << "the bar never runs past its track";
    // Clicks whose pulse ends after the window closed are not counted.
    driver.advance(4.7);
    for (int click = 0; click < 3; ++click) shop->bjbtn();
    driver.advance(0.25);
    auto* props = presented<GetPropsViewController>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->click_num, "60");
    EXPECT_EQ(shop->monclikc_num, 0);
    shop->bjbtn();  // outside a window: nothing
    driver.advance(0.25);
    EXPECT_EQ(shop->monclikc_num, 0);
}

TEST_F(InfinitePay, NoClicksLeftOpensTheAddClicksScreen) {
    server.reply(kStore, {200, "application/json", storeReply(0)});
    // The add-clicks screen asks for its online list as it opens; code 0 leaves that list without
    // rows.
    server.reply(kOnline, {200, "application/json", R"({"code":0})"});
    openStore();
    EXPECT_EQ(shop->wxsc_t_num->text(), "0");
    ASSERT_TRUE(tapTier(0));
    auto* screen = presented<wxdcAddTimeViewController>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->activity_id, "77");
    screen->dismissViewController(false);
    driver.pass();
    // The plus picture of the counter box and a confirmation with no click left.
    ASSERT_TRUE(driver.tap(shop->wxsc_rig_right_img.get()));
    ASSERT_NE(presented<wxdcAddTimeViewController>(), nullptr);
    presented<wxdcAddTimeViewController>()->dismissViewController(false);
    driver.pass();
    shop->countdownClick(1);
    ASSERT_NE(presented<wxdcAddTimeViewController>(), nullptr);
    EXPECT_EQ(shop->mWxdcPost, 0);
}

TEST_F(InfinitePay, ClosingTheShopStopsItsCountdowns) {
    openStore();
    // Taken after the store has loaded, so the comparisons below see only the timer that the
    // countdown adds.
    size_t timers = ui::Timer::liveCount();
    shop->countdownClick(1);
    driver.advance(2);
    EXPECT_EQ(ui::Timer::liveCount(), timers + 1);
    shop->closeShop();
    // Longer than the 11 s of a whole run, so a countdown that survived the closing would have
    // opened its dialog by now.
    driver.advance(15);
    EXPECT_EQ(ui::Timer::liveCount(), timers);
    EXPECT_EQ(presented<GetPropsViewController>(), nullptr);
    EXPECT_EQ(shop->mWxdcPost, 0);
}

TEST_F(InfinitePay, PresenterOpensOneShop) {
    auto presenter = ui::make<taController>();
    ASSERT_TRUE(driver.present(presenter.get()));
    driver.advance(0.7);
    auto* opened = dynamic_cast<DiscountGiftBag*>(presenter->presentedViewController());
    ASSERT_NE(opened, nullptr);
    settle();
    EXPECT_EQ(requestsTo("/v1/game/timeactinfo?").size(), 1u);
    opened->closeShop();
    driver.advance(0.7);
    presenter->viewDidAppear(false);  // its view shows again
    driver.advance(0.7);
    EXPECT_EQ(presenter->presentedViewController(), nullptr) << "closing the shop does not open another";
}

using StoreDialogs = InfinitePay;

struct Confirmations : CountDownDelegate {
    // Records each value in order, so the test can tell one confirmation from several and check
    // that it carries 1.
    std::vector<int64_t> values;
    void countdownClick(int64_t value) override { values.push_back(value); }
};

TEST_F(StoreDialogs, ConfirmationReachesItsDelegateOnlyOnConfirm) {
    Confirmations delegate;
    // The dialog gets a plain pointer to the delegate together with this shared flag. Setting the
    // flag to false marks the delegate as gone, and the dialog must then not call it.
    auto alive = std::make_shared<bool>(true);
    auto present = [&] {
        auto dialog = ui::make<CountDownViewController>();
        dialog->setDelegate(&delegate, alive);
        EXPECT_TRUE(driver.present(dialog.get()));
        driver.advance(0.35);
        return dialog;
    };
    auto dialog = present();
    // 375 × 667: the panel and its parts.
    EXPECT_EQ(dialog->root_view->frame(), (ui::Rect{10, 226.75, 355, 253.5}));
    // The close picture is measured from the screen: its top is the panel's 226.75 plus 15, and
    // its right edge, 355, lies 10 inside the panel's 365. The label and buttons are measured from
    // the panel: 203.5 + 35 leaves 15 of its 253.5 below them.
    EXPECT_EQ(dialog->root_back_img->frame(), (ui::Rect{315, 241.75, 40, 40}));
    EXPECT_EQ(dialog->content_label->frame(), (ui::Rect{25, 80, 305, 70}));
    EXPECT_EQ(dialog->btn_determine->frame(), (ui::Rect{45, 203.5, 100, 35}));
    EXPECT_EQ(dialog->btn_cancel->frame(), (ui::Rect{205, 203.5, 100, 35}));
    EXPECT_EQ(dialog->title_label->text(), "温馨提示");
    EXPECT_EQ(dialog->content_label->text(), "倒计时5秒之后，点击充值档位，确认是否充值");
    ASSERT_TRUE(driver.tap(dialog->btn_cancel.get()));
    driver.advance(0.35);
    EXPECT_FALSE(dialog->isOnScreen());
    dialog = present();
    ASSERT_TRUE(driver.tap(dialog->root_back_img.get()));
    driver.advance(0.35);
    EXPECT_FALSE(dialog->isOnScreen());
    EXPECT_TRUE(delegate.values.empty()) << "cancel and close say nothing";
    dialog = present();
    ASSERT_TRUE(driver.tap(dialog->btn_determine.get()));
    driver.advance(0.35);
    EXPECT_FALSE(dialog->isOnScreen());
    EXPECT_EQ(delegate.values, (std::vector<int64_t>{1}));
    // A delegate that has gone hears nothing; the dialog still closes.
    dialog = present();
    *alive = false;
    ASSERT_TRUE(driver.tap(dialog->btn_determine.get()));
    driver.advance(0.35);
    EXPECT_FALSE(dialog->isOnScreen());
    EXPECT_EQ(delegate.values.size(), 1u);
}

TEST_F(StoreDialogs, PropsDialogShowsTheAmountForEitherCodeForm) {
    StoreNotes notes;
    struct Case {
        const char* reply;
        const char* text;
        bool posted;
    } cases[] = {
        {R"({"code":1,"data":{"display_goods_num":"30"}})", "30元", true},
        {R"({"code":"1","data":{"display_goods_num":30}})", "30元", true},
        {R"({"code":"1","data":{}})", "", true},
        {R"({"code":0,"data":{"display_goods_num":30}})", "", false},
        {R"(not json)", "", false},
    };
    // Saving an empty value clears the role id stored by SetUp. It must happen before the loop,
    // since the request checked at the end is the first one sent.
    PreservationData::saveNSStringValueWith(ge::Value(), "role_id");
    for (const Case& c : cases) {
        server.reply(kUseClicks, {200, "application/json", c.reply});
        // One observer serves all the cases, so the list is emptied to make each count belong to a
        // single reply.
        notes.objects.clear();
        auto dialog = ui::make<GetPropsViewController>();
        dialog->activity_id = "77";
        ASSERT_TRUE(driver.present(dialog.get()));
        // Closing before the reply still lets it be handled.
        dialog->close();
        settle();
        // The local reference keeps the closed dialog alive, so its label can still be read. A
        // successful code without an amount posts but leaves the text empty; a refused or
        // unreadable reply does neither.
        EXPECT_EQ(dialog->display_goods_num->text(), c.text) << c.reply;
        EXPECT_EQ(notes.objects.size(), c.posted ? 1u : 0u) << c.reply;
    }
    auto request = requestsTo(kUseClicks).at(0).parameters;
    EXPECT_EQ(request.count("role_id"), 0u) << "nothing stored: the key is left out";
    EXPECT_EQ(request.at("server_id").asString(), "s-1");
    EXPECT_EQ(request.at("activity_id").asString(), "77");
}

TEST_F(StoreDialogs, AddClicksScreenListsClaimsAndSendsOnlineMinutes) {
    struct Minutes {
        int32_t seconds;
        int64_t sent;
    } minutes[] = {{0, 1}, {59, 1}, {60, 1}, {119, 1}, {120, 2}, {3599, 59}, {-5, 1}};
    // Whole minutes, rounded down but never below 1: 119 s gives 1, 120 s gives 2, 3599 s gives
    // 59, and zero or a negative time gives 1.
    for (const Minutes& m : minutes) EXPECT_EQ(wxdcAddTimeViewController::onlineMinutes(m.seconds), m.sent) << m.seconds;

    StoreNotes notes;
    // The rows cover the forms a reply can take: a target as number or string, a missing click, an
    // unknown click of 3, and extra or null fields. Only click 1 and click 2 block a row; 0,
    // missing and 3 leave it open to taps.
    server.reply(kOnline, {200, "application/json",
                           R"({"code":1,"data":{"online_time":[{"title":"10 min","val":10,"click":1},)"
                           R"({"title":"30 min","val":"30","click":2},{"title":"60 min","val":60,"click":0},)"
                           R"({"title":"90 min","val":90},{"title":"x","click":3,"extra":1,"num":null}]}})"});
    server.reply(kRecharge, {200, "application/json",
                             R"({"code":1,"data":{"sum_amount":"350","cumulative_amount":[{"title":"100","val":100}]}})"});
    server.reply(kClaimOne, {200, "application/json", R"({"code":1})"});
    server.reply(kClaimAll, {200, "application/json", R"({"code":0,"msg":"Nothing to claim"})"});
    // Set before the screen is presented, because the online request goes out as it opens. 150 s
    // is sent as "2".
    timer::sharedInstance()->mnowTime = 150;
    auto screen = ui::make<wxdcAddTimeViewController>();
    screen->activity_id = "77";
    ASSERT_TRUE(driver.present(screen.get()));
    settle();
    EXPECT_EQ(screen->root_view->frame(), (ui::Rect{10, 226.75, 355, 253.5}));
    EXPECT_EQ(screen->title_czgd_label->frame(), (ui::Rect{147.5, 30, 167.5, 15}));
    EXPECT_EQ(screen->title_czhd_view->frame(), (ui::Rect{205.5, 48, 53, 2}));
    EXPECT_EQ(screen->mTableview->frame(), (ui::Rect{30, 70, 295, 133.5}));
    EXPECT_EQ(screen->onBtn->frame(), (ui::Rect{88.75, 213.5, 177.5, 35}));
    auto online = requestsTo(kOnline).at(0).parameters;
    EXPECT_EQ(online.at("online_time").asString(), "2");
    EXPECT_EQ(online.at("act_type").asInt(), 11);
    EXPECT_EQ(online.at("activity_id").asString(), "77");

    // Claimed and unmet rows take no taps; the others claim their target.
    ASSERT_EQ(screen->mTableview->rowCount(), 5u);
    std::vector<bool> takes;
    for (size_t row = 0; row < 5; ++row) {
        // The last row is scrolled into view before its cell is asked for. The offset goes back to
        // 0 afterwards, so that the first rows can be read and tapped.
        if (row == 4) screen->mTableview->setContentOffset(100);
        auto* cell = dynamic_cast<WxscLinkCell*>(screen->mTableview->cellForRow(row));
        ASSERT_NE(cell, nullptr) << row;
        takes.push_back(cell->onlistutic->isUserInteractionEnabled());
    }
    EXPECT_EQ(takes, (std::vector<bool>{false, false, true, true, true}));
    screen->mTableview->setContentOffset(0);
    auto* row = dynamic_cast<WxscLinkCell*>(screen->mTableview->cellForRow(0));
    EXPECT_EQ(row->title_label->frame(), (ui::Rect{0, 10, 177.5, 20}));
    EXPECT_EQ(row->onlistutic->frame(), (ui::Rect{205, 10, 80, 20}));
    // The result of this tap is ignored on purpose: what matters is that no claim request follows
    // it.
    driver.tap(dynamic_cast<WxscLinkCell*>(screen->mTableview->cellForRow(1))->onlistutic.get());
    settle();
    EXPECT_TRUE(requestsTo(kClaimOne).empty()) << "a row whose target is not met claims nothing";
    ASSERT_TRUE(driver.tap(dynamic_cast<WxscLinkCell*>(screen->mTableview->cellForRow(2))->onlistutic.get()));
    ASSERT_TRUE(runUntil([&] { return !notes.objects.empty(); }));
    settle();
    ASSERT_EQ(requestsTo(kClaimOne).size(), 1u);
    auto claim = requestsTo(kClaimOne)[0].parameters;
    EXPECT_EQ(claim.at("online_time").asString(), "60");
    EXPECT_EQ(claim.at("click_num").asInt(), 1);
    EXPECT_EQ(notes.objects, (std::vector<std::string>{"wxdc"}));
    EXPECT_EQ(requestsTo(kOnline).size(), 2u) << "the tab's list loads again";

    // The recharge tab: before its list the total is "0", then the list's.
    screen->addOnclick = 2;
    // Called with the recharge tab chosen but its list not yet loaded, so the total sent is still
    // "0". The reply is a refusal, which neither posts nor reloads.
    screen->getalldata();
    settle();
    EXPECT_EQ(requestsTo(kClaimAll).at(0).parameters.at("cumulative_amount").asString(), "0");
    EXPECT_EQ(requestsTo(kClaimAll).at(0).parameters.count("click_num"), 0u);
    EXPECT_NE(driver.findByText("Nothing to claim"), nullptr) << "a refused claim shows the server's message";
    ASSERT_TRUE(driver.tap(screen->title_czgd_label.get()));
    settle();
    EXPECT_TRUE(screen->title_zxhd_view->isHidden());
    EXPECT_FALSE(screen->title_czhd_view->isHidden());
    EXPECT_EQ(screen->sum_amount, "350");
    EXPECT_EQ(screen->mTableview->rowCount(), 1u);
    // A claim of the 100 target on the recharge tab: it sends cumulative_amount and leaves
    // online_time out. The claim-all tapped next carries the total 350 from the list already
    // loaded.
    screen->addClicknum(2, 100);
    ASSERT_TRUE(driver.tap(screen->onBtn.get()));
    settle();
    EXPECT_EQ(requestsTo(kClaimOne).back().parameters.at("cumulative_amount").asString(), "100");
    EXPECT_EQ(requestsTo(kClaimOne).back().parameters.count("online_time"), 0u);
    EXPECT_EQ(requestsTo(kClaimAll).back().parameters.at("cumulative_amount").asString(), "350");
    // One load came from tapping the tab and one from the successful claim; the refused claim-all
    // adds none.
    EXPECT_EQ(requestsTo(kRecharge).size(), 2u) << "a claim on the recharge tab reloads that list";
    EXPECT_EQ(notes.objects.size(), 2u) << "only successful claims post";
    ASSERT_TRUE(driver.tap(screen->root_back_img.get()));
    driver.advance(0.35);
    EXPECT_FALSE(screen->isOnScreen());
}

}  // namespace
}  // namespace screentest
