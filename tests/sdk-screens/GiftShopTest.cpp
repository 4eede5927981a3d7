// The portrait gift-bag shop against the local SDK server: one load per tab,
// the records of each reply, the sponsor button, free-gift claims, timed-gift
// picks and orders, and the payment result.
#include <thread>

#include "ScreensFixture.h"
#include "app/NotificationCenter.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/giftbag/DiscountGiftBag.h"
#include "operations/pay/Biz.h"

namespace screentest {
namespace {

// The trailing question mark is part of each path: the same constant keys the scripted reply and
// the lookup of received requests, so both have to use it unchanged.
constexpr const char* kTimed = "/v1/game/timeactinfo?";
constexpr const char* kSponsor = "/v1/game/sponsoractinfo?";
constexpr const char* kLimited = "/v1/game/purchaseLimitActList?";
constexpr const char* kStore = "/v1/game/infinitepayactivity?";
constexpr const char* kOrder = "/v1/game/orderGift?";

// Two gifts with their items: three items belong to gift 100 and one to gift 200, so a mix-up of
// groups changes the counts. One price is text and the other a fraction, to cover both forms a
// price can arrive in.
const char* kTimedReply = R"({"code":1,"data":{"headtitle":"Timed","intro":"Pick three","hasgift":1,"activityid":"31",)"
                          R"("rootlist":[{"goodsid":"100","price":"6","goodsname":"Pack"},{"goodsid":"200","price":12.5}],)"
                          R"("sublist":[{"goodsid":"11","parentid":"100","goodsname":"A","icon":"http://x/a.png"},)"
                          R"({"goodsid":"12","parentid":"100","goodsname":"B"},{"goodsid":"13","parentid":"100","goodsname":"C"},)"
                          R"({"goodsid":"21","parentid":"200","goodsname":"Z"}]}})";

// Prepares a player, the box pictures and a reply for every tab, and opens the shop over a host
// controller. By default only the timed tab succeeds; a test that needs another tab scripts that
// reply before switching to it.
class GiftShop : public ScreensFixture {
protected:
    void SetUp() override {
        // Runs first because the temporary folder and the local server used below come from the
        // base fixture.
        ScreensFixture::SetUp();
        // Both pictures must exist for the gift box to have an image; the tests tell its two
        // states apart by the path of the file.
        for (const char* name : {"gm_store_box.png", "gm_store_box1.png"})
            temp.write(std::string("bundle/") + name, solidPng(4, 4, 10, 20, 30));
        // These ids are read back from the requests, for example "s-1" as server_id.
        PreservationData::saveNSStringValueWith(std::string("s-1"), "server_id");
        PreservationData::saveNSStringValueWith(std::string("g-9"), "game_id");
        PreservationData::saveNSStringValueWith(std::string("r-7"), "role_id");
        server.reply(kTimed, {200, "application/json", kTimedReply});
        // Code 0 is a refusal, so a tab without its own script loads nothing.
        server.reply(kSponsor, {200, "application/json", R"({"code":0})"});
        server.reply(kLimited, {200, "application/json", R"({"code":0})"});
        server.reply(kStore, {200, "application/json", R"({"code":0})"});
    }
    void TearDown() override {
        // Lets go of the shop while the server and the driver of the base fixture still exist.
        shop = nullptr;
        ScreensFixture::TearDown();
    }
    // A host controller presents the shop (so closing it has somewhere to go).
    void open() {
        host = ui::make<ui::ViewController>();
        // A failed ASSERT here leaves this helper but not the calling test, which would then go on
        // with whatever has been set up.
        ASSERT_TRUE(driver.present(host.get()));
        shop = ui::make<DiscountGiftBag>();
        ASSERT_TRUE(host->presentViewController(shop.get(), false));
        driver.pass();
        ASSERT_TRUE(settle());
    }
    ge::RefPtr<ui::ViewController> host;
    // A counted reference, so the tests may still read the shop's fields after it has left the
    // screen.
    ge::RefPtr<DiscountGiftBag> shop;
};

// Opens the shop, then taps through to the store and the limited gifts, counting the requests per
// path. Along the way it checks the parameters sent, the records kept and which parts of the
// screen each tab shows.
TEST_F(GiftShop, EachTabSendsOneLoadAndFillsItsRecords) {
    open();
    ASSERT_EQ(requestsTo(kTimed).size(), 1u) << "the shop opens on the timed gifts";
    EXPECT_EQ(requestsTo(kTimed)[0].parameters.at("acttype").asInt(), 1);
    EXPECT_EQ(requestsTo(kTimed)[0].parameters.at("server_id").asString(), "s-1");
    EXPECT_EQ(shop->zklb_title_label->text(), "Timed");
    EXPECT_EQ(shop->xslb_info_label->text(), "Pick three");
    // Kept as text, ready to go back to the server with an order.
    EXPECT_EQ(shop->xslb_activity_id, "31");
    ASSERT_EQ(shop->xslbdataArray.size(), 2u);
    EXPECT_EQ(shop->xslbItemdataArray.size(), 4u);
    EXPECT_FALSE(shop->mGiftRig->isHidden());
    ASSERT_NE(shop->mGiftRig->image(), nullptr);
    EXPECT_NE(shop->mGiftRig->image()->path().find("gm_store_box.png"), std::string::npos) << "a gift is waiting";

    // The code is sent as text here and as a number in the timed reply; both count as success. The
    // list holds a stray string between two dictionaries, and only the dictionaries become
    // records.
    server.reply(kStore, {200, "application/json",
                          R"({"code":"1","data":{"activity_id":77,"hasgift":0,"click_num":3,"intro":"x",)"
                          R"("show":[{"click":1,"id":5,"price":30},"junk",{"click":0}]}})"});
    ASSERT_TRUE(driver.tap(shop->mGift.get()));
    settle();
    auto store = requestsTo(kStore);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].parameters.at("act_type").asInt(), 11);
    EXPECT_EQ(store[0].parameters.at("online_time").asInt(), 11);
    EXPECT_EQ(store[0].parameters.at("activity_id").asInt(), 99999);
    EXPECT_EQ(store[0].parameters.at("game_id").asString(), "g-9");
    EXPECT_EQ(store[0].parameters.at("role_id").asString(), "r-7");
    // The id arrived as the number 77 and is kept as text, as on the timed tab.
    EXPECT_EQ(shop->mActivity_id, "77");
    EXPECT_EQ(shop->wxscdataArray.size(), 2u) << "entries that are not dictionaries are skipped";
    EXPECT_EQ(shop->wxsc_t_num->text(), "3");
    // Store tiers: the price, and the glow only for a tier that can be chosen.
    auto* tier = dynamic_cast<WxscCell*>(shop->mCollectionView->cellForItem(0));
    // The junk entry leaves no gap: this is the third entry of the reply, the one with click 0.
    auto* plain = dynamic_cast<WxscCell*>(shop->mCollectionView->cellForItem(1));
    ASSERT_NE(tier, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(tier->price_label->text(), "30");
    EXPECT_FALSE(tier->webView->isHidden());
    EXPECT_TRUE(plain->webView->isHidden());
    EXPECT_EQ(shop->zklb_title_label->text(), "无限刷充");
    EXPECT_FALSE(shop->wxsc_rig_view->isHidden());
    // With hasgift 0 the other box picture is shown.
    EXPECT_NE(shop->mGiftRig->image()->path().find("gm_store_box1.png"), std::string::npos);

    // A refused load hides the gift box and keeps the records; tab 3 also
    // hides its table.
    ASSERT_TRUE(driver.tap(shop->mupRole.get()));
    settle();
    EXPECT_EQ(requestsTo(kLimited).size(), 1u);
    EXPECT_TRUE(shop->mGiftRig->isHidden());
    EXPECT_TRUE(shop->mTableview->isHidden());
    EXPECT_TRUE(shop->wxsc_rig_view->isHidden());
    // The two store records from before survive the refused load.
    EXPECT_EQ(shop->wxscdataArray.size(), 2u);
}

// Feeds the sponsor tab one reply per row and checks the button's title, whether it takes touches,
// and the state behind it. The rows run in order on one shop, and the {"isbuy":2} row depends on
// that: it matches no rule and keeps what the row before it left.
TEST_F(GiftShop, SponsorButtonFollowsBuyAndReceiveStates) {
    open();
    struct Case {
        // Placed as it stands after "rootlist":, so a row can also send null, text or a dictionary
        // where a list is expected.
        const char* root;
        const char* title;
        bool touches;
        // 1 buy, 2 already received, 3 ready to claim, 0 nothing to sell. In state 0 the title
        // still says buy, so the title alone does not tell whether an order can be made.
        int state;
    } cases[] = {
        {R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}])", "购买", true, 1},
        {R"([{"isbuy":1,"isreceive":1}])", "已领取", false, 2},
        {R"([{"isbuy":"1","isreceive":0}])", "一键领取", true, 3},
        {R"([{"isbuy":0,"isreceive":1}])", "一键领取", true, 3},
        {R"([{"isbuy":2,"isreceive":0}])", "一键领取", true, 3},  // unchanged from the case before
        // Nothing to sell: no first entry, or one without goods or a price
        // (zero is none).
        {R"([])", "购买", false, 0},
        {R"(null)", "购买", false, 0},
        {R"("none")", "购买", false, 0},
        {R"({"isbuy":0,"goodsid":"5","price":"30"})", "购买", false, 0},
        {R"([{"isbuy":0,"isreceive":0,"price":"30"}])", "购买", false, 0},
        {R"([{"isbuy":0,"isreceive":0,"goodsid":"5"}])", "购买", false, 0},
        {R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"12abc"}])", "购买", false, 0},
        {R"([{"isbuy":0,"isreceive":0,"goodsid":"5","price":"0.00"}])", "购买", false, 0},
    };
    for (const Case& c : cases) {
        server.reply(kSponsor, {200, "application/json",
                                std::string(R"({"code":1,"data":{"activityid":"8","sublist":[{"goodsid":"1"}],"rootlist":)") +
                                    c.root + "}}"});
        // Loads the tab again, which applies the reply scripted just above.
        shop->zzlbBtnOnclick();
        settle();
        EXPECT_EQ(shop->zzlb_btn_pay->currentTitle(), c.title) << c.root;
        EXPECT_EQ(shop->zzlb_btn_pay->isUserInteractionEnabled(), c.touches) << c.root;
        EXPECT_EQ(shop->zzlb_is_pay, c.state) << c.root;
        // Even with nothing to sell the button stays visible; it only stops taking touches.
        EXPECT_FALSE(shop->zzlb_btn_pay->isHidden());
    }
    EXPECT_EQ(shop->zz_lb_activityid, "8");
    EXPECT_EQ(shop->zzlbItemdataArray.size(), 1u);
    // A gift that cannot be sold orders nothing.
    shop->zzlbOnclick();
    settle();
    // The last row left state 0, and the action was called directly, past the disabled button: the
    // action itself has to refuse.
    EXPECT_TRUE(requestsTo(kOrder).empty());

    // The grid shows the sponsor goods as cards.
    server.reply(kSponsor, {200, "application/json",
                            R"({"code":1,"data":{"sublist":[{"goodsname":"钻石","goodsnum":100},{"goodsname":"金币"}]}})"});
    shop->zzlbBtnOnclick();
    settle();
    auto* card = dynamic_cast<ZzlbCell*>(shop->mCollectionView->cellForItem(0));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Title_label->text(), "钻石");
    // The card joins name and count with an x, and shows the count alone in its own label as well.
    EXPECT_EQ(card->Godsname_label->text(), "钻石x100");
    EXPECT_EQ(card->good_num->text(), "100");
    // The second entry has no goodsnum and still gets a card.
    EXPECT_NE(shop->mCollectionView->cellForItem(1), nullptr);
}

// Follows a free order from the tap over the claim and the reward dialog to the reload, then a
// paid order, which closes the shop instead.
TEST_F(GiftShop, SponsorOrdersAndClaims) {
    open();
    // The id "5x" goes out as its leading number 5, while the price keeps its two decimals in the
    // amount.
    server.reply(kSponsor, {200, "application/json",
                            R"({"code":1,"data":{"activityid":"8","rootlist":[{"isbuy":0,"isreceive":0,"goodsid":"5x","price":"30.00"}]}})"});
    shop->zzlbBtnOnclick();
    settle();
    // A free order is claimed at once and the shop stays.
    server.reply(kOrder, {200, "application/json", R"({"code":1,"data":{"orderid":"O1","is_free":"1"}})"});
    server.reply("/v1/game/receiveGift?",
                 {200, "application/json", R"({"code":1,"data":{"goodslist":[{"goodsname":"Gold","goodsnum":"5"}]}})"});
    // Saved before the tap, because the claim sends this id as chl_uid.
    PreservationData::saveNSStringValueWith(std::string("u-3"), "uid");
    ASSERT_TRUE(driver.tap(shop->zzlb_btn_pay.get()));
    // The claim goes out by itself once the order's reply says is_free, so one tap leads to two
    // requests in a row.
    ASSERT_TRUE(runUntil([&] { return !requestsTo("/v1/game/receiveGift?").empty(); }));
    settle();
    auto order = requestsTo(kOrder).at(0).parameters;
    EXPECT_EQ(order.at("activityid").asString(), "8");
    EXPECT_EQ(order.at("goods_id").asString(), "5");
    EXPECT_EQ(order.at("amount").asString(), "30.00");
    // A sponsor gift has no items to choose, so the list is sent empty rather than left out.
    EXPECT_EQ(order.at("subids").asString(), "");
    auto claim = requestsTo("/v1/game/receiveGift?").at(0).parameters;
    EXPECT_EQ(claim.at("activityid").asString(), "8");
    EXPECT_EQ(claim.at("chl_uid").asString(), "u-3");
    EXPECT_EQ(shop->PopDateArray.size(), 1u);
    EXPECT_TRUE(shop->isOnScreen());
    // The reward dialog shows the goods; closing it loads the tab again.
    auto* reward = dynamic_cast<PopDialog*>(shop->presentedViewController());
    ASSERT_NE(reward, nullptr);
    // Gives the reward dialog time to come up before its text is looked for and its panel tapped.
    driver.advance(0.35);
    EXPECT_NE(driver.findByText("Gold"), nullptr);
    // Counted just before the close, so the check below sees only the one load the close causes.
    size_t loads = requestsTo(kSponsor).size();
    ui::Rect panel = reward->root_view->frameInWindow();
    // The strip above the grid, since taps on the icons do not close this dialog.
    driver.tapAt({panel.x + 30, panel.y + 30});
    driver.advance(0.35);
    settle();
    EXPECT_EQ(requestsTo(kSponsor).size(), loads + 1);
    EXPECT_EQ(shop->presentedViewController(), nullptr);

    // A paid order closes the shop; the claim state sends no order.
    server.reply(kOrder, {200, "application/json", R"({"code":1,"data":{"orderid":"O2","is_free":0}})"});
    ASSERT_TRUE(driver.tap(shop->zzlb_btn_pay.get()));
    ASSERT_TRUE(runUntil([&] { return !shop->isOnScreen(); }));
    // The free order and this paid one; closing the shop has sent no further order.
    EXPECT_EQ(requestsTo(kOrder).size(), 2u);
}

// A refused or lost gift order is told to the player; the shop stays.
TEST_F(GiftShop, ARefusedGiftOrderTellsThePlayer) {
    open();
    // An entry that can be sold, so the tap below really sends an order.
    server.reply(kSponsor, {200, "application/json",
                            R"({"code":1,"data":{"activityid":"8","rootlist":[{"isbuy":0,"isreceive":0,"goodsid":"5","price":"30"}]}})"});
    shop->zzlbBtnOnclick();
    settle();
    // A refusal shows the server's own message. A failed request with a body that is no JSON has
    // none, so the built-in text is shown.
    const struct {
        int status;
        const char* body;
        const char* shown;
    } cases[] = {{200, R"({"code":0,"msg":"已售罄"})", "已售罄"}, {500, "oops", "下单失败,请稍后再试"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.reply(kOrder, {c.status, "application/json", c.body});
        ASSERT_TRUE(driver.tap(shop->zzlb_btn_pay.get()));
        ASSERT_TRUE(runUntil([&] { return driver.findByText(c.shown) != nullptr; }));
        EXPECT_TRUE(shop->isOnScreen());
        // Gives the message time to leave before the next row taps the button again.
        driver.advance(2);
    }
}

// One sponsor order or claim per intent: while the server holds the request
// (the order, a bought gift's claim, the claim that follows a free order), a
// second tap and a second press of the buy action send nothing; the reply
// makes the button ready again.
TEST_F(GiftShop, ASponsorOrderInFlightTakesNoSecondTap) {
    constexpr const char* kClaim = "/v1/game/receiveGift?";
    open();
    struct Case {
        const char* name;
        const char* root;
        const char* orderReply;  // answered at once, when not the held one
        // The path whose answer the server keeps back. It is one of the two path constants, which
        // lets the loop compare it with kOrder by address.
        const char* held;
        const char* heldReply;
        // Requests expected for the whole intent, extra taps included. The free order counts one
        // of each: the order is answered at once and the claim is held.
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
        server.reply(kSponsor, {200, "application/json",
                                std::string(R"({"code":1,"data":{"activityid":"8","rootlist":)") + c.root + "}}"});
        shop->zzlbBtnOnclick();
        settle();
        // Null means this row needs no order reply, or that its order is the held request,
        // answered with heldReply.
        if (c.orderReply) server.reply(kOrder, {200, "application/json", c.orderReply});
        server.reply(c.held, {200, "application/json", c.heldReply});
        // The request is still received and counted; only its answer waits for the release.
        server.hold(c.held);
        // Earlier rows' requests stay in the server's list, so the row is judged by the
        // difference.
        const size_t orders = requestsTo(kOrder).size(), claims = requestsTo(kClaim).size();
        ASSERT_TRUE(driver.tap(shop->zzlb_btn_pay.get()));
        // Waits until the held request has arrived, so the repeated taps really fall while it is
        // out.
        ASSERT_TRUE(runUntil([&] { return requestsTo(c.held).size() == (c.held == kOrder ? orders : claims) + 1; }));
        driver.tap(shop->zzlb_btn_pay.get());
        // The tap above meets a disabled button; this call goes past the button and checks that
        // the action itself also refuses.
        shop->zzlbOnclick();
        // Leaves time for a wrongly repeated request to be sent.
        driver.advance(0.1);
        EXPECT_FALSE(shop->zzlb_btn_pay->isEnabled()) << "off while the request is out";
        server.release(c.held);
        // The button has to come back after a refusal too, or the player could not try again.
        ASSERT_TRUE(runUntil([&] { return shop->zzlb_btn_pay->isEnabled(); }));
        settle();
        EXPECT_EQ(requestsTo(kOrder).size() - orders, c.orders) << "orders for the taps";
        EXPECT_EQ(requestsTo(kClaim).size() - claims, c.claims) << "claims for the taps";
    }
    EXPECT_NE(driver.findByText("已售罄"), nullptr);
}

// One free-gift claim per intent, as in the landscape shop.
TEST_F(GiftShop, AFreeGiftClaimInFlightTakesNoSecondTap) {
    constexpr const char* kFree = "/v1/game/receiveFreeGift?";
    open();
    server.reply(kFree, {200, "application/json", R"({"code":0})"});
    // Set before the first claim, so the reply cannot arrive between the two presses.
    server.hold(kFree);
    shop->rightgiftOnclick();
    ASSERT_TRUE(runUntil([&] { return requestsTo(kFree).size() == 1; }));
    // Calls the action directly, so the guard must be in the action and not in a disabled button.
    shop->rightgiftOnclick();
    driver.advance(0.1);
    server.release(kFree);
    settle();
    EXPECT_EQ(requestsTo(kFree).size(), 1u) << "one claim for the taps";
    shop->rightgiftOnclick();
    // Without this second claim, a guard that is never lifted would pass the check above.
    ASSERT_TRUE(runUntil([&] { return requestsTo(kFree).size() == 2; })) << "ready again after the reply";
    settle();
}

// Taps the four tab buttons in order, claims on each and compares the acttype sent with
// activityType of that tab. The two fixed values at the end pin the table itself, since the loop
// takes its expectation from the same function.
TEST_F(GiftShop, FreeGiftClaimsUseTheTabsActivityType) {
    open();
    server.reply("/v1/game/receiveFreeGift?", {200, "application/json", R"({"code":0})"});
    // Counts along with the button list, so the order of the buttons has to match tabs 1 to 4.
    int tab = 1;
    for (ui::Button* button : {shop->mInit.get(), shop->mlogin.get(), shop->mupRole.get(), shop->mGift.get()}) {
        ASSERT_TRUE(driver.tap(button));
        settle();
        shop->rightgiftOnclick();
        settle();
        // The newest request is the claim just made on this tab.
        EXPECT_EQ(requestsTo("/v1/game/receiveFreeGift?").back().parameters.at("acttype").asInt(),
                  DiscountGiftBag::activityType(tab))
            << tab;
        ++tab;
    }
    EXPECT_EQ(DiscountGiftBag::activityType(3), 10);
    EXPECT_EQ(DiscountGiftBag::activityType(4), 11);
}

// The shop's loads, free-gift claims and gift orders, and the pavilion's
// orders (Biz), are the player's own: each carries the token of the
// player's login, added by the request writer, and a server that answers
// only the session's owner serves them all.
TEST_F(GiftShop, EveryShopRequestCarriesTheSessionsToken) {
    // Logged in before the shop opens, because opening already sends the first load and that must
    // carry the token.
    logIn("tk-9");
    server.requireToken("/v1/game/", "tk-9");
    open();
    EXPECT_EQ(shop->xslbdataArray.size(), 2u) << "the timed gifts loaded";
    server.reply("/v1/game/receiveFreeGift?", {200, "application/json", R"({"code":0})"});
    shop->rightgiftOnclick();
    settle();
    server.reply(kOrder, {200, "application/json", R"({"code":1,"data":{"orderid":"O1","is_free":0}})"});
    // 0 while waiting, 1 on success, -1 on failure. Both callbacks change it, so the wait ends
    // quickly in either case and the check below tells them apart.
    int ordered = 0;
    Biz::sharedInstance()->doGiftorider(ge::Value("act-1"), ge::Value("goods-2"), ge::Value("6"), ge::Value(""),
                                        nullptr, [&](const ge::ValueMap&) { ++ordered; },
                                        [&](const ge::Value&) { ordered = -1; });
    ASSERT_TRUE(runUntil([&] { return ordered != 0; }));
    EXPECT_EQ(ordered, 1);
    for (const char* path : {kTimed, "/v1/game/receiveFreeGift?", kOrder}) {
        SCOPED_TRACE(path);
        // With no request on the path the loop below would check nothing and pass.
        ASSERT_FALSE(requestsTo(path).empty());
        for (const sdktest::ReceivedRequest& request : requestsTo(path)) {
            EXPECT_EQ(request.problem, "");
            EXPECT_EQ(request.parameters.at("token").asString(), "tk-9");
        }
    }
    // Requests outside the game's account scope carry no token.
    EXPECT_EQ(TKNetWorkManager::mergedParameters("/init?", {}).count("token"), 0u);
}

// Fills the three slots of the first gift through the pick dialog, tries to buy too early and to
// pick when nothing is left, and at last orders. The items offered shrink as slots fill: A, B and
// C for slot 1, B and C for slot 2, C for slot 3.
TEST_F(GiftShop, TimedGiftRowsPickThreeItemsAndOrderThem) {
    open();
    // Looked up anew at each use, so the test does not hold on to a cell the table may have
    // replaced after a pick.
    auto row = [&](size_t index) { return dynamic_cast<GroupCell*>(shop->mTableview->cellForRow(index)); };
    auto slotTexts = [&](GroupCell* cell) {
        return std::vector<std::string>{cell->slotLabel[0]->text(), cell->slotLabel[1]->text(),
                                        cell->slotLabel[2]->text()};
    };
    // Taps the slot, then the first icon of the pick dialog.
    auto pickFirst = [&](size_t index, int slot) {
        // Slots are numbered from 1 and the array from 0.
        ASSERT_TRUE(driver.tap(row(index)->slotBackground[slot - 1].get())) << slot;
        auto* dialog = dynamic_cast<XslbAdditemPopViewController*>(shop->presentedViewController());
        // A failure in here ends this helper only; the test itself carries on.
        ASSERT_NE(dialog, nullptr) << slot;
        driver.advance(0.35);
        auto* first = dynamic_cast<PopItemCell*>(dialog->collectionView->cellForItem(0));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(driver.tap(first->Image_View.get()));
        // Lets the dialog leave, so the next slot can open its own.
        driver.advance(0.35);
        EXPECT_EQ(shop->presentedViewController(), nullptr) << "the dialog closes after the pick";
    };
    ASSERT_NE(row(0), nullptr);
    ASSERT_NE(row(1), nullptr);
    EXPECT_EQ(row(0)->xslb_item_button->currentTitle(), "6元购买");
    EXPECT_EQ(row(1)->xslb_item_button->currentTitle(), "12元购买") << "12.5: the whole part";
    EXPECT_EQ(slotTexts(row(0)), (std::vector<std::string>(3, GroupCell::kEmptySlot)));

    // Slot 1 offers the group's three items, not the other group's.
    pickFirst(0, 1);
    // A is taken by slot 1, so the first icon now offered is B.
    pickFirst(0, 2);
    // Remembers the slot tapped last, which is where a pick is put.
    EXPECT_EQ(shop->itempost, 2);
    EXPECT_EQ(slotTexts(row(0)), (std::vector<std::string>{"A", "B", GroupCell::kEmptySlot}))
        << "an earlier slot keeps its pick";
    EXPECT_EQ(slotTexts(row(1)), (std::vector<std::string>(3, GroupCell::kEmptySlot))) << "the other row is untouched";

    // Buying with an empty slot asks for three items and sends nothing.
    ASSERT_TRUE(driver.tap(row(0)->xslb_item_button.get()));
    EXPECT_EQ(driver.alertMessage(), "必须选择三个道具");
    driver.tapAlertButton("取消");

    pickFirst(0, 3);
    // The list as it was when the third dialog opened: A and B were gone and C was left.
    EXPECT_EQ(shop->listData.size(), 1u) << "picked items are left out";
    // Every item taken: nothing left to offer for any slot.
    ASSERT_TRUE(driver.tap(row(0)->slotBackground[0].get()));
    EXPECT_TRUE(shop->listData.empty());
    EXPECT_EQ(driver.alertMessage(), "没有更多可选道具");
    driver.tapAlertButton("取消");
    // A row that does not exist is ignored.
    shop->transferData(giftbag::GroupModel{}, 9);
    // There are two rows, 0 and 1, so both 9 and -1 lie outside.
    shop->transferData(giftbag::GroupModel{}, -1);
    settle();
    EXPECT_TRUE(requestsTo(kOrder).empty());

    ASSERT_TRUE(driver.tap(row(0)->xslb_item_button.get()));
    // Waits for both effects, as the order's arrival at the server and the shop's closing need not
    // come in the same step.
    ASSERT_TRUE(runUntil([&] { return !shop->isOnScreen() && !requestsTo(kOrder).empty(); }));
    auto order = requestsTo(kOrder).at(0).parameters;
    EXPECT_EQ(order.at("activityid").asString(), "31");
    EXPECT_EQ(order.at("goods_id").asString(), "100");
    // The ids of A, B and C in slot order, written as a bracketed list inside a text.
    EXPECT_EQ(order.at("subids").asString(), "[11,12,13]");
    // The price "6" of the gift is sent with two decimals.
    EXPECT_EQ(order.at("amount").asString(), "6.00");
}

// Posts payment results by hand and counts the loads: code 0 changes nothing, success reloads the
// timed tab, and the store tab reacts to its own notification instead. It ends by checking that a
// closed shop is no longer an observer.
TEST_F(GiftShop, PaymentResultReloadsOnTheMainQueueAndIgnoresFailures) {
    open();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post("creatOrderCallBack", nullptr, {{"code", ge::Value(0)}});
    settle();
    EXPECT_EQ(requestsTo(kTimed).size(), 1u) << "a failed payment changes nothing";

    // Success is accepted as the text "1" as well as a number.
    center.post("creatOrderCallBack", nullptr, {{"code", ge::Value("1")}});
    // Still one load right after the post: the work is queued, so the post may come from another
    // thread without touching the screen there.
    EXPECT_EQ(requestsTo(kTimed).size(), 1u) << "applied on the main queue, not in the post";
    settle();
    EXPECT_EQ(requestsTo(kTimed).size(), 2u);
    EXPECT_NE(driver.findByText("购买成功，请到邮件查收！"), nullptr);

    // On the store tab a payment changes nothing.
    ASSERT_TRUE(driver.tap(shop->mGift.get()));
    settle();
    center.post("creatOrderCallBack", nullptr, {{"code", ge::Value(1)}});
    settle();
    // The one load is that of opening the tab; the payment has added none.
    EXPECT_EQ(requestsTo(kStore).size(), 1u);
    // The notification carries the address of a string, and only the value "wxdc" causes a load.
    // Both strings are still alive when the queue is worked off in settle.
    std::string added("wxdc"), other("other");
    center.post("wxscNotificationname", &added);
    center.post("wxscNotificationname", &other);
    settle();
    // Two posts, one more load: the one with "other" is ignored.
    EXPECT_EQ(requestsTo(kStore).size(), 2u);

    // A closed shop stops listening.
    size_t before = center.observerCount("creatOrderCallBack");
    // The test's own reference goes first; otherwise it would keep the shop alive past the
    // dismissal.
    shop = nullptr;
    host->dismissViewController(false);
    driver.pass();
    // Exactly one observer fewer: the shop's own.
    EXPECT_EQ(center.observerCount("creatOrderCallBack"), before - 1);
}

// Switches tabs while the first reply is held, then releases it. The reply still arrives, but it
// belongs to a tab that is no longer shown and must change neither the records nor the title.
TEST_F(GiftShop, ALateReplyOfAnotherTabIsDropped) {
    server.reply(kTimed, {200, "application/json", kTimedReply});
    // Has to come before the shop is presented, since presenting it sends the timed load.
    server.hold(kTimed);
    // The steps of open are repeated without its settle, because the tab must be changed while the
    // reply is still out.
    host = ui::make<ui::ViewController>();
    ASSERT_TRUE(driver.present(host.get()));
    shop = ui::make<DiscountGiftBag>();
    ASSERT_TRUE(host->presentViewController(shop.get(), false));
    driver.pass();
    ASSERT_TRUE(driver.tap(shop->mlogin.get()));  // the timed reply is still on its way
    server.release(kTimed);
    settle();
    EXPECT_TRUE(shop->xslbdataArray.empty());
    EXPECT_NE(shop->zklb_title_label->text(), "Timed");
}

}  // namespace
}  // namespace screentest
