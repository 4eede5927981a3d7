// The landscape gift-bag shop against the local SDK server: its layout
// checked against kiwisolver at three screen sizes, the tab loads and their
// records, the sponsor button, claims and orders, timed-gift picks, the
// purchase-limit rows and the payment result.
#include <thread>

#include "ConstraintOracle.h"
#include "ScreensFixture.h"
#include "app/NotificationCenter.h"
#include "operations/core/PreservationData.h"
#include "operations/giftbag/DiscountGiftLayout.h"

namespace screentest {
namespace {

constexpr const char* kTimed = "/v1/game/timeactinfo?";
constexpr const char* kSponsor = "/v1/game/sponsoractinfo?";
constexpr const char* kLimited = "/v1/game/purchaseLimitActList?";
constexpr const char* kOrder = "/v1/game/orderGift?";
constexpr const char* kClaim = "/v1/game/receiveGift?";
constexpr const char* kFree = "/v1/game/receiveFreeGift?";

const char* kTimedReply = R"({"code":1,"data":{"headtitle":"Timed","intro":"Pick three","hasgift":1,"activityid":"31",)"
                          R"("rootlist":[{"goodsid":"100","price":"6.5","goodsname":"Pack","title":"First"},{"goodsid":"200"}],)"
                          R"("sublist":[{"goodsid":"11","parentid":"100","goodsname":"道具"},)"
                          R"({"goodsid":"12","parentid":"100","goodsname":"B"},{"goodsid":"13","parentid":"100","goodsname":"C"},)"
                          R"({"goodsid":"21","parentid":"200","goodsname":"Z"}]}})";
const char* kLimitedReply = R"({"code":1,"data":{"name":"Limited","intro":"Buy now","is_receive":0,"activity_list":[)"
                            R"({"activity_id":"41","root_goods_id":"77","price":"6.5","headtitle":"Row one",)"
                            R"("endtime":90000000,"goods_list":[{"goodsname":"G1","goodsnum":2},{"goodsname":"G2"}]},)"
                            R"({"activity_id":42,"root_goods_id":"x","price":"y","headtitle":"Row two"}]}})";

std::string sponsorReply(const std::string& rootlist) {
    return R"({"code":1,"data":{"activityid":"8","headtitle":"Sponsor","intro":"Back us","hasgift":0,)"
           R"("sublist":[{"goodsname":"钻石","goodsnum":100},{"goodsname":"金币"}],"rootlist":)" +
           rootlist + "}}";
}

class LandscapeShop : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        setScreen(667, 375, platform::InterfaceOrientation::LandscapeRight);
        for (const char* name : {"gm_store_box.png", "gm_store_box1.png"})
            temp.write(std::string("bundle/") + name, solidPng(4, 4, 10, 20, 30));
        PreservationData::saveNSStringValueWith(std::string("s-1"), "server_id");
        server.reply(kTimed, {200, "application/json", kTimedReply});
        server.reply(kSponsor, {200, "application/json", sponsorReply(R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}])")});
        server.reply(kLimited, {200, "application/json", kLimitedReply});
        XglbLandesCell::nowMilliseconds = [] { return int64_t(0); };
    }
    void TearDown() override {
        shop = nullptr;
        host = nullptr;
        XglbLandesCell::nowMilliseconds = [] { return int64_t(0); };
        ScreensFixture::TearDown();
    }
    void open() {
        host = ui::make<ui::ViewController>();
        ASSERT_TRUE(driver.present(host.get()));
        shop = ui::make<DiscountGiftLayout>();
        ASSERT_TRUE(host->presentViewController(shop.get(), false));
        driver.pass();
        ASSERT_TRUE(settle());
    }
    GroupLandseCellTableViewCell* row(size_t index) {
        return dynamic_cast<GroupLandseCellTableViewCell*>(shop->xslbTableView->cellForRow(index));
    }
    std::string boxImage() {
        ui::Image* image = shop->rootGiftImge->image();
        return image ? image->path().substr(image->path().rfind('/') + 1) : "";
    }
    ge::RefPtr<ui::ViewController> host;
    ge::RefPtr<DiscountGiftLayout> shop;
};

ui::Rect inWindow(ui::View* view) { return view->frameInWindow(); }

TEST_F(LandscapeShop, LayoutMatchesAnIndependentSolverAtThreeScreenSizes) {
    struct Screen {
        double w, h;
        double cardLeft, cardRight, backgroundRight;
    } screens[] = {{667, 375, 20, 50, 0}, {668, 375, 100, 80, 20}, {896, 414, 100, 80, 20}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        setScreen(s.w, s.h, platform::InterfaceOrientation::LandscapeRight);
        open();
        ge::test::TiedProbes tied = ge::test::addTiedProbes(shop->rootView.get());
        EXPECT_GT(ge::test::expectLayoutMatchesOracle(shop->view()), 0u)
            << "the card, panels and bars are over-determined";
        ge::test::checkTiedProbes(tied, shop->rootView.get());
        for (ui::View* probe : {tied.first.get(), tied.second.get(), tied.paired.get()}) probe->removeFromSuperview();

        ui::Rect card = inWindow(shop->rootView.get()), background = inWindow(shop->rootViewImg.get());
        EXPECT_EQ(card.x, s.cardLeft);
        EXPECT_EQ(card.maxX(), s.w - s.cardRight);
        EXPECT_EQ(background.maxX(), card.maxX() - s.backgroundRight);
        ui::Rect box = inWindow(shop->rootGiftImge.get());
        EXPECT_EQ(box.maxX(), card.maxX() + 10) << "the gift box sits just right of the card";
        EXPECT_EQ(box.maxY(), s.h);
        // The panels share one place; tab 3's introduction starts 5 points lower.
        ui::Rect p1 = inWindow(shop->SdkxslbView.get()), p3 = inWindow(shop->SdkxglbView.get());
        EXPECT_EQ(p1, inWindow(shop->SdkzzlbView.get()));
        EXPECT_EQ(p1, p3);
        EXPECT_EQ(inWindow(shop->xslbInfo.get()).y - p1.y, 45);
        EXPECT_EQ(inWindow(shop->ZzlbxslbInfo.get()).y - p1.y, 45);
        EXPECT_EQ(inWindow(shop->XglbxslbInfo.get()).y - p3.y, 50);
        EXPECT_EQ(p1.maxY() - inWindow(shop->xslbTableView.get()).maxY(), 10);
        EXPECT_EQ(p1.maxY() - inWindow(shop->ZzzlbCollectionView.get()).maxY(), 5);
        EXPECT_EQ(p3.maxY() - inWindow(shop->XglbTableView.get()).maxY(), 5);
        // Rows the shop constrained: the timed row's title against its table.
        ASSERT_NE(row(0), nullptr);
        EXPECT_EQ(row(0)->title_bg_View->frame().width, shop->xslbTableView->frame().width - 20);
        EXPECT_EQ(row(0)->body_bg_View->frame().y, 25);
        ui::Rect button = inWindow(row(0)->xslb_item_button.get());
        EXPECT_EQ(button.maxX(), inWindow(row(0)).maxX() - 10);
        EXPECT_EQ(button.height, 40);
        shop = nullptr;
        host->dismissViewController(false);
        driver.pass();
        host = nullptr;
        ui::Application::shared().reset();
        ui::Application::shared().ensureKeyWindow();
    }
}

TEST_F(LandscapeShop, OpensOnTimedGiftsAndEachTabButtonLoadsItsTab) {
    open();
    ASSERT_EQ(requestsTo(kTimed).size(), 1u);
    EXPECT_EQ(requestsTo(kTimed)[0].parameters.at("acttype").asInt(), 1);
    EXPECT_EQ(requestsTo(kTimed)[0].parameters.at("server_id").asString(), "s-1");
    EXPECT_EQ(shop->title_itempost, 1);
    EXPECT_EQ(shop->xslbTitle->text(), "Timed");
    EXPECT_EQ(shop->xslbInfo->text(), "Pick three");
    EXPECT_EQ(shop->xslb_activity_id, "31");
    EXPECT_EQ(shop->xslbdataArray.size(), 2u);
    EXPECT_EQ(shop->xslbItemdataArray.size(), 4u);
    EXPECT_EQ(boxImage(), "gm_store_box.png");
    EXPECT_TRUE(shop->rootGiftImge->clipsToBounds());
    EXPECT_FALSE(shop->SdkxslbView->isHidden());
    EXPECT_TRUE(shop->SdkzzlbView->isHidden());
    EXPECT_TRUE(shop->SdkxglbView->isHidden());
    EXPECT_TRUE(shop->ZzzlbCollectionView->isHidden());
    EXPECT_EQ(shop->ZzlbxslbTitle->text(), "赞助礼包") << "placeholders until a tab loads";

    // The current tab's button loads it again.
    ASSERT_TRUE(driver.tap(shop->XslbBtn.get()));
    settle();
    EXPECT_EQ(requestsTo(kTimed).size(), 2u);

    ASSERT_TRUE(driver.tap(shop->ZzlbBtn.get()));
    settle();
    ASSERT_EQ(requestsTo(kSponsor).size(), 1u);
    EXPECT_EQ(requestsTo(kSponsor)[0].parameters.at("acttype").asInt(), 2);
    EXPECT_EQ(shop->title_itempost, 2);
    EXPECT_TRUE(shop->SdkxslbView->isHidden());
    EXPECT_FALSE(shop->SdkzzlbView->isHidden());
    EXPECT_FALSE(shop->ZzzlbCollectionView->isHidden());
    EXPECT_EQ(shop->ZzlbBtn->currentTitleColor(), ui::Color::black());
    EXPECT_EQ(shop->XslbBtn->currentTitleColor(), (ui::Color{0.4, 0.6, 0.6, 1}));
    EXPECT_EQ(shop->ZzlbxslbTitle->text(), "Sponsor");
    EXPECT_EQ(shop->zz_lb_activityid, "8");
    EXPECT_EQ(shop->zzlb_goodsid_pay, "5");
    EXPECT_EQ(shop->zz_price, "30");
    EXPECT_EQ(boxImage(), "gm_store_box1.png");
    EXPECT_FALSE(shop->rootGiftImge->clipsToBounds());
    // Sponsor cards: squares a third of the panel wide, the card at their top left.
    ui::Size item = shop->ZzzlbCollectionView->layout().itemSize;
    EXPECT_FLOAT_EQ(float(item.width), float(shop->SdkzzlbView->frame().width / 3));
    auto* card = dynamic_cast<MZzlbCellLandes*>(shop->ZzzlbCollectionView->cellForItem(0));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Godsname_label->text(), "钻石x100");
    EXPECT_EQ(card->bg_View->frame(), (ui::Rect{0, 0, 150, 150}));

    ASSERT_TRUE(driver.tap(shop->XglbBtn.get()));
    settle();
    ASSERT_EQ(requestsTo(kLimited).size(), 1u);
    EXPECT_EQ(requestsTo(kLimited)[0].parameters.at("acttype").asInt(), 10);
    EXPECT_EQ(shop->XglbxslbTitle->text(), "Limited");
    EXPECT_EQ(shop->XglbxslbInfo->text(), "Buy now");
    EXPECT_EQ(shop->xglbmdataArray.size(), 2u);
    EXPECT_TRUE(shop->ZzzlbCollectionView->isHidden());
    EXPECT_FALSE(shop->SdkxglbView->isHidden());

    // A refused load keeps what the tab shows.
    server.reply(kLimited, {200, "application/json", R"({"code":"0","data":{"name":"Nope"}})"});
    ASSERT_TRUE(driver.tap(shop->XglbBtn.get()));
    settle();
    EXPECT_EQ(shop->XglbxslbTitle->text(), "Limited");
    EXPECT_EQ(shop->xglbmdataArray.size(), 2u);

    // Each table answers from its own tab's records, shown or not.
    EXPECT_EQ(shop->numberOfRows(shop->xslbTableView.get()), 2u);
    EXPECT_EQ(shop->numberOfRows(shop->XglbTableView.get()), 2u);
}

TEST_F(LandscapeShop, ALateReplyOfAnotherTabIsDropped) {
    server.reply(kTimed, {200, "application/json", kTimedReply});
    server.hold(kTimed);
    host = ui::make<ui::ViewController>();
    ASSERT_TRUE(driver.present(host.get()));
    shop = ui::make<DiscountGiftLayout>();
    ASSERT_TRUE(host->presentViewController(shop.get(), false));
    driver.pass();
    ASSERT_TRUE(driver.tap(shop->ZzlbBtn.get()));  // the timed reply is still on its way
    server.release(kTimed);
    settle();
    EXPECT_TRUE(shop->xslbdataArray.empty());
    EXPECT_NE(shop->xslbTitle->text(), "Timed");
}

TEST_F(LandscapeShop, SponsorButtonFollowsBuyAndReceiveStates) {
    open();
    struct Case {
        const char* root;
        const char* title;
        bool touches;
        int state;
    } cases[] = {
        {R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}])", "购买领取", true, 1},
        {R"([{"isbuy":1,"isreceive":1}])", "已领取", false, 2},
        {R"([{"isbuy":"1","isreceive":0}])", "一键领取", true, 3},
        {R"([{"isbuy":0,"isreceive":1}])", "已领取", false, 3},
        {R"([{"isbuy":"7","isreceive":1}])", "已领取", false, 3},
        {R"([{"isbuy":2,"isreceive":0}])", "已领取", false, 3},  // unchanged from the case before
        {R"([{"isbuy":0,"isreceive":5}])", "已领取", false, 3},  // unchanged
        {R"([])", "已领取", false, 0},                           // no sponsor gift: nothing to do
        {R"("none")", "已领取", false, 0},
    };
    for (const Case& c : cases) {
        server.reply(kSponsor, {200, "application/json", sponsorReply(c.root)});
        shop->ZzlbBtn_onclick();
        settle();
        EXPECT_EQ(shop->ZzlbLqBtn->currentTitle(), c.title) << c.root;
        EXPECT_EQ(shop->ZzlbLqBtn->isUserInteractionEnabled(), c.touches) << c.root;
        EXPECT_EQ(shop->zzlb_is_pay, c.state) << c.root;
    }
    // With nothing to buy a tap (made directly) sends nothing.
    shop->zzlbOnclick();
    settle();
    EXPECT_TRUE(requestsTo(kOrder).empty());
    EXPECT_TRUE(requestsTo(kClaim).empty());

    // (1, 0): a tap claims at once, without an order.
    server.reply(kSponsor, {200, "application/json", sponsorReply(R"([{"isbuy":1,"isreceive":0}])")});
    server.reply(kClaim, {200, "application/json", R"({"code":1,"data":{"goodslist":[{"goodsname":"Gold","goodsnum":"5"}]}})"});
    shop->ZzlbBtn_onclick();
    settle();
    ASSERT_TRUE(driver.tap(shop->ZzlbLqBtn.get()));
    settle();
    ASSERT_EQ(requestsTo(kClaim).size(), 1u);
    EXPECT_EQ(requestsTo(kClaim)[0].parameters.at("activityid").asString(), "8");
    EXPECT_TRUE(requestsTo(kOrder).empty());
    // The received goods show; closing the dialog loads the current tab again.
    auto* reward = dynamic_cast<PopLandesDialog*>(shop->presentedViewController());
    ASSERT_NE(reward, nullptr);
    driver.advance(0.35);
    EXPECT_NE(driver.findByText("Gold"), nullptr);
    size_t loads = requestsTo(kSponsor).size();
    ASSERT_TRUE(driver.tap(reward->root_title.get()));
    driver.advance(0.35);
    settle();
    EXPECT_EQ(requestsTo(kSponsor).size(), loads + 1);
    EXPECT_EQ(shop->presentedViewController(), nullptr);
}

TEST_F(LandscapeShop, SponsorOrderThatIsFreeClaimsAndKeepsTheShopAPaidOneCloses) {
    open();
    shop->ZzlbBtn_onclick();
    settle();
    ASSERT_EQ(shop->zzlb_is_pay, 1);
    server.reply(kOrder, {200, "application/json", R"({"code":1,"data":{"orderid":"O1","is_free":"1"}})"});
    server.reply(kClaim, {200, "application/json", R"({"code":1,"data":{"goodslist":[]}})"});
    ASSERT_TRUE(driver.tap(shop->ZzlbLqBtn.get()));
    ASSERT_TRUE(runUntil([&] { return !requestsTo(kClaim).empty(); }));
    settle();
    auto order = requestsTo(kOrder).at(0).parameters;
    EXPECT_EQ(order.at("activityid").asString(), "8");
    EXPECT_EQ(order.at("goods_id").asString(), "5");
    EXPECT_EQ(order.at("amount").asString(), "30");
    EXPECT_EQ(order.at("subids").asString(), "");
    EXPECT_TRUE(shop->isOnScreen());
    driver.advance(0.35);
    auto* reward = dynamic_cast<PopLandesDialog*>(shop->presentedViewController());
    ASSERT_NE(reward, nullptr) << "an empty reward list still shows the dialog";
    EXPECT_EQ(reward->collectionView->itemCount(), 0u);
    ASSERT_TRUE(driver.tap(reward->root_view.get()));
    driver.advance(0.35);
    settle();

    server.reply(kOrder, {200, "application/json", R"({"code":1,"data":{"orderid":"O2","is_free":0}})"});
    server.hold(kOrder);
    ASSERT_TRUE(driver.tap(shop->ZzlbLqBtn.get()));
    EXPECT_TRUE(shop->isOnScreen()) << "nothing closes before the order's reply";
    server.release(kOrder);
    ASSERT_TRUE(runUntil([&] { return !shop->isOnScreen(); }));
    EXPECT_EQ(requestsTo(kOrder).size(), 2u);
}

// One sponsor order or claim per intent, as in the portrait shop.
TEST_F(LandscapeShop, ASponsorOrderInFlightTakesNoSecondTap) {
    open();
    struct Case {
        const char* name;
        const char* root;
        const char* orderReply;  // answered at once, when not the held one
        const char* held;
        const char* heldReply;
        size_t orders, claims;
    };
    const Case cases[] = {
        {"a bought gift's claim", R"([{"isbuy":1,"isreceive":0}])", nullptr, kClaim, R"({"code":0})", 0, 1},
        {"a free order's claim", R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}])",
         R"({"code":1,"data":{"orderid":"O1","is_free":"1"}})", kClaim, R"({"code":0})", 1, 1},
        {"a refused order", R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}])", nullptr, kOrder,
         R"({"code":0,"msg":"已售罄"})", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(kSponsor, {200, "application/json", sponsorReply(c.root)});
        shop->ZzlbBtn_onclick();
        settle();
        if (c.orderReply) server.reply(kOrder, {200, "application/json", c.orderReply});
        server.reply(c.held, {200, "application/json", c.heldReply});
        server.hold(c.held);
        const size_t orders = requestsTo(kOrder).size(), claims = requestsTo(kClaim).size();
        ASSERT_TRUE(driver.tap(shop->ZzlbLqBtn.get()));
        ASSERT_TRUE(runUntil([&] { return requestsTo(c.held).size() == (c.held == kOrder ? orders : claims) + 1; }));
        driver.tap(shop->ZzlbLqBtn.get());
        shop->zzlbOnclick();
        driver.advance(0.1);
        EXPECT_FALSE(shop->ZzlbLqBtn->isEnabled()) << "off while the request is out";
        server.release(c.held);
        ASSERT_TRUE(runUntil([&] { return shop->ZzlbLqBtn->isEnabled(); }));
        settle();
        EXPECT_EQ(requestsTo(kOrder).size() - orders, c.orders) << "orders for the taps";
        EXPECT_EQ(requestsTo(kClaim).size() - claims, c.claims) << "claims for the taps";
    }
    EXPECT_NE(driver.findByText("已售罄"), nullptr);
}

// One free-gift claim per intent: while the server holds the claim, more
// taps on the gift box send nothing.
TEST_F(LandscapeShop, AFreeGiftClaimInFlightTakesNoSecondTap) {
    open();
    server.reply(kFree, {200, "application/json", R"({"code":0})"});
    server.hold(kFree);
    ASSERT_TRUE(driver.tap(shop->rootGiftImge.get()));
    ASSERT_TRUE(runUntil([&] { return requestsTo(kFree).size() == 1; }));
    driver.tap(shop->rootGiftImge.get());
    shop->rightgiftOnclick();
    driver.advance(0.1);
    server.release(kFree);
    settle();
    EXPECT_EQ(requestsTo(kFree).size(), 1u) << "one claim for the taps";
    ASSERT_TRUE(driver.tap(shop->rootGiftImge.get()));
    ASSERT_TRUE(runUntil([&] { return requestsTo(kFree).size() == 2; })) << "ready again after the reply";
    settle();
}

TEST_F(LandscapeShop, FreeGiftBoxClaimsWithTheTabsActivityType) {
    open();
    server.reply(kFree, {200, "application/json", R"({"code":1,"data":{"goodslist":[{"goodsname":"Box","goodsnum":1}]}})"});
    const int types[] = {1, 2, 10};
    const char* loads[] = {kTimed, kSponsor, kLimited};
    ui::Button* tabs[] = {shop->XslbBtn.get(), shop->ZzlbBtn.get(), shop->XglbBtn.get()};
    for (int tab = 0; tab < 3; ++tab) {
        ASSERT_TRUE(driver.tap(tabs[tab]));
        settle();
        size_t before = server.received().size();
        ASSERT_TRUE(driver.tap(shop->rootGiftImge.get()));
        settle();
        EXPECT_EQ(requestsTo(kFree).back().parameters.at("acttype").asInt(), types[tab]);
        auto* reward = dynamic_cast<PopLandesDialog*>(shop->presentedViewController());
        ASSERT_NE(reward, nullptr);
        driver.advance(0.35);
        ASSERT_TRUE(driver.tap(reward->root_view.get()));
        driver.advance(0.35);
        settle();
        // Closing the reward dialog loads the current tab.
        auto received = server.received();
        ASSERT_EQ(received.size(), before + 2);
        EXPECT_EQ(received.back().path, loads[tab]);
    }
}

TEST_F(LandscapeShop, TimedGiftRowsPickThreePropsAndOrderThem) {
    open();
    ASSERT_NE(row(0), nullptr);
    ASSERT_NE(row(1), nullptr);
    EXPECT_EQ(row(0)->xslb_title_layout->text(), "First");
    EXPECT_EQ(row(0)->xslb_item_button->currentTitle(), "6元购买");
    EXPECT_EQ(row(1)->xslb_item_button->currentTitle(), "0元购买");
    auto slotTexts = [&](size_t index) {
        return std::vector<std::string>{row(index)->slotLabel[0]->text(), row(index)->slotLabel[1]->text(),
                                        row(index)->slotLabel[2]->text()};
    };
    auto pickFirst = [&](size_t index, int slot) {
        ASSERT_TRUE(driver.tap(row(index)->slotBackground[slot - 1].get())) << slot;
        auto* pop = dynamic_cast<XslbAdditemLandes*>(shop->presentedViewController());
        ASSERT_NE(pop, nullptr) << slot;
        driver.advance(0.35);
        auto* first = dynamic_cast<SxlbPocCell*>(pop->collectionView->cellForItem(0));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(driver.tap(first->Image_View.get()));
        driver.advance(0.35);
        EXPECT_EQ(shop->presentedViewController(), nullptr) << "the pop closes after the pick";
    };

    // Slot 2 first: the pop offers the group's own three props.
    pickFirst(0, 2);
    EXPECT_EQ(shop->itempost, 2);
    EXPECT_EQ(shop->listData.size(), 3u);
    EXPECT_EQ(slotTexts(0), (std::vector<std::string>{"道具", "道具", "道具"})) << "a prop named like the placeholder";
    // Slot 1 empty: the prop in slot 2 is still left out.
    pickFirst(0, 1);
    EXPECT_EQ(shop->listData.size(), 2u);
    EXPECT_EQ(slotTexts(0), (std::vector<std::string>{"B", "道具", "道具"}));
    EXPECT_EQ(slotTexts(1), (std::vector<std::string>(3, "道具"))) << "the other row keeps its slots";

    // Two of three picked: the buy tap asks for three and sends nothing,
    // though every caption reads like a name.
    ASSERT_TRUE(driver.tap(row(0)->xslb_item_button.get()));
    EXPECT_NE(driver.findByText("必须选择三个道具！"), nullptr);
    pickFirst(0, 3);
    EXPECT_EQ(shop->listData.size(), 1u);
    // Nothing left for any slot: a toast, no pop.
    ASSERT_TRUE(driver.tap(row(0)->slotBackground[0].get()));
    EXPECT_TRUE(shop->listData.empty());
    EXPECT_NE(driver.findByText("没有更多可选道具！"), nullptr);
    EXPECT_EQ(shop->presentedViewController(), nullptr);
    // Rows that do not exist are ignored.
    shop->transferData(giftbag::GroupModel{}, 9);
    shop->transferData(giftbag::GroupModel{}, -1);
    settle();
    EXPECT_TRUE(requestsTo(kOrder).empty());

    ASSERT_TRUE(driver.tap(row(0)->xslb_item_button.get()));
    EXPECT_FALSE(shop->isOnScreen()) << "the shop closes right after the order is placed";
    ASSERT_TRUE(runUntil([&] { return !requestsTo(kOrder).empty(); }));
    auto order = requestsTo(kOrder).at(0).parameters;
    EXPECT_EQ(order.at("activityid").asString(), "31");
    EXPECT_EQ(order.at("goods_id").asString(), "100");
    EXPECT_EQ(order.at("subids").asString(), "[12,11,13]");
    EXPECT_EQ(order.at("amount").asString(), "6.50");
}

TEST_F(LandscapeShop, SlotTapsWithoutPropsDoNothing) {
    server.reply(kTimed, {200, "application/json",
                          R"({"code":1,"data":{"rootlist":[{"goodsid":"100"}],"sublist":[]}})"});
    open();
    ASSERT_NE(row(0), nullptr);
    ASSERT_TRUE(driver.tap(row(0)->slotBackground[1].get()));
    EXPECT_EQ(shop->itempost, 2);
    EXPECT_EQ(shop->presentedViewController(), nullptr);
    EXPECT_EQ(driver.findByText("没有更多可选道具！"), nullptr);
}

TEST_F(LandscapeShop, PurchaseLimitRowsShowTheirGiftAndOrderIt) {
    XglbLandesCell::nowMilliseconds = [] { return int64_t(1000) * 60; };
    open();
    ASSERT_TRUE(driver.tap(shop->XglbBtn.get()));
    settle();
    auto* first = dynamic_cast<XglbLandesCell*>(shop->XglbTableView->cellForRow(0));
    auto* second = dynamic_cast<XglbLandesCell*>(shop->XglbTableView->cellForRow(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->title_label->text(), "Row one");
    EXPECT_EQ(first->end_time->text(), "1天0小时59分");  // 90,000 s less one minute
    EXPECT_EQ(second->end_time->text(), "0天0小时0分");  // no end time: over
    EXPECT_EQ(first->collectionView->itemCount(), 2u);
    EXPECT_EQ(second->collectionView->itemCount(), 0u) << "no goods: an empty strip";
    auto* goods = dynamic_cast<XglbItemColl*>(first->collectionView->cellForItem(0));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodnamelabel->text(), "G1");
    EXPECT_EQ(goods->good_num->text(), "2");
    // The shop's constraints: the row's box and title between the tab's bar insets.
    ui::Rect bar = inWindow(shop->XglbtitleLaytout.get());
    EXPECT_EQ(inWindow(first->backView.get()).x, bar.x + 10);
    EXPECT_EQ(inWindow(first->backView.get()).maxX(), bar.maxX() - 15);
    EXPECT_EQ(inWindow(first->title_label.get()).maxX(), bar.maxX() - 15);
    EXPECT_EQ(first->Btnpay->frame(), (ui::Rect{first->backView->frame().width - 90, 50, 80, 35}));

    // A gift with no numeric ids orders "0"s; the shop closes at once.
    ASSERT_TRUE(driver.tap(second->Btnpay.get()));
    EXPECT_FALSE(shop->isOnScreen());
    ASSERT_TRUE(runUntil([&] { return !requestsTo(kOrder).empty(); }));
    auto order = requestsTo(kOrder).at(0).parameters;
    EXPECT_EQ(order.at("activityid").asString(), "42");
    EXPECT_EQ(order.at("goods_id").asString(), "0");
    EXPECT_EQ(order.at("amount").asString(), "0");
    EXPECT_EQ(order.at("subids").asString(), "");
}

TEST_F(LandscapeShop, PaymentResultIsReadOnTheMainQueueForTheCurrentTab) {
    open();
    auto& center = platform::NotificationCenter::defaultCenter();
    server.reply(kClaim, {200, "application/json", R"({"code":0})"});
    // Posted from another thread, as the payment provider does.
    std::thread poster([&] { center.post("creatOrderCallBack", nullptr, {{"code", ge::Value(1)}}); });
    poster.join();
    EXPECT_EQ(requestsTo(kTimed).size(), 1u) << "nothing before the main queue runs";
    settle();
    EXPECT_EQ(requestsTo(kTimed).size(), 2u);
    EXPECT_NE(driver.findByText("购买成功，请到邮件查收！"), nullptr);

    ASSERT_TRUE(driver.tap(shop->ZzlbBtn.get()));
    settle();
    size_t sponsorLoads = requestsTo(kSponsor).size();
    center.post("creatOrderCallBack", nullptr, {{"code", ge::Value("1")}});
    settle();
    EXPECT_EQ(requestsTo(kClaim).size(), 1u) << "tab 2 claims the sponsor gift";
    EXPECT_EQ(requestsTo(kSponsor).size(), sponsorLoads) << "and does not load again";

    ASSERT_TRUE(driver.tap(shop->XglbBtn.get()));
    settle();
    center.post("creatOrderCallBack", nullptr, {{"code", ge::Value(1)}});
    settle();
    EXPECT_EQ(requestsTo(kLimited).size(), 2u);

    for (ui::Button* tab : {shop->XslbBtn.get(), shop->ZzlbBtn.get(), shop->XglbBtn.get()}) {
        ASSERT_TRUE(driver.tap(tab));
        settle();
        driver.advance(2);  // earlier toasts go
        center.post("creatOrderCallBack", nullptr, {{"code", ge::Value(0)}});
        settle();
        EXPECT_NE(driver.findByText("玩家充值失败"), nullptr);
    }

    // A closed shop stops listening.
    size_t before = center.observerCount("creatOrderCallBack");
    shop = nullptr;
    host->dismissViewController(false);
    driver.pass();
    EXPECT_EQ(center.observerCount("creatOrderCallBack"), before - 1);
}

TEST_F(LandscapeShop, CloseMarkDismissesTheShop) {
    open();
    ASSERT_TRUE(driver.tap(shop->rootColse.get()));
    driver.advance(0.35);
    EXPECT_FALSE(shop->isOnScreen());
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace screentest
