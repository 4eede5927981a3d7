// The portrait resource pavilion against the local SDK server: loading and
// the layout classes, the resource tab's detail, countdown and buy flow,
// both turntables (draw first, then the wheel turns to the prize won), the
// box, the odds pop and the privileges.
#include <thread>

#include "PavilionFixture.h"
#include "app/NotificationCenter.h"
#include "operations/core/PreservationData.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/pavilion/PizViewController.h"
#include "operations/pavilion/ResourcePavilion.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Toast.h"

namespace screentest {
namespace {

using pavilion::ResourcePavilion;

// Shared steps for the tests below: open() puts the screen up and waits for its first replies,
// tab() switches by a real tap, and the tests then read the screen's own members. Both helpers use
// ASSERT macros, which on failure leave only the helper, so a test goes on after a failed open()
// or tab().
class Pavilion : public PavilionFixture {
protected:
    // The test's own reference is given up before the base fixture takes the rest down, so it does
    // not keep the pavilion alive during that teardown.
    void TearDown() override {
        pavilion = nullptr;
        PavilionFixture::TearDown();
    }
    // Presents a bare host first and the pavilion on top of it, so that closing the pavilion has a
    // controller to return to. It returns after settle(), when the first list and detail replies
    // have been handled; a reply a test wants to see on loading must therefore be set on the
    // server before this call.
    void open(double width = 375, double height = 667) {
        setScreen(width, height, platform::InterfaceOrientation::Portrait);
        host = ui::make<ui::ViewController>();
        ASSERT_TRUE(driver.present(host.get()));
        pavilion = ui::make<ResourcePavilion>();
        // A fixed seed makes the slot drawn for a prize that is not on the wheel the same in each
        // run.
        pavilion->seedRandom(7);
        ASSERT_TRUE(host->presentViewController(pavilion.get(), false));
        driver.pass();
        ASSERT_TRUE(settle());
    }
    // Numbers start at 1: resource list, welfare wheel, super wheel, privileges. Anything outside
    // 1 to 4 would read past the array. Tapping the tab that is already shown loads it again, and
    // several tests use that to bring in a changed reply.
    void tab(int number) {
        ui::Button* buttons[] = {pavilion->zyg_btn.get(), pavilion->zyg_flzp.get(), pavilion->zyg_cjzp.get(),
                                 pavilion->zyg_zztq.get()};
        ASSERT_TRUE(driver.tap(buttons[number - 1]));
        ASSERT_TRUE(settle());
    }
    // Tests go on reading members after the screen has been closed, for instance isOnScreen() and
    // activeTimer, and this reference is what keeps the object there for them.
    ge::RefPtr<ResourcePavilion> pavilion;
};

// Opening makes two requests in a chain: the list comes first, and its first entry then supplies
// the activity_id for the detail. The detail fills the right side, the countdown and the values a
// purchase would send.
TEST_F(Pavilion, LoadsOnTheResourceTabWithTheFirstActivitysDetail) {
    open();
    EXPECT_EQ(pavilion->itemCrity, 1);
    EXPECT_FALSE(pavilion->zyg_view->isHidden());
    EXPECT_TRUE(pavilion->flzp_view->isHidden());
    EXPECT_TRUE(pavilion->cjzp_view->isHidden());
    EXPECT_TRUE(pavilion->zztq_view->isHidden());
    auto lists = requestsTo(kList);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].parameters.at("acttype").asInt(), 5);
    EXPECT_EQ(lists[0].parameters.at("server_id").asString(), "s-1");
    EXPECT_EQ(lists[0].parameters.at("token").asString(), "tok-1") << "requests carry the session token";
    auto details = requestsTo(kDetail);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].parameters.at("activity_id").asInt(), 25) << "sent back as it came: a number";

    EXPECT_EQ(pavilion->zygxq_activity_id.asString(), "25");
    EXPECT_EQ(pavilion->zygxq_goods_id, "1001");
    // The order amount is text with three decimals, while the price in a row is cut to at most two
    // and drops trailing zeros. The two are formatted separately, so a change to one must not be
    // expected in the other.
    EXPECT_EQ(pavilion->zygxq_amount, "19.990");
    EXPECT_EQ(pavilion->zyg_right_root_title->text(), "Gem");
    ASSERT_NE(pavilion->zyg_right_root_goods_num, nullptr);
    EXPECT_EQ(pavilion->zyg_right_root_goods_num->text(), "2");
    EXPECT_EQ(pavilion->zyg_right_collection->itemCount(), 2u);
    EXPECT_EQ(pavilion->secondsCountDown, 3660) << "3661 s left, less the tick fired at once";
    // 3660 s is 0 days, 1 hour (3600), 1 minute (60) and 0 seconds. One tick later 3659 s remain,
    // which is 3600 + 59, so the minutes fall to 00 and the seconds show 59.
    EXPECT_EQ(pavilion->zyg_djs_label->text(), "倒计时:00天01小时01分00秒");
    EXPECT_EQ(pavilion->zyg_btn_isbuy->currentTitle(), "购买领取");
    EXPECT_TRUE(pavilion->zyg_btn_isbuy->isEnabled());

    // Rows show the price with at most two digits; row 0 is marked.
    auto cells = driver.all<pavilion::ZygLeftCell>();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->price_label->text(), "12.35");
    EXPECT_EQ(cells[1]->price_label->text(), "12");
    EXPECT_TRUE(cells[0]->isSelected());
    EXPECT_FALSE(cells[1]->isSelected());

    driver.advance(1.0);
    EXPECT_EQ(pavilion->zyg_djs_label->text(), "倒计时:00天01小时00分59秒");
}

TEST_F(Pavilion, TappingARowLoadsItsDetailAndKeepsItMarked) {
    open();
    // The goods id arrives as the number 12.7 and is expected as "12": the fraction is cut off,
    // not rounded. The price 6 becomes "6.000".
    server.reply(kDetail, json(detailReply(0, 0, kNow + 100, R"([{"goodsid":12.7,"price":6}])")));
    auto cells = driver.all<pavilion::ZygLeftCell>();
    ASSERT_EQ(cells.size(), 3u);
    // Holding the reply keeps the screen in the state between the tap and the answer. The new row
    // is chosen by then, but the goods id and amount are still the previous activity's, so an
    // enabled button could order the wrong goods.
    server.hold(kDetail);
    ASSERT_TRUE(driver.tap(cells[2]));
    EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled()) << "no buying until the row's detail arrives";
    server.release(kDetail);
    ASSERT_TRUE(settle());
    auto details = requestsTo(kDetail);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].parameters.at("activity_id").asInt(), 27);
    EXPECT_EQ(pavilion->zygxq_goods_id, "12");
    EXPECT_EQ(pavilion->zygxq_amount, "6.000");
    pavilion->zyg_left_tableview->reloadData();
    // The cells are looked up again after the reload, as the pointers from before it may no longer
    // be the ones on show.
    cells = driver.all<pavilion::ZygLeftCell>();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_FALSE(cells[0]->isSelected()) << "a reload keeps the chosen row marked";
    EXPECT_TRUE(cells[2]->isSelected());
    EXPECT_EQ(cells[2]->zygpson, 2);
}

TEST_F(Pavilion, LayoutClassesPlaceTheFrameOfTheScreen) {
    // One screen size with the frames expected on it. A note left as {} has width 0 and means that
    // the note label is not built at all in that layout, which the loop checks as a null pointer.
    struct Case {
        double width, height;
        int layout;
        ui::Rect root, back, stack, note;
        double tabWidth;
    };
    const Case cases[] = {
        {375, 667, 667, {0, 20, 375, 577}, {0, 607, 55, 55}, {30, 78, 317, 38}, {30, 533, 295, 10}, 78.25},
        {320, 568, 568, {0, 20, 320, 478}, {0, 508, 55, 55}, {25, 58, 300, 35}, {}, 66.5},
        {414, 896, 896, {0, 80, 414, 666}, {0, 816, 55, 55}, {30, 94, 356, 45}, {30, 615, 334, 10}, 88},
        // An unlisted height takes the class below it.
        {390, 700, 667, {0, 20, 390, 610}, {0, 640, 55, 55}, {30, 78, 332, 38}, {30, 533, 310, 10}, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        open(c.width, c.height);
        EXPECT_EQ(pavilion->layoutClass, c.layout);
        EXPECT_EQ(pavilion->root_view->frame(), c.root);
        EXPECT_EQ(pavilion->zyg_back_Image->frame(), c.back);
        EXPECT_EQ(pavilion->zyg_title_stack->frame(), c.stack);
        // Tabs stand (width − 62) / 4 apart: 313 / 4 = 78.25 on a 375-point screen, and that is
        // their width too. The 320-point screen differs: the step is 258 / 4 = 64.5 but a tab is
        // 66.5 wide, so neighbours overlap by 2 points.
        EXPECT_EQ(pavilion->zyg_flzp->frame().width, c.tabWidth);
        EXPECT_EQ(pavilion->zyg_zztq->frame().x, 3 * (c.width - 62) / 4);
        // The tab that is open after loading is 48 points high, the others checked here 40.
        EXPECT_EQ(pavilion->zyg_btn->frame().height, 48);
        EXPECT_EQ(pavilion->zyg_flzp->frame().height, 40);
        if (c.note.width > 0) {
            ASSERT_NE(pavilion->zyg_btomm_root_title, nullptr);
            EXPECT_EQ(pavilion->zyg_btomm_root_title->frame(), c.note);
        } else {
            EXPECT_EQ(pavilion->zyg_btomm_root_title, nullptr);
        }
        EXPECT_EQ(pavilion->zyg_right_root_goods_num != nullptr, c.layout == 667);
        // Each case needs a fresh toolkit, as open() sets a new screen size and presents a new
        // host. The old screen is dismissed and the queue run first, then both references are
        // dropped, and only then is the toolkit reset.
        host->dismissViewController(false);
        driver.pass();
        pavilion = nullptr;
        host = nullptr;
        resetToolkit();
    }
}

TEST_F(Pavilion, TheDetailedFramesOfA375By667Screen) {
    open();
    EXPECT_EQ(pavilion->zyg_view->frame(), (ui::Rect{40, 125, 295, 400}));
    EXPECT_EQ(pavilion->zyg_right_view->frame(), (ui::Rect{100, 0, 199, 300}));
    EXPECT_EQ(pavilion->zyg_right_collection->frame(), (ui::Rect{33, 135, 152.5, 140}));
    EXPECT_EQ(pavilion->zyg_djs_label->frame(), (ui::Rect{110, 310, 167.5, 15}));
    EXPECT_EQ(pavilion->zyg_btn_isbuy->frame(), (ui::Rect{110, 330, 167.5, 45}));
    EXPECT_EQ(pavilion->zyg_zztq_hd->frame().x, 298);
    EXPECT_EQ(pavilion->flzp.ysbj_img->frame(), (ui::Rect{230, 0, 70, 30}));
    // The track is 160 points high. That height is the scale for the bar's offsets in the super
    // box test, so changing it changes the numbers there as well.
    EXPECT_EQ(pavilion->cjzp_jdtbj->frame(), (ui::Rect{270, 100, 15, 160}));
    EXPECT_EQ(pavilion->cjzp_bx_img->frame(), (ui::Rect{225, 200, 80, 80}));
    EXPECT_EQ(pavilion->cjzp_bx_label->frame(), (ui::Rect{198, 160, 160, 15}));
}

// A tap on an activity already bought asks for the goods directly. Otherwise an order is sent
// first, and its answer decides: is_free equal to 1, as number or as text, goes on to receiving,
// while 0 or a missing member means a paid order, which closes the pavilion.
TEST_F(Pavilion, TheBuyButtonReceivesOrOrdersByTheBoughtAndFreeFlags) {
    struct Case {
        int isBuy;
        const char* freeReply;  // the order's "data", or null when no order may be sent
        bool received, closed;
    };
    const Case cases[] = {
        {1, nullptr, true, false},
        {0, R"({"is_free":1})", true, false},
        {0, R"({"is_free":"1"})", true, false},
        {0, R"({"is_free":0})", false, true},
        {0, R"({})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isBuy) + (c.freeReply ? c.freeReply : ""));
        server.reply(kDetail, json(detailReply(c.isBuy, 0, kNow + 3661)));
        server.reply(kReceive, json(R"({"code":1,"data":{"goodslist":[{"goodsname":"Gem","goodsnum":1}]}})"));
        if (c.freeReply)
            server.reply(kOrder, json(std::string(R"({"code":1,"data":)") + c.freeReply + "}"));
        open();
        // The server keeps its request log across the cases, so the counts before the tap are
        // taken here and only the difference is compared.
        size_t orders = requestsTo(kOrder).size(), receives = requestsTo(kReceive).size();
        ASSERT_TRUE(driver.tap(pavilion->zyg_btn_isbuy.get()));
        settle();
        driver.advance(1.0);
        EXPECT_EQ(requestsTo(kOrder).size() - orders, c.freeReply ? 1u : 0u);
        EXPECT_EQ(requestsTo(kReceive).size() - receives, c.received ? 1u : 0u);
        if (c.received) {
            auto receive = requestsTo(kReceive).back();
            EXPECT_EQ(receive.parameters.at("activityid").asString(), "25");
            EXPECT_EQ(receive.parameters.at("chl_uid").asString(), "9");
            EXPECT_EQ(receive.parameters.count("role_balance"), 0u) << "nothing stored: left out";
            EXPECT_NE(dynamic_cast<PopDialog*>(sdk_screens::topController()), nullptr) << "the reward pop shows";
        }
        if (c.freeReply) {
            auto order = requestsTo(kOrder).back();
            EXPECT_EQ(order.parameters.at("goods_id").asString(), "1001");
        }
        EXPECT_EQ(pavilion->isOnScreen(), !c.closed);
        host->dismissViewController(false);
        driver.pass();
        pavilion = nullptr;
        host = nullptr;
        resetToolkit();
    }
}

// The notification is posted from a second thread that is joined before post returns, so it has
// been sent by the time requests are counted. The reload depends on the tab shown: one list
// request on the resource tab, and neither a list nor a privileges request on a wheel tab.
TEST_F(Pavilion, AnOrderResultFromAnotherThreadReloadsTheShownListOnTheMainQueue) {
    open();
    auto post = [] {
        std::thread poster([] {
            ge::ValueMap info{{"code", ge::Value(1)}};
            platform::NotificationCenter::defaultCenter().post(
                sdk_notifications::kCreatOrderCallBack, nullptr, info);
        });
        poster.join();
    };
    EXPECT_EQ(sentBy(kList, post), 1u);
    tab(2);
    EXPECT_EQ(sentBy(kList, post), 0u) << "a turntable tab has no list to reload";
    EXPECT_EQ(sentBy(kPrivileges, post), 0u);
}

// The first two arguments of detailReply are the bought and received flags. Bought and received
// gives a disabled "已领取"; neither of them gives the buy button until the time is over, then the
// ended title; bought but not received can still be received after the end.
TEST_F(Pavilion, CountdownEndsStopsAndRestartsWithOneLiveTimer) {
    server.reply(kDetail, json(detailReply(1, 1, kNow + 3661)));
    open();
    EXPECT_TRUE(pavilion->zyg_djs_label->isHidden()) << "bought and received: no countdown";
    EXPECT_EQ(pavilion->zyg_btn_isbuy->currentTitle(), "已领取");
    EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled());
    // A pair the tab does not know (not bought, yet received) leaves the
    // button as it was, running or over: nothing is sold under "已领取".
    for (long long end : {kNow + 3661, kNow - 10}) {
        server.reply(kDetail, json(detailReply(0, 1, end)));
        pavilion->getZygData();
        settle();
        driver.advance(1.0);
        EXPECT_EQ(pavilion->zyg_btn_isbuy->currentTitle(), "已领取") << end;
        EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled()) << end;
    }
    server.reply(kDetail, json(detailReply(1, 1, kNow + 3661)));
    pavilion->getZygData();
    settle();

    // The baseline is taken with one countdown running: the timer runs even when the bought and
    // received state hides its label. A reload that left the old timer alive would raise the count
    // by one each time, so two reloads must leave it unchanged.
    const size_t timers = ui::Timer::liveCount();
    pavilion->getZygData();
    settle();
    pavilion->getZygData();
    settle();
    EXPECT_EQ(ui::Timer::liveCount(), timers) << "each detail reply replaces the timer";
    ASSERT_NE(pavilion->activeTimer, nullptr);

    tab(2);
    EXPECT_EQ(pavilion->activeTimer, nullptr) << "a turntable tab stops the countdown";
    tab(1);
    EXPECT_NE(pavilion->activeTimer, nullptr) << "the detail reply starts it again";

    // Over: not bought gives the ended state, bought the receive button.
    server.reply(kDetail, json(detailReply(0, 0, kNow - 10)));
    pavilion->getZygData();
    settle();
    EXPECT_EQ(pavilion->activeTimer, nullptr);
    EXPECT_EQ(pavilion->zyg_djs_label->text(), "");
    EXPECT_TRUE(pavilion->zyg_djs_label->isHidden());
    EXPECT_EQ(pavilion->zyg_btn_isbuy->currentTitle(), pavilion::kEndedTitle);
    EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled());
    // With 2 s left the tick fired at once leaves 1, and the next second brings it to 0. This way
    // the end is reached by the running timer, whereas the case above arrives already over.
    server.reply(kDetail, json(detailReply(1, 0, kNow + 2)));
    pavilion->getZygData();
    settle();
    driver.advance(1.0);
    EXPECT_EQ(pavilion->zyg_btn_isbuy->currentTitle(), "一键领取");
    EXPECT_TRUE(pavilion->zyg_btn_isbuy->isEnabled());
    EXPECT_EQ(pavilion->activeTimer, nullptr);

    server.reply(kDetail, json(detailReply(0, 0, kNow + 100)));
    pavilion->getZygData();
    settle();
    ASSERT_NE(pavilion->activeTimer, nullptr);
    ASSERT_TRUE(driver.tap(pavilion->zyg_back_Image.get()));
    driver.advance(1.0);
    EXPECT_EQ(pavilion->activeTimer, nullptr) << "closing stops the countdown";
    EXPECT_FALSE(pavilion->isOnScreen());
}

// Goes through the ways an offer can be missing: an empty list, no list member, a detail without
// goods, and refused replies. In the first three there must be nothing left to buy, with no goods
// id kept from an earlier detail.
TEST_F(Pavilion, BadListsAndDetailsLeaveANoOfferState) {
    server.reply(kList, json(R"({"code":1,"data":{"list":[]}})"));
    open();
    EXPECT_EQ(requestsTo(kDetail).size(), 0u);
    EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled());
    // The action is called directly because a tap on the disabled button would not show whether
    // the action itself refuses. It has to, as there is no activity to order for.
    EXPECT_EQ(sentBy(kOrder, [&] { pavilion->zyglqOnclick(); }), 0u);

    server.reply(kList, json(R"({"code":1,"data":{"nolist":1}})"));
    pavilion->getZygData();
    settle();
    EXPECT_TRUE(pavilion->zygleftDataArray.empty());

    server.reply(kList, json(R"({"code":1,"data":{"list":[{"activity_id":25}]}})"));
    server.reply(kDetail, json(R"({"code":1,"data":{"activity_id":25,"end_time":1800000000}})"));
    pavilion->getZygData();
    settle();
    EXPECT_FALSE(pavilion->zyg_btn_isbuy->isEnabled()) << "a detail without goods offers nothing";
    EXPECT_EQ(pavilion->zygxq_goods_id, "");
    EXPECT_EQ(pavilion->activeTimer, nullptr);

    // Refused codes change nothing.
    for (const char* code : {R"("01")", R"("1.0")", R"(" 1")", "0"}) {
        // The refused reply carries two entries and the list holds one from the load before, so a
        // size of 1 shows that the reply was dropped and the old data kept. The text codes must
        // not be taken for 1 through a lenient conversion to a number.
        server.reply(kList, json(std::string(R"({"code":)") + code + R"(,"data":{"list":[{"activity_id":1},{}]}})"));
        pavilion->getZygData();
        settle();
        EXPECT_EQ(pavilion->zygleftDataArray.size(), 1u) << code;
    }
}

TEST_F(Pavilion, RepliesAfterClosingAreDropped) {
    open();
    tab(2);
    // The reply would raise the draws from 3 to 9 but takes 300 ms, and choseImage() closes the
    // screen before that. Waiting with settle() afterwards lets it arrive, so the unchanged 3 is
    // not merely a reply that had yet to come.
    server.reply(kWelfare, {200, "application/json", wheelReply(9, 8), std::chrono::milliseconds(300)});
    pavilion->getflzpData();  // the late reply
    pavilion->choseImage();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pavilion->flzp_turntable_num, 3) << "the reply that came after closing changed nothing";
}

TEST_F(Pavilion, WelfareWheelFillsEightSlotsAndReplacesThemOnReload) {
    open();
    tab(2);
    EXPECT_EQ(requestsTo(kWelfare).back().parameters.at("acttype").asInt(), 4);
    EXPECT_EQ(pavilion->flzp.ysbj_key_num_label->text(), "3");
    EXPECT_EQ(pavilion->flzp.hjxx_label->text(), "a won P1 \nb won P2 \n");
    ui::View* disc = pavilion->flzp.bs_d.get();
    // Each slot adds two views to the disc, first its label and then its icon: 8 × 2 = 16. Slot i
    // therefore has its label at index 2i and its icon at 2i + 1, an order other tests rely on
    // too.
    ASSERT_EQ(disc->subviews().size(), 16u);
    const double H = 300;
    for (size_t i = 0; i < 8; ++i) {
        auto* label = dynamic_cast<ui::Label*>(disc->subviews()[2 * i].get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "P" + std::to_string(i));
        // A label is one eighth of the rim wide, π × 300 / 8 ≈ 117.8, and 300 × 3 / 5 + 12 = 192
        // high. It is positioned on the disc's centre and turned by 45° for each slot, so the text
        // ends up upright on the slot that stands at the top.
        EXPECT_DOUBLE_EQ(label->frame().width, M_PI * H / 8);
        EXPECT_EQ(label->frame().height, H * 3 / 5 + 12);
        EXPECT_EQ(label->center(), (ui::Point{150, 150}));
        EXPECT_DOUBLE_EQ(label->rotation(), i * M_PI / 4);
        // The icon sits (2.2 − 0.5) × 40 = 68 points out from the centre, at
        // its slot's angle.
        ui::View* icon = disc->subviews()[2 * i + 1].get();
        // The point {20, 20} is the middle of the 40-point icon. For slot 2, at 90°, the expected
        // place is (150 + 68, 150) = (218, 150), which is straight to the right of the centre.
        ui::Point middle = icon->convertPoint({20, 20}, disc);
        EXPECT_NEAR(middle.x, 150 + 68 * std::sin(i * M_PI / 4), 1e-9);
        EXPECT_NEAR(middle.y, 150 - 68 * std::cos(i * M_PI / 4), 1e-9);
    }
    // Pictures are loaded in the background, so the test has to wait until one fetch for each of
    // the eight slots has been made.
    ASSERT_TRUE(runUntil([&] { return ui::ImageLoader::shared().fetchCount() == 8; }));

    // The arguments are the draws left and the number of prizes. Twelve prizes still give 16
    // views, three give 6, and a reply without a prize list leaves the disc empty instead of
    // keeping the old slots.
    server.reply(kWelfare, json(wheelReply(3, 12)));
    tab(2);
    EXPECT_EQ(disc->subviews().size(), 16u) << "the old slots go; at most eight are filled";
    server.reply(kWelfare, json(wheelReply(3, 3)));
    tab(2);
    EXPECT_EQ(disc->subviews().size(), 6u);
    server.reply(kWelfare, json(R"({"code":1,"data":{"turntable_num":3}})"));
    tab(2);
    EXPECT_EQ(disc->subviews().size(), 0u);
    EXPECT_FALSE(pavilion->flzp.btn_o->isEnabled()) << "no prizes: nothing to draw";
}

// A single draw needs at least one draw left and a draw of five needs at least five, on both
// wheels. With 3 left, a draw of five is therefore refused as a whole and not cut down to three.
TEST_F(Pavilion, DrawButtonsCheckTheDrawsLeftAlike) {
    struct Case {
        int draws;
        bool super, five, spins;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, false, false, true}, {3, false, true, false}, {5, false, true, true},
        {0, true, false, false},  {3, true, true, false},  {5, true, true, true},
    };
    open();
    server.reply(kWelfarePlay, json(R"({"code":1,"data":{"goodslist":[]}})"));
    server.reply(kSuperPlay, json(R"({"code":1,"data":{"goodslist":[]}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.draws) + (c.super ? " super" : " welfare") + (c.five ? " five" : " one"));
        server.reply(c.super ? kSuper : kWelfare, json(wheelReply(c.draws, 8, R"(,"current_target_num":1)")));
        tab(c.super ? 3 : 2);
        auto& wheel = c.super ? pavilion->cjzp : pavilion->flzp;
        const char* play = c.super ? kSuperPlay : kWelfarePlay;
        int alerts = platform::AlertPresenter::shared().presentedCount();
        EXPECT_EQ(sentBy(play, [&] { driver.tap(c.five ? wheel.btn_w.get() : wheel.btn_o.get()); }),
                  c.spins ? 1u : 0u);
        // The number of draws asked for is stored before the check, so it is set even when the
        // draw is refused.
        EXPECT_EQ(pavilion->pay_num, c.five ? 5 : 1);
        if (c.spins) {
            EXPECT_EQ(requestsTo(play).back().parameters.at("play_num").asString(), c.five ? "5" : "1");
            EXPECT_EQ(requestsTo(play).back().parameters.at("activity_id").asString(), "41");
            // The turn has to run out before the next case, since taps are ignored while a draw is
            // under way. The reward pop is then dismissed so that it does not lie over the tab
            // buttons.
            driver.advance(ResourcePavilion::kSpinDuration);
            settle();
            if (auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController())) pop->dismissViewController(false);
            driver.pass();
        } else {
            // presentedCount() adds up over the whole test, so it is compared with the value from
            // before the tap. The alert is answered below so that it does not stay over the next
            // case.
            EXPECT_EQ(platform::AlertPresenter::shared().presentedCount(), alerts + 1);
            EXPECT_EQ(driver.alertMessage(), "当前抽奖次数不足");
            driver.tapAlertButton("取消");
        }
    }
}

// The draw runs in a fixed order: request, answer, turn, reward pop, reload. isAnimation is set
// from the tap until the wheel stops and covers both the wait for the answer and the turn.
TEST_F(Pavilion, ADrawAsksFirstThenTurnsTheWheelToThePrizeWon) {
    open();
    tab(2);
    server.reply(kWelfarePlay,
                 json(R"({"code":1,"data":{"goodslist":[{"goods_id":103,"goods_name":"P3","goods_num":2}]}})"));
    const size_t loadsBefore = requestsTo(kWelfare).size();
    ASSERT_TRUE(driver.tap(pavilion->flzp.btn_o.get()));
    EXPECT_TRUE(pavilion->isAnimation);
    ASSERT_TRUE(settle());
    // By now the answer is in and only the wheel is still turning, so this tap shows that the
    // block lasts beyond the request.
    EXPECT_EQ(sentBy(kWelfarePlay, [&] { driver.tap(pavilion->flzp.btn_o.get()); }), 0u)
        << "taps are ignored while a draw runs";
    EXPECT_EQ(requestsTo(kWelfarePlay).size(), 1u);
    EXPECT_EQ(pavilion->circleAngle, 225) << "slot 3 stands at 135°: 225° more brings it under the pointer";
    ui::View* disc = pavilion->flzp.bs_d.get();
    ASSERT_TRUE(disc->hasAnimation(ResourcePavilion::kWelfareSpinKey));
    EXPECT_EQ(disc->animationToValue(ResourcePavilion::kWelfareSpinKey), ResourcePavilion::spinToValue(225));
    EXPECT_EQ(dynamic_cast<PopDialog*>(sdk_screens::topController()), nullptr) << "no prizes before the wheel stops";

    // The two steps, to 2.9 s and then to 3.1 s, enclose the end of the turn: still running at the
    // first, finished with the prizes shown at the second.
    driver.advance(2.9);
    EXPECT_TRUE(pavilion->isAnimation);
    driver.advance(0.2);
    EXPECT_FALSE(pavilion->isAnimation);
    auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController());
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->type, 2);
    ASSERT_EQ(pop->ItemdataArray.size(), 1u);
    settle();
    EXPECT_EQ(requestsTo(kWelfare).size() - loadsBefore, 1u) << "the wheel loads once after the draw";
    // Slot 3 is under the pointer, straight up from the disc's centre
    // (130, 130) in the tab, as shown on the screen.
    ui::View* slot3 = disc->subviews()[6].get();
    // The label's top edge lies its full height of 192 points from the disc's centre, so for the
    // slot under the pointer the middle of that edge is at (130, 130 − 192). The conversion takes
    // in the turn held by the animation, as the disc's own rotation stays 0.
    ui::Point tip = slot3->convertPoint({slot3->bounds().midX(), 0}, pavilion->flzp_view.get());
    EXPECT_NEAR(tip.x, 130, 1e-3);
    EXPECT_NEAR(tip.y, 130 - 192, 1e-3);
    EXPECT_EQ(disc->rotation(), 0) << "the wheel shows the turn; its own rotation is unchanged";
}

TEST_F(Pavilion, ADrawFollowsTheWheelThatTurnedAndARefusalTurnsNothing) {
    open();
    tab(2);
    // The answer takes 200 ms, which leaves time to switch tabs before it arrives. The wheel to
    // turn must be the one whose button was tapped, not the one on show when the answer comes.
    server.reply(kWelfarePlay, {200, "application/json", R"({"code":1,"data":{"goodslist":[{"goods_name":"zz"}]}})",
                                std::chrono::milliseconds(200)});
    driver.tap(pavilion->flzp.btn_o.get());
    tab(3);  // switch while the draw runs
    settle();
    EXPECT_EQ(requestsTo(kSuperPlay).size(), 0u);
    EXPECT_TRUE(pavilion->flzp.bs_d->hasAnimation(ResourcePavilion::kWelfareSpinKey));
    EXPECT_FALSE(pavilion->cjzp.bs_d->hasAnimation(ResourcePavilion::kSuperSpinKey));
    const int angle = pavilion->circleAngle;
    EXPECT_EQ(angle % 45, 0) << "a prize not on the wheel stops on a random slot";
    driver.advance(3.0);
    settle();
    if (auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController())) pop->dismissViewController(false);
    driver.pass();

    server.reply(kSuperPlay, json(R"({"code":"0","msg":"no"})"));
    driver.tap(pavilion->cjzp.btn_o.get());
    settle();
    EXPECT_FALSE(pavilion->isAnimation) << "a refused draw ends at once";
    EXPECT_FALSE(pavilion->cjzp.bs_d->hasAnimation(ResourcePavilion::kSuperSpinKey));
}

// The bar's offset from the top of its 160-point track is 160 × (1 − played / target), kept within
// 0 and 160. So 12 of 30 gives 160 × 0.6 = 96, and 150 of 200 gives 40. 45 of 30 stops at 0 and −4
// of 30 at 160. A target of 0 counts as empty, with no dot, even with 5 played.
TEST_F(Pavilion, SuperBoxFillsItsBarAndClaimsOnlyWhenFull) {
    open();
    struct Case {
        int target, played;
        const char* label;
        double offset;
        bool dot;
    };
    const Case cases[] = {
        {30, 12, "30 / 12", 96, false},  {30, 30, "30 / 30", 0, true}, {200, 150, "200 / 150", 40, false},
        {0, 5, "0 / 5", 160, false},     {30, 45, "30 / 45", 0, true}, {30, -4, "30 / -4", 160, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.reply(kSuper, json(wheelReply(2, 8, R"(,"current_target_num":)" + std::to_string(c.target) +
                                                        R"(,"total_played_num":)" + std::to_string(c.played))));
        tab(3);
        EXPECT_EQ(pavilion->cjzp_bx_label->text(), c.label);
        EXPECT_DOUBLE_EQ(pavilion->cjzp_jdt->frame().y, c.offset);
        EXPECT_EQ(!pavilion->cjzp_bx_hd->isHidden(), c.dot);
    }
    server.reply(kSuper, json(wheelReply(2, 8, R"(,"current_target_num":30,"total_played_num":12)")));
    tab(3);
    // The box action is called directly and checks for itself whether the bar is full. At 12 of 30
    // it shows the message and sends nothing.
    EXPECT_EQ(sentBy(kBox, [&] { pavilion->cjzp_bx(); }), 0u);
    EXPECT_NE(driver.findByText("宝箱能量未满"), nullptr);

    server.reply(kSuper, json(wheelReply(2, 8, R"(,"current_target_num":30,"total_played_num":30)")));
    tab(3);
    server.reply(kBox, json(R"({"code":1,"data":{"goodslist":[{"goods_name":"Box"}]}})"));
    const size_t loads = requestsTo(kSuper).size();
    EXPECT_EQ(sentBy(kBox, [&] { pavilion->cjzp_bx(); }), 1u);
    auto claim = requestsTo(kBox).back();
    EXPECT_EQ(claim.parameters.at("play_num").asInt(), 1);
    EXPECT_EQ(claim.parameters.at("activity_id").asString(), "41");
    EXPECT_NE(dynamic_cast<PopDialog*>(sdk_screens::topController()), nullptr);
    // A successful claim loads the super wheel again, exactly once, so that the bar and the dot
    // follow the server's new numbers.
    EXPECT_EQ(requestsTo(kSuper).size() - loads, 1u);
}

TEST_F(Pavilion, TheOddsPopListsThePrizesAndClosesOnlyItself) {
    open();
    server.reply(kWelfare, json(R"({"code":1,"data":{"prop_list":[{"goods_name":"A","probability":"5%"},)"
                                R"({"goods_name":"B","probability":"95%"}]}})"));
    tab(2);
    ASSERT_TRUE(driver.tap(pavilion->flzp.wenhao.get())) << "the question mark lies under pictures that take no touches";
    auto* pop = dynamic_cast<pavilion::PizViewController*>(sdk_screens::topController());
    ASSERT_NE(pop, nullptr);
    driver.advance(0.5);
    EXPECT_EQ(pop->piz_title->text(), "奖品概率公示");
    EXPECT_EQ(pop->piz_info->text(), "A       5% \nB       95% \n");
    // The touch lands near the corner of the screen, outside the pop's content. It must close the
    // pop alone and not reach the pavilion beneath it.
    driver.tapAt({5, 5});
    driver.advance(0.5);
    EXPECT_EQ(sdk_screens::topController(), pavilion.get()) << "the pavilion stays open";
    EXPECT_TRUE(pavilion->isOnScreen());
}

TEST_F(Pavilion, PrivilegesCountDownAndBuyOrReceive) {
    // 90061 s is 86400 + 3600 + 60 + 1. The tick fired at once takes off the last second, so the
    // cell shows 1 day, 1 hour, 1 minute and 0 seconds. %B and %R are placeholders that entry()
    // fills in on its own copy, leaving the template whole for the next entry.
    const std::string info = R"({"activity_id":"71","end_time":")" + std::to_string(kNow + 90061) +
                             R"(","is_buy":"%B","is_receive":"%R","title":"VIP",)"
                             R"("rootlist":[{"goodsname":"Gem","goodsnum":5,"goodsid":"1001.0","price":"30"}],)"
                             R"("sublist":[{"goodsname":"A","goodsnum":1},{"goodsname":"B","goodsnum":2}]})";
    auto entry = [&](int buy, int receive) {
        std::string text = info;
        text.replace(text.find("%B"), 2, std::to_string(buy));
        text.replace(text.find("%R"), 2, std::to_string(receive));
        return R"({"title":"Sponsor","activity_id":71,"activity_info":)" + text + "}";
    };
    server.reply(kPrivileges, json(R"({"code":1,"data":{"list":[)" + entry(0, 0) + "," + entry(1, 1) + "," +
                                   entry(1, 0) + "]}}"));
    open();
    tab(4);
    EXPECT_EQ(requestsTo(kPrivileges).back().parameters.at("acttype").asInt(), 13);
    auto cells = driver.all<pavilion::ZztqCell>();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->title_label->text(), "Sponsor");
    EXPECT_EQ(cells[0]->root_goodsname_label->text(), "Gemx  5 ");
    EXPECT_EQ(cells[0]->sublist_goodsname_label->text(), "Ax  1 \nBx  2 \n");
    EXPECT_EQ(cells[0]->djs_label->text(), "01天01时01分00秒");
    EXPECT_FALSE(cells[0]->djs_label->isHidden());
    EXPECT_EQ(cells[0]->btn_isbug->currentTitle(), "购买领取");
    EXPECT_TRUE(cells[1]->djs_label->isHidden());
    EXPECT_EQ(cells[1]->btn_isbug->currentTitle(), "已领取");
    EXPECT_FALSE(cells[1]->btn_isbug->isEnabled());
    EXPECT_EQ(cells[2]->btn_isbug->currentTitle(), "一键领取");

    server.reply(kReceivePrivilege, json(R"({"code":1,"data":{"goodslist":[{"goodsname":"Gem"}]}})"));
    // The third entry is bought but not received, so the tap must go straight to the receive
    // request without an order in between.
    EXPECT_EQ(sentBy(kOrder, [&] { driver.tap(cells[2]->btn_isbug.get()); }), 0u);
    ASSERT_FALSE(requestsTo(kReceivePrivilege).empty());
    EXPECT_EQ(requestsTo(kReceivePrivilege).back().parameters.at("activityid").asString(), "71");
    EXPECT_EQ(requestsTo(kReceivePrivilege).back().parameters.at("chl_uid").asString(), "9");
    if (auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController())) pop->dismissViewController(false);
    driver.pass();
    settle();

    server.reply(kOrder, json(R"({"code":1,"data":{"is_free":0}})"));
    // The cells are looked up again because the table may have been filled anew since the claim.
    cells = driver.all<pavilion::ZztqCell>();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(sentBy(kOrder, [&] { driver.tap(cells[0]->btn_isbug.get()); }), 1u);
    // The id "1001.0" is sent as "1001", without its fraction, while the price goes out as the
    // text it came in, "30", and is not brought to three decimals as on the resource tab.
    EXPECT_EQ(requestsTo(kOrder).back().parameters.at("goods_id").asString(), "1001");
    EXPECT_EQ(requestsTo(kOrder).back().parameters.at("amount").asString(), "30");
    driver.advance(1.0);
    EXPECT_FALSE(pavilion->isOnScreen()) << "a paid order closes the pavilion";
    for (auto* cell : cells) EXPECT_FALSE(cell->isCounting()) << "closing stops the cells' countdowns";
}

// Drives a single cell without a table or a server. With 3 s left the tick fired at once shows 2,
// and two more seconds end it. Configuring the cell twice must leave one timer, or two would count
// the same label down.
TEST_F(Pavilion, APrivilegeCellKeepsOneCountdownAndEndsIt) {
    pavilion::ZztqCell cell(375);
    const size_t timers = ui::Timer::liveCount();
    pavilion::ZztqModel model = pavilion::ZztqModel::ZztqDict(
        {{"end_time", ge::Value(std::to_string(kNow + 3))}, {"is_buy", ge::Value("0")}, {"is_receive", ge::Value("0")}});
    cell.setMZztqdate(model);
    cell.setMZztqdate(model);
    EXPECT_EQ(ui::Timer::liveCount(), timers + 1) << "a new configuration stops the old countdown";
    EXPECT_EQ(cell.djs_label->text(), "00天00时00分02秒");
    driver.advance(2.0);
    EXPECT_FALSE(cell.isCounting());
    EXPECT_EQ(cell.djs_label->text(), "");
    EXPECT_EQ(cell.btn_isbug->currentTitle(), pavilion::kEndedTitle);
    EXPECT_FALSE(cell.btn_isbug->isEnabled());

    // No end time and no goods: over at once, nothing read out of range.
    cell.setMZztqdate(pavilion::ZztqModel::ZztqDict({{"is_buy", ge::Value(1)}}));
    EXPECT_FALSE(cell.isCounting());
    // A missing is_receive counts as not received, so a bought entry can still be received
    // although its time is over.
    EXPECT_EQ(cell.btn_isbug->currentTitle(), "一键领取");
    EXPECT_EQ(cell.root_goodsname_label->text(), "");
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

// Replies of every tab cut short or with members of the wrong kinds: each
// is read without going out of range, and the screen stays usable.
TEST_F(Pavilion, CutAndMutatedRepliesAreReadSafely) {
    open();
    const char* paths[] = {kList, kDetail, kWelfare, kSuper, kPrivileges};
    for (const std::string& body : mutatedReplies()) {
        SCOPED_TRACE(body);
        // The same body is served on each path, so a tab also gets replies shaped for another one
        // and must cope with members it does not expect.
        for (const char* path : paths) server.reply(path, json(body));
        for (int t : {1, 2, 3, 4}) tab(t);
        // The list may be empty or hold broken entries at this point, so choosing row 0 and
        // pressing the buy action check that both test what they hold before using it.
        pavilion->selectActivity(0);
        pavilion->zyglqOnclick();
        settle();
        // Two seconds let countdowns started by the broken replies tick at least once before the
        // next body is served.
        driver.advance(2.0);
    }
    // Cut short in transfer.
    for (const char* path : paths)
        server.reply(path, {200, "application/json", R"({"code":1,"data":{"list":[{"activity_id":1}]}})",
                            std::chrono::milliseconds(0), true});
    for (int t : {1, 2, 3, 4}) tab(t);
    // Misuse of the actions themselves.
    pavilion->getTurntable(1, 7);
    // The flag must not stay set after a call that starts no turn: draws are ignored while it is
    // set, and both wheels would stop answering taps.
    EXPECT_FALSE(pavilion->isAnimation);
    // 99 lies outside the list for both calls, and neither may read beyond its end.
    pavilion->selectActivity(99);
    pavilion->toPop(99);
    driver.advance(1.0);
    if (auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController())) pop->dismissViewController(false);
    driver.pass();
    // A sound reply afterwards is shown as ever.
    server.reply(kWelfare, json(wheelReply(3, 8)));
    tab(2);
    EXPECT_EQ(pavilion->flzp.ysbj_key_num_label->text(), "3");
    EXPECT_EQ(pavilion->flzp.bs_d->subviews().size(), 16u);
}

}  // namespace
}  // namespace screentest
