// The payment chooser, gift orders and the store purchase against the local
// SDK server, which also plays the store's receipt verification.
#include "ScreensFixture.h"
#include "foundation/Crypto.h"
#include "operations/core/PreservationData.h"
#include "operations/pay/Biz.h"
#include "operations/pay/SDKPayView.h"
#include "operations/pay/YMApplePay.h"
#include "operations/widgets/SdkPresentation.h"

namespace screentest {
namespace {

namespace store = platform::store;

using PaymentChooser = ScreensFixture;

// Follows one order from the tap to the report. The chooser closes at the tap, before the server
// has answered, and the outcome comes later through `payResult`, so the callback must work when
// the chooser is already off the screen.
TEST_F(PaymentChooser, PayTapSendsOneOrderClosesAndReportsTheOutcome) {
    logIn();
    PreservationData::saveNSStringValueWith(std::string("r-77"), "role_id");
    server.reply("/pay/gamePay?", {200, "application/json", R"({"status":1,"time":1})"});
    auto chooser = ui::make<SDKPayView>();
    chooser->setPayData({{"money", ge::Value(6)}, {"order_no", ge::Value("A-1")}});
    std::vector<bool> outcomes;
    // Outcomes are collected in a list and not in a flag, so a second report would show in the
    // final comparison.
    chooser->payResult = [&](bool accepted, const ge::Value&) { outcomes.push_back(accepted); };
    ASSERT_TRUE(driver.present(chooser.get()));
    EXPECT_NE(driver.findByText("支付金额：6元"), nullptr);
    EXPECT_NE(driver.findByText("支付方式"), nullptr);
    ui::Rect panel = chooser->root_view->frame();
    // The panel is centred on the 375 × 667 screen: 18.75 from the left and 183.5 from the top.
    EXPECT_EQ(panel, (ui::Rect{(375 - 337.5) / 2, (667 - 300) / 2.0, 337.5, 300}));
    // The rows and the button lie inside the panel, stacked.
    EXPECT_LE(chooser->view_zfb->frame().maxX(), panel.width);
    // The positions are checked against each other, with gaps of 5 and 20, so a row may change its
    // height without breaking the test.
    EXPECT_EQ(chooser->view_wx->frame().y, chooser->view_zfb->frame().maxY() + 5);
    EXPECT_EQ(chooser->BtnPay->frame().y, chooser->view_wx->frame().maxY() + 20);

    ui::Button* pay = driver.findButton("支付");
    ASSERT_TRUE(driver.tap(pay));
    EXPECT_FALSE(chooser->isOnScreen()) << "closed at once";
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    // The result of this tap is ignored on purpose, since the button is no longer on the screen.
    // What counts is the number of orders after settling, which gives a wrongly sent second order
    // time to arrive.
    driver.tap(pay);  // no second order from the same chooser
    settle();
    auto orders = requestsTo("/pay/gamePay?");
    ASSERT_EQ(orders.size(), 1u);
    const ge::ValueMap& p = orders[0].parameters;
    // Neither payment row was tapped, so 1 is the way of paying that the chooser starts with.
    EXPECT_EQ(p.at("pay_type").asInt(), 1);
    EXPECT_EQ(p.at("token").asString(), "t");
    EXPECT_EQ(p.at("order_no").asString(), "A-1");
    EXPECT_EQ(p.at("money").asInt(), 6);
    EXPECT_EQ(p.at("role_id").asString(), "r-77");
    EXPECT_EQ(outcomes, (std::vector<bool>{true}));
}

TEST_F(PaymentChooser, CloseTapSendsNothingAndRefusedOrdersAreReported) {
    // No pay data is set here, so the chooser has to open without an amount.
    auto chooser = ui::make<SDKPayView>();
    ASSERT_TRUE(driver.present(chooser.get()));
    EXPECT_NE(driver.findByText("支付金额：元"), nullptr) << "no money: nothing between the texts";
    ASSERT_TRUE(driver.tap(driver.find("pay_close")));
    // Closing by this button takes some driven time, whereas the pay tap above takes the chooser
    // off the screen at once.
    driver.advance(0.3);
    EXPECT_FALSE(chooser->isOnScreen());
    settle();
    EXPECT_TRUE(requestsTo("/pay/gamePay?").empty());

    // No archive and no role: the order goes without them; a refusal and a
    // failed request are both heard.
    for (auto [status, body] : {std::pair{200, R"({"status":0})"}, std::pair{500, R"({"status":1})"}}) {
        // The body of the 500 says status 1, which would count as accepted if the HTTP status were
        // not looked at first.
        server.reply("/pay/gamePay?", {status, "application/json", body});
        auto next = ui::make<SDKPayView>();
        next->setPayData({{"money", ge::Value("6.00")}});
        std::optional<bool> outcome;
        next->payResult = [&](bool accepted, const ge::Value&) { outcome = accepted; };
        ASSERT_TRUE(driver.present(next.get()));
        ASSERT_TRUE(driver.tap(driver.findButton("支付")));
        ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome) << body;
        // Absent values must leave their keys out altogether; an empty text under the key would
        // fail here. The last request is read because both rounds add to the same record.
        EXPECT_EQ(requestsTo("/pay/gamePay?").back().parameters.count("token"), 0u);
        EXPECT_EQ(requestsTo("/pay/gamePay?").back().parameters.count("role_id"), 0u);
    }
}

TEST_F(PaymentChooser, GiftOrdersCarryTheRoleAndAUniqueOrderIdAndReportBothOutcomes) {
    // Each value names its own key, so two fields swapped in the request would be noticed.
    for (const char* key : {"uid", "server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                            "vip_level", "party_name"})
        PreservationData::saveNSStringValueWith(std::string("v-") + key, key);
    // Only code 1 on a successful HTTP answer is a success, and it may be a number or the text
    // "1". The text is compared strictly, so " 1" with a blank is refused, as are a missing code,
    // a 500 with code 1 and a body that is not JSON.
    struct Case {
        int status;
        const char* body;
        bool success;
    } cases[] = {
        {200, R"({"code":1,"data":{"orderid":"G1","extra":"e"}})", true},
        {200, R"({"code":"1","data":{"orderid":"G2"}})", true},
        {200, R"({"code":0,"msg":"sold out"})", false},
        {200, R"({"code":" 1"})", false},
        {200, R"({"msg":"no code"})", false},
        {500, R"({"code":1})", false},
        {200, "not json", false},
    };
    for (const Case& c : cases) {
        server.reply("/v1/game/orderGift?", {c.status, "application/json", c.body});
        // Counters catch a callback that comes twice, or both callbacks for one order. That is why
        // the test settles after the first callback before it compares them.
        int successes = 0, failures = 0;
        Biz::sharedInstance()->doGiftorider(ge::Value("act-1"), ge::Value("goods-2"), ge::Value("6"), ge::Value(""),
                                            nullptr, [&](const ge::ValueMap& reply) {
                                                ++successes;
                                                Biz::sharedInstance()->giftPay(reply);
                                            },
                                            [&](const ge::Value&) { ++failures; });
        ASSERT_TRUE(runUntil([&] { return successes + failures > 0; })) << c.body;
        settle();
        EXPECT_EQ(successes, c.success ? 1 : 0) << c.body;
        EXPECT_EQ(failures, c.success ? 0 : 1) << c.body;
    }
    // One request per case, the refused ones included, shows that a failed order is not sent again
    // by itself.
    auto orders = requestsTo("/v1/game/orderGift?");
    ASSERT_EQ(orders.size(), std::size(cases));
    const ge::ValueMap& p = orders[0].parameters;
    // The saved "uid" travels under the name `chl_uid`; the role's fields keep their saved names.
    EXPECT_EQ(p.at("chl_uid").asString(), "v-uid");
    EXPECT_EQ(p.at("activityid").asString(), "act-1");
    EXPECT_EQ(p.at("paytype").asInt(), 0);
    for (const char* key : {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                            "vip_level", "party_name"})
        EXPECT_EQ(p.at(key).asString(), std::string("v-") + key);
    EXPECT_EQ(p.at("goods_id").asString(), "goods-2");
    EXPECT_EQ(p.at("subids").asString(), "");
    EXPECT_EQ(p.at("amount").asString(), "6");
    // The cases run straight after each other, so this also needs ids that differ for orders
    // placed within a short time.
    EXPECT_NE(orders[0].parameters.at("cp_orderid").asInt64(), orders[1].parameters.at("cp_orderid").asInt64());
    EXPECT_GT(orders[1].parameters.at("cp_orderid").asInt64(), 1661409166119000LL);
}

// Runs purchases against the scripted store, with the local server giving the verification
// answers. `buy` starts a purchase and returns the codes its callback received. The store and the
// purchase manager are shared objects that outlive a test, so both are reset before and after each
// one.
class StorePurchase : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        store::Store::shared().reset();
        YMApplePay::shareIAPManager()->resetForTesting();
        // The current settings are copied and only the two verification addresses replaced. Both
        // point at the same server, so a first attempt and its sandbox repeat arrive under one
        // path and are counted together.
        SdkSettings settings = SdkSettings::current();
        settings.storeVerifyURL = server.baseURL();
        settings.storeSandboxVerifyURL = server.baseURL();
        SdkSettings::set(settings);
        store::Store::shared().addProduct({"gem.6", "Gems", "Six gems", "6.00"});
        server.reply("/v1/order/checkOrder?", {200, "application/json", R"({"code":1})"});
    }
    void TearDown() override {
        // Running work is finished first, while the server and the store's state still exist; a
        // late answer would otherwise meet a store that was already reset.
        settle();
        store::Store::shared().reset();
        YMApplePay::shareIAPManager()->resetForTesting();
        ScreensFixture::TearDown();
    }
    // Buys "gem.6" and collects the codes until `last` comes or the
    // purchase settles.
    std::vector<int64_t> buy(std::optional<int64_t> last) {
        // The callback holds a reference to this local list, so the purchase has to settle before
        // the function returns. Without `last` the settling alone decides when to stop. If the
        // expected code never comes, the wait gives up and the caller's comparison of the codes
        // fails.
        std::vector<int64_t> codes;
        YMApplePay::shareIAPManager()->addPurchWithProductID("gem.6", "cp-42", [&](int64_t code, const ge::Value& data) {
            EXPECT_EQ(data.getType(), ge::Value::Type::NONE);
            codes.push_back(code);
        });
        if (last) runUntil([&] { return !codes.empty() && codes.back() == *last; });
        settle();
        return codes;
    }
    // Waits, without running the main queue, until no request is running:
    // their answers are then queued on the main queue in the order they came.
    static bool requestsDone() {
        // The limit is 2000 rounds of 5 milliseconds, about 10 seconds, after which the result
        // tells whether requests are still running.
        for (int i = 0; i < 2000 && platform::URLSession::running() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return platform::URLSession::running() == 0;
    }
};

// A verification answer whose receipt holds the purchase "{T}".
constexpr const char* kVerified = R"({"status":0,"receipt":{"in_app":[{"transaction_id":"{T}"}]}})";

// The answer with "{T}" naming the store's next transaction.
std::string namingNext(std::string body) {
    // The id is that of the next transaction, so the answer must be prepared before the purchase
    // creates it, and after any reset of the store.
    const std::string id = store::Store::shared().nextTransactionIdentifier();
    // The search goes on from the place just replaced. It ends because an id such as "T9" does not
    // contain the placeholder itself.
    for (size_t at = body.find("{T}"); at != std::string::npos; at = body.find("{T}", at)) body.replace(at, 3, id);
    return body;
}

// Takes each way a purchase can end through the same steps: script the store, queue the
// verification answers, buy, then compare codes, requests and finished transactions.
TEST_F(StorePurchase, OutcomeTable) {
    // The two control bytes show that the receipt is sent as encoded bytes and not as plain text.
    const std::string receipt = "receipt bytes \x01\x02";
    // In this table 0 comes once for each verification sent, 4 follows a verified purchase and 3 a
    // failed verification. 1 is a failed purchase, 2 a cancelled one and 5 means that payments are
    // not allowed. A purchased transaction counts as finished only when its own id is found in the
    // receipt; otherwise it stays in the store's queue. Status 21007 leads to one repeat, and a
    // second 21007 ends in failure.
    struct Case {
        const char* what;
        bool allowed;
        std::optional<store::TransactionState> outcome;
        int errorCode;
        std::vector<const char*> verifyAnswers;
        std::vector<int64_t> codes;
        size_t verifications;
        bool finished;
        int httpStatus = 200;
    } cases[] = {
        {"not allowed", false, std::nullopt, 0, {}, {5}, 0, false},
        {"verified", true, store::TransactionState::Purchased, 0, {kVerified}, {0, 4}, 1, true},
        {"verified, newer form", true, store::TransactionState::Purchased, 0,
         {R"({"status":0,"latest_receipt_info":[{"transaction_id":"{T}"}]})"}, {0, 4}, 1, true},
        {"a server error's body", true, store::TransactionState::Purchased, 0, {kVerified}, {0, 3}, 1, false, 500},
        {"status 0 alone", true, store::TransactionState::Purchased, 0, {R"({"status":0})"}, {0, 3}, 1, false},
        {"another purchase's receipt", true, store::TransactionState::Purchased, 0,
         {R"({"status":0,"receipt":{"in_app":[{"transaction_id":"T9"}]}})"}, {0, 3}, 1, false},
        {"a receipt of the wrong kind", true, store::TransactionState::Purchased, 0,
         {R"({"status":0,"receipt":{"in_app":{"transaction_id":"{T}"}}})"}, {0, 3}, 1, false},
        {"test receipt", true, store::TransactionState::Purchased, 0, {R"({"status":21007})", kVerified}, {0, 0, 4}, 2, true},
        {"test receipt twice", true, store::TransactionState::Purchased, 0,
         {R"({"status":21007})", R"({"status":21007})"}, {0, 0, 3}, 2, false},
        {"refused receipt", true, store::TransactionState::Purchased, 0, {R"({"status":21002})"}, {0, 3}, 1, false},
        {"answer not JSON", true, store::TransactionState::Purchased, 0, {"<html>"}, {0, 3}, 1, false},
        {"cancelled", true, store::TransactionState::Failed, store::kErrorPaymentCancelled, {}, {2}, 0, true},
        {"failed", true, store::TransactionState::Failed, 0, {}, {1}, 0, true},
    };
    for (const Case& c : cases) {
        store::Store::shared().reset();
        // The product has to be added again after the reset, or the purchase would find nothing to
        // buy.
        store::Store::shared().addProduct({"gem.6", "Gems", "Six gems", "6.00"});
        YMApplePay::shareIAPManager()->resetForTesting();
        store::Store::shared().setCanMakePayments(c.allowed);
        ASSERT_TRUE(store::Store::shared().setReceipt(receipt));
        if (c.outcome) store::Store::shared().scriptOutcome(*c.outcome, c.errorCode);
        std::vector<sdktest::CannedReply> answers;
        // `namingNext` is called here, after the resets and before `buy`, so that the placeholder
        // gets the id this purchase will receive. With an HTTP status of 500 even a body that
        // verifies must not count.
        for (const char* body : c.verifyAnswers) answers.push_back({c.httpStatus, "application/json", namingNext(body)});
        if (!answers.empty()) server.replySequence("/verifyReceipt", answers);
        // The server's record grows over all cases, so each case compares the difference from
        // these two counts.
        size_t verifiedBefore = requestsTo("/verifyReceipt").size();
        size_t checksBefore = requestsTo("/v1/order/checkOrder?").size();

        // The last expected code marks the end of the wait; codes that come after it are still
        // collected while the purchase settles.
        auto codes = buy(c.codes.back());
        EXPECT_EQ(codes, c.codes) << c.what;
        auto verifications = requestsTo("/verifyReceipt");
        EXPECT_EQ(verifications.size() - verifiedBefore, c.verifications) << c.what;
        for (size_t i = verifiedBefore; i < verifications.size(); ++i)
            EXPECT_EQ(verifications[i].parameters.at("receipt-data").asString(), platform::crypto::base64Encode(receipt));
        // The order check is sent once for each purchase the store reports as made, also when its
        // verification then fails. It carries the order id, but not the receipt.
        bool purchased = c.outcome == store::TransactionState::Purchased;
        auto checks = requestsTo("/v1/order/checkOrder?");
        ASSERT_EQ(checks.size() - checksBefore, purchased ? 1u : 0u) << c.what;
        if (purchased) {
            EXPECT_EQ(checks.back().parameters.at("orderid").asString(), "cp-42");
            EXPECT_EQ(checks.back().parameters.at("acttype").asInt(), 3);
            EXPECT_EQ(checks.back().parameters.count("receipt"), 0u);
        }
        EXPECT_EQ(store::Store::shared().finishedTransactions().size(), c.finished ? 1u : 0u) << c.what;
        // When payments are not allowed, the purchase ends before the store is asked for its
        // products.
        EXPECT_EQ(store::Store::shared().productRequests(), c.allowed ? 1 : 0) << c.what;
    }
}

TEST_F(StorePurchase, LeftoverPurchasesAreVerifiedAndMissingReceiptsRefreshed) {
    // One receipt holding the leftover and the next three purchases.
    std::string holdingAll = R"({"status":0,"receipt":{"in_app":[)";
    // An id is one letter and a number, so dropping the letter gives the number to count on from.
    // If the next id were T5, the receipt would hold T5 to T8.
    const int next = std::stoi(store::Store::shared().nextTransactionIdentifier().substr(1));
    for (int i = 0; i < 4; ++i) holdingAll += (i ? "," : "") + std::string(R"({"transaction_id":"T)") + std::to_string(next + i) + "\"}";
    // This one answer serves several verifications in this test, which is why it holds the ids of
    // purchases that do not exist yet.
    server.replySequence("/verifyReceipt", {{200, "application/json", holdingAll + "]}}"}});
    // A purchase left in the queue is verified before the new one starts:
    // its verification goes out from the purchase call itself, before the
    // main queue has run (the store has answered nothing of the new one).
    // The new purchase's own verification would race it to the server, so
    // the leftover's answer is let in first, and the leftover is finished
    // first.
    store::Store::shared().setReceipt(std::string("r1"));
    store::PaymentTransaction* leftover =
        store::Store::shared().addPendingTransaction("gem.old", store::TransactionState::Purchased);
    // The id is copied now because the transaction will have been finished by the time it is
    // compared.
    std::string leftoverId = leftover->transactionIdentifier();
    std::vector<int64_t> codes;
    YMApplePay::shareIAPManager()->addPurchWithProductID("gem.6", "cp-42",
                                                         [&](int64_t code, const ge::Value&) { codes.push_back(code); });
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(requestsTo("/verifyReceipt").size(), 1u) << "the leftover's, sent without the main queue running";
    EXPECT_EQ(store::Store::shared().productRequests(), 1);
    // The three codes are the leftover's 4 and the new purchase's 0 and 4. Only from here on does
    // the main queue run, and the leftover's answer is already waiting in it.
    ASSERT_TRUE(runUntil([&] { return codes.size() == 3; }));
    ASSERT_TRUE(settle());
    // The leftover reports through the callback of the new purchase and without a 0 of its own.
    EXPECT_EQ(codes, (std::vector<int64_t>{4, 0, 4})) << "the leftover's success, then the new purchase's";
    auto finished = store::Store::shared().finishedTransactions();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0], leftoverId);
    EXPECT_EQ(requestsTo("/verifyReceipt").size(), 2u);

    // No receipt: a refresh, then the verification.
    store::Store::shared().setReceipt(std::nullopt);
    // The refresh supplies a receipt with other bytes than before, so the request below proves
    // that the new one was sent.
    store::Store::shared().scriptRefreshReceipt(std::string("fresh"));
    codes = buy(4);
    EXPECT_EQ(codes, (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(requestsTo("/verifyReceipt").back().parameters.at("receipt-data").asString(),
              platform::crypto::base64Encode("fresh"));
    // A refresh that fails: verification failed, the purchase kept.
    store::Store::shared().setReceipt(std::nullopt);
    store::Store::shared().scriptRefreshReceipt(std::nullopt);
    codes = buy(3);
    // There is no 0 in front, since without a receipt no verification begins.
    EXPECT_EQ(codes, (std::vector<int64_t>{3}));
    // The paid but unverified transaction stays in the queue, where a later purchase can verify it
    // as a leftover. The reset below removes it before the next part.
    EXPECT_EQ(store::Store::shared().transactions().size(), 1u);

    // An unknown product and a null product id.
    store::Store::shared().reset();
    YMApplePay::shareIAPManager()->resetForTesting();
    std::vector<int64_t> unknown;
    YMApplePay::shareIAPManager()->addPurchWithProductID("gem.none", "cp-1",
                                                         [&](int64_t code, const ge::Value&) { unknown.push_back(code); });
    runUntil([&] { return !unknown.empty(); });
    // A product the store does not know gives the same code as a failed purchase.
    EXPECT_EQ(unknown, (std::vector<int64_t>{1}));
    // With no product id the order id is still taken over, but the store is not asked: the one
    // product request counted below belongs to the unknown product.
    YMApplePay::shareIAPManager()->addPurchWithProductID(std::nullopt, "cp-2", nullptr);
    EXPECT_EQ(YMApplePay::shareIAPManager()->cpOredrid(), "cp-2");
    settle();
    EXPECT_EQ(store::Store::shared().productRequests(), 1);
}

}  // namespace
}  // namespace screentest
