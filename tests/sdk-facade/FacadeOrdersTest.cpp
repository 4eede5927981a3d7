// Orders: created with the SDK server, paid through the channel, settled by
// the channel's payment result; role reports with the online counter; order
// checks and their bounded polling.
#include "FacadeTestSupport.h"

namespace facadetest {
namespace {

using Entries = std::vector<std::string>;

// The price stands without quotes so that a caller can pass a Lua number or, by bringing its own
// quotes, a string. The order number is always quoted.
constexpr const char* kCharge =
    "json.encode({productId = 'gem.60', productName = '60 gems', productDesc = 'a pile', price = %PRICE%, "
    "orderId = '%ORDER%', serverId = 3, serverName = 'S3', roleId = 'r9', roleName = 'Ann', roleLevel = 12})";

// The result goes into the Lua global ok, not a local, so that a later chunk can read it. Both
// placeholders are seven characters long, which is the 7 in each replace; a missing one would make
// replace throw, since find then returns npos.
std::string chargeScript(const std::string& price, const std::string& order) {
    std::string script = std::string("ok = pmx.Sdk.openCharge(") + kCharge + ")";
    script.replace(script.find("%PRICE%"), 7, price);
    script.replace(script.find("%ORDER%"), 7, order);
    return script;
}

// Each test here begins with the SDKs started, a player logged in, and a server that accepts
// orders and role reports. A test that needs another answer sets it afterwards, and the later
// reply takes the place of this one.
class FacadeOrders : public FacadeTest {
protected:
    void SetUp() override {
        // The order counts: the base fixture comes first, and the login needs SDKs that have
        // started.
        FacadeTest::SetUp();
        startSdks();
        logIn();
        server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
        server.reply("/character/report?", {200, "application/json", kRoleReply});
    }

    // An order paid through the channel, waiting for its result.
    void openOrder(const std::string& order) {
        // The count is taken before the charge because a test may open several orders. The
        // request's arrival alone is not enough to wait for: the channel gets the order only after
        // the server's reply has been handled, so the wait also looks for this order number there.
        const size_t before = requests("/pay/createOrder?").size();
        lua(chargeScript("600", order));
        ASSERT_TRUE(until([&] {
            const auto& last = platform::ChannelAggregator::shared().lastOrder();
            return requests("/pay/createOrder?").size() == before + 1 && last && last->gameOrderId == order;
        }));
    }
};

TEST_F(FacadeOrders, AChargeFromTheScriptIsCreatedPaidAndSettled) {
    // The channel is told beforehand to answer the payment with 0, so the one charge runs through
    // to its settlement without an announcement from the test.
    platform::ChannelAggregator::shared().scriptPaymentResult(0);
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    std::vector<const void*> bought;
    // The observer is registered under the address of bought, and the same address removes it
    // below. It writes to the local vector by reference, so it must be gone before the vector is.
    platform::NotificationCenter::defaultCenter().addObserver(
        &bought, sdk_notifications::kBuySuccessBack,
        [&](const platform::Notification& n) { bought.push_back(n.object); });
    ge::test::LogCapture log;

    lua(chargeScript("600", "G-1"));
    ASSERT_TRUE(until([&] { return results.posted.size() == 1; }));
    platform::NotificationCenter::defaultCenter().removeObserver(&bought);

    const auto sent = requests("/pay/createOrder?");
    ASSERT_EQ(sent.size(), 1u);
    // The script's 600 arrives as 6.00, and its order number is sent twice, as cp_order_no and as
    // ext. The product count, VIP level, balance and empty party name are not in the script's
    // charge but are filled in on the way; the token comes from the login.
    const std::pair<const char*, const char*> expected[] = {
        {"product_id", "gem.60"}, {"product_num", "1"},    {"product_name", "60 gems"}, {"product_dest", "a pile"},
        {"money", "6.00"},        {"cp_order_no", "G-1"},  {"ext", "G-1"},              {"server_id", "3"},
        {"sname", "S3"},          {"role_id", "r9"},       {"role_name", "Ann"},        {"role_level", "12"},
        {"vip_level", "15"},      {"role_balance", "0"},   {"party_name", ""},          {"token", "tk-9"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(param(sent[0], key), value) << key;

    // The channel must be given the same order as the server: the same product, amount and game
    // order number, with the role beside it.
    const auto& order = platform::ChannelAggregator::shared().lastOrder();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->goodsId, "gem.60");
    EXPECT_EQ(order->productName, "60 gems");
    EXPECT_EQ(order->gameOrderId, "G-1");
    EXPECT_EQ(order->count, 1);
    EXPECT_EQ(order->amount.unitsText(), "6.00");
    EXPECT_EQ(order->callbackAddress, "");
    EXPECT_EQ(order->extra, "G-1");
    const auto& role = platform::ChannelAggregator::shared().lastRole();
    ASSERT_TRUE(role);
    EXPECT_EQ(role->serverName, "S3");
    EXPECT_EQ(role->roleId, "r9");
    EXPECT_EQ(role->vipLevel, "15");
    EXPECT_EQ(role->balance, "0");

    const ge::ValueMap& result = results.posted[0];
    // The result carries two numbers: orderID is the channel's, cpOrderID the game's own. The
    // channel's error 0 turns into code 1 here.
    EXPECT_EQ(result.at("orderID").asString(), "CH-1");
    EXPECT_EQ(result.at("cpOrderID").asString(), "G-1");
    EXPECT_EQ(result.at("amount").asString(), "6.00");
    EXPECT_EQ(result.at("code").asInt(), 1);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_NE(bought[0], nullptr);
    EXPECT_EQ(platform::PluginAggregator::shared().pluginEvents(), (Entries{"init", "login", "pay"}));
    EXPECT_TRUE(log.contains("支付回调-- "));

    // Payment results stay with the aggregator and the log: the script hears none.
    settle();
    EXPECT_TRUE(sdkEvents().empty());
}

// The channel's error 0 becomes code 1, and -400 and -401 become code 0. Other values, here -1 and
// 7, post nothing and leave the order open.
TEST_F(FacadeOrders, EachPaymentResultCodeSettlesItsOrderOnce) {
    struct Case {
        int error;
        int code;  // -1: nothing is posted
    };
    const Case cases[] = {{0, 1}, {-400, 0}, {-401, 0}, {-1, -1}, {7, -1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string order = "G-" + std::to_string(++n);
        openOrder(order);
        // The recorder is made anew for each case, so its count starts at zero. No wait follows
        // the announcement: the result is posted before announcePayment returns.
        Recorder results(sdk_notifications::kCreatOrderCallBack);
        platform::ChannelAggregator::shared().announcePayment(c.error, "CH-x", order);
        if (c.code < 0) {
            EXPECT_TRUE(results.posted.empty());
            continue;
        }
        ASSERT_EQ(results.posted.size(), 1u);
        EXPECT_EQ(results.posted[0].at("code").asInt(), c.code);
        EXPECT_EQ(results.posted[0].at("cpOrderID").asString(), order);
        // The same result again, or any later one, settles nothing more.
        platform::ChannelAggregator::shared().announcePayment(c.error, "CH-x", order);
        // Even a success cannot reopen a settled order: after -400 has posted code 0, this 0 adds
        // nothing, so a payment is never reported both ways.
        platform::ChannelAggregator::shared().announcePayment(0, "CH-x", order);
        EXPECT_EQ(results.posted.size(), 1u);
    }
    // An order left open by an unknown code can still be settled.
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    // G-4 belongs to the fourth case, error -1, which posted nothing; a 0 for it now posts its
    // first result.
    platform::ChannelAggregator::shared().announcePayment(0, "CH-x", "G-4");
    EXPECT_EQ(results.posted.size(), 1u);
}

TEST_F(FacadeOrders, ResultsForOrdersNeverOpenedOrFromAnEndedSessionAreDropped) {
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    ge::test::LogCapture log;
    platform::ChannelAggregator::shared().announcePayment(0, "CH-x", "never-made");
    EXPECT_TRUE(results.posted.empty());
    EXPECT_TRUE(log.contains("sdk: a payment result for an order that is not open is dropped"));

    openOrder("G-9");
    // The logout closes the session's open orders, so G-9, known a moment ago, is now treated like
    // an order never made.
    platform::ChannelAggregator::shared().announceLogout(0);
    platform::ChannelAggregator::shared().announcePayment(0, "CH-x", "G-9");
    EXPECT_TRUE(results.posted.empty());

    // An order the server accepts after the logout is not paid.
    sdktest::CannedReply slow{200, "application/json", kOrderReply};
    // The delay leaves room for the logout below to fall between the request's arrival at the
    // server and its reply.
    slow.delay = std::chrono::milliseconds(200);
    server.reply("/pay/createOrder?", slow);
    settle();
    lua("sdkEvents = {}");
    logIn();
    lua(chargeScript("100", "G-10"));
    // Two requests are G-9 and G-10. Waiting for the second makes sure the order really was on its
    // way when the logout comes.
    ASSERT_TRUE(until([&] { return requests("/pay/createOrder?").size() == 2; }));
    platform::ChannelAggregator::shared().announceLogout(0);
    settle();
    // The channel's last order is still G-9: the accepted reply for G-10 came after its session
    // had ended and was not passed on.
    EXPECT_EQ(platform::ChannelAggregator::shared().lastOrder()->gameOrderId, "G-9");
}

TEST_F(FacadeOrders, ARefusedOrderOpensNoPayment) {
    server.reply("/pay/createOrder?", {200, "application/json", R"({"status":0,"info":"no","msg":"stock"})"});
    ge::test::LogCapture log;
    lua(chargeScript("600", "G-1"));
    ASSERT_TRUE(until([&] { return requests("/pay/createOrder?").size() == 1; }));
    // An absence is being tested, so the reply must have been handled before the channel is looked
    // at; the request's arrival alone proves nothing.
    settle();
    EXPECT_FALSE(platform::ChannelAggregator::shared().lastOrder());
    EXPECT_TRUE(log.contains("msg==stock"));
}

// An order the SDK server has not answered yet counts as an open payment: a
// second charge makes no order and answers false; once the answer has come
// (here a refusal) the next charge is taken.
TEST_F(FacadeOrders, ASecondChargeBeforeTheFirstOrderIsAnsweredMakesNoOrder) {
    server.reply("/pay/createOrder?", {200, "application/json", R"({"status":0,"info":"no","msg":"stock"})"});
    // The server keeps its answer back until release, so the first order stays unanswered for as
    // long as the test needs.
    server.hold("/pay/createOrder?");
    // Both charges run in one chunk. The value of ok is copied to first before the second charge
    // overwrites it.
    lua(chargeScript("600", "G-1") + " first = ok " + chargeScript("600", "G-2") + " second = ok");
    lua("if first ~= true or second ~= false then error('charges: ' .. tostring(first) .. ' ' .. tostring(second)) end");
    ASSERT_TRUE(until([&] { return requests("/pay/createOrder?").size() == 1; }));
    // G-3 repeats the attempt after the first request has reached the server: arrival is not an
    // answer, so this charge is refused too.
    lua(chargeScript("600", "G-3"));
    lua("if ok ~= false then error('a charge was taken while the order is unanswered') end");
    server.release("/pay/createOrder?");
    settle();
    const auto sent = requests("/pay/createOrder?");
    // One request for three charges, and it is G-1: the refused ones are dropped, not queued until
    // the answer comes.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(param(sent[0], "cp_order_no"), "G-1");
    EXPECT_FALSE(platform::ChannelAggregator::shared().lastOrder());

    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    // The refusal of G-1 has ended the wait, so this charge goes through to the channel.
    openOrder("G-4");
}

// A charge without a product or with a price no shop takes never reaches
// either server, and the script's call answers false: the bridge refuses a
// bad price (zero in every spelling is one), the plug-in a charge that
// names no product (through the aggregator's payment failure).
TEST_F(FacadeOrders, ChargesWithoutAProductOrWithABadPriceAreRefused) {
    // The JSON is written out by hand, not through json.encode, so that spellings such as -0, 0e9
    // and 1e300 reach the bridge as they stand. The empty object lacks both product and price yet
    // is refused for its price, since the bridge looks before the plug-in does.
    const struct {
        const char* script;
        const char* logged;
    } cases[] = {
        {"ok = pmx.Sdk.openCharge('{}')", "pmx.Sdk: the charge order is refused: it names no price"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"\", \"price\": 100}')", "sdk: a charge is refused: the order names no product"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"orderId\": \"G-0\"}')",
         "pmx.Sdk: the charge order is refused: it names no price"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": \"six\", \"orderId\": \"G-0\"}')",
         "pmx.Sdk: the charge order is refused: the amount is not a decimal number"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": -100, \"orderId\": \"G-1\"}')",
         "pmx.Sdk: the charge order is refused: the amount is negative"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": 0.4, \"orderId\": \"G-1\"}')",
         "pmx.Sdk: the charge order is refused: the amount has a fraction of a hundredth"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": 1e300, \"orderId\": \"G-2\"}')",
         "pmx.Sdk: the charge order is refused: the amount is too large"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": 9e15}')",
         "pmx.Sdk: the charge order is refused: the amount is too large"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": 0, \"orderId\": \"G-3\"}')",
         "pmx.Sdk: the charge order is refused: the amount is zero"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": -0, \"orderId\": \"G-3\"}')",
         "pmx.Sdk: the charge order is refused: the amount is zero"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": 0e9, \"orderId\": \"G-3\"}')",
         "pmx.Sdk: the charge order is refused: the amount is zero"},
        {"ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": \"000\", \"orderId\": \"G-3\"}')",
         "pmx.Sdk: the charge order is refused: the amount is zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The log is captured for each case, because several cases expect the same message and an
        // earlier one must not answer for a later one.
        ge::test::LogCapture log;
        lua(c.script);
        lua("if ok ~= false then error('the charge was taken') end");
        settle();
        EXPECT_TRUE(log.contains(c.logged));
        // Neither the requests nor the last order are reset between cases, so these checks also
        // cover the cases before.
        EXPECT_TRUE(requests("/pay/createOrder?").empty());
        EXPECT_FALSE(platform::ChannelAggregator::shared().lastOrder());
    }
}

// The order's "money" is the exact price: every digit of the largest price
// reaches the SDK server and the channel.
TEST_F(FacadeOrders, PricesInHundredthsBecomeExactMoneyTexts) {
    // Prices count hundredths, so 1 is 0.01. 16777217 is 2 to the 24th plus 1, the first whole
    // number a float cannot hold; it would come out as 167772.16. The largest price is in Lua
    // quotes and so travels as text, with all sixteen digits.
    const std::pair<const char*, const char*> cases[] = {
        {"600", "6.00"},       {"1", "0.01"},     {"12345", "123.45"},
        {"16777217", "167772.17"} /* beyond a float's whole numbers */,
        {"'8999999999999999'", "89999999999999.99"},
    };
    int n = 0;
    for (const auto& [price, money] : cases) {
        SCOPED_TRACE(price);
        const std::string order = "G-" + std::to_string(++n);
        lua(chargeScript(price, order));
        ASSERT_TRUE(until([&] {
            const auto& last = platform::ChannelAggregator::shared().lastOrder();
            // The channel still holds the previous case's order until this one arrives, so the
            // number must match before the amounts are compared.
            return last && last->gameOrderId == order;
        }));
        EXPECT_EQ(param(requests("/pay/createOrder?").back(), "money"), money);
        EXPECT_EQ(platform::ChannelAggregator::shared().lastOrder()->amount.unitsText(), money);
    }
}

TEST_F(FacadeOrders, ChannelType9999NamesEveryProductAlikeAndAnOrderWithoutMoneyIsNotMade) {
    platform::ChannelAggregator::shared().setChannelType(9999);
    openOrder("G-1");
    // The script asked for gem.60; under this channel type the channel is given the fixed name
    // instead.
    EXPECT_EQ(platform::ChannelAggregator::shared().lastOrder()->goodsId, "productlist.name");

    // No price, a fraction of a hundredth, or zero: no order.
    ge::ValueMap order{{"product_id", ge::Value("p")}, {"cp_order_no", ge::Value("G-2")}};
    // Calling the facade directly goes round the bridge's price checks, so these refusals are the
    // facade's own. Money is in whole units here, not hundredths: 1.005 fails for its third
    // decimal.
    EXPECT_FALSE(StatisticsSDKAPI::sharedInstance()->doCreateOrderNo(order));
    for (const char* money : {"1.005", "0.00", "0", "-0"}) {
        order["money"] = ge::Value(money);
        EXPECT_FALSE(StatisticsSDKAPI::sharedInstance()->doCreateOrderNo(order)) << money;
    }
    order["money"] = ge::Value("0.10");
    EXPECT_TRUE(StatisticsSDKAPI::sharedInstance()->doCreateOrderNo(order));
    // The order G-1 is already there, so lastOrder has a value to read while G-2 is awaited.
    ASSERT_TRUE(until([&] { return platform::ChannelAggregator::shared().lastOrder()->gameOrderId == "G-2"; }));
    // G-1 and the accepted G-2 make two; the five refused calls sent nothing.
    EXPECT_EQ(requests("/pay/createOrder?").size(), 2u);
    EXPECT_EQ(param(requests("/pay/createOrder?").back(), "token"), "tk-9");
    EXPECT_EQ(platform::ChannelAggregator::shared().lastOrder()->amount.unitsText(), "0.10");
}

TEST_F(FacadeOrders, ARoleReportIsStoredSentAndStartsTheOnlineCounter) {
    Recorder reports(sdk_notifications::kSubmitUserInfoSuccess);
    lua("pmx.Sdk.setRoleInfor(json.encode({dataType = 1, serverId = 7, serverName = 'S 7', roleId = 'r9', "
        "roleName = 'Ann', roleLevel = 12}))");
    ASSERT_TRUE(until([&] { return reports.posted.size() == 1; }));
    EXPECT_EQ(reports.posted[0].at("code").asString(), "1");
    const auto sent = requests("/character/report?");
    ASSERT_EQ(sent.size(), 1u);
    // VIP level, party name, power and balance are not fields of the script's report and are
    // filled in on the way. The token and uid are those stored at login.
    const std::pair<const char*, const char*> expected[] = {
        {"type", "1"},       {"server_id", "7"},    {"sname", "S 7"},        {"role_id", "r9"},
        {"role_name", "Ann"}, {"role_level", "12"}, {"vip_level", "15"},     {"party_name", "帮会名"},
        {"power", "12"},     {"role_balance", "0"}, {"token", "tk-9"},       {"uid", "42"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(param(sent[0], key), value) << key;
    // The stored keys differ from the request's in one place: the server's name is kept as
    // server_name but sent as sname.
    const std::pair<const char*, const char*> keys[] = {
        {"server_id", "7"}, {"role_id", "r9"}, {"server_name", "S 7"}, {"role_name", "Ann"},
        {"role_level", "12"}, {"vip_level", "15"}, {"party_name", "帮会名"},
    };
    for (const auto& [key, value] : keys) EXPECT_EQ(stored(key), value) << key;
    // The data type 1 marks a new role, which the channel's entry shows as create; the report with
    // type 2 below has no such mark.
    EXPECT_EQ(platform::CallJournal::shared().entries().back(), "CA:updateRole r9 create");
    EXPECT_EQ(platform::ChannelAggregator::shared().lastRole()->serverName, "S 7");
    EXPECT_EQ(StatisticsSDKAPI::sharedInstance()->info.roleName, "Ann");

    // The counter steps at once and then once a second.
    timer* online = timer::sharedInstance();
    pass();
    EXPECT_EQ(online->mnowTime, 1);
    // One immediate step and thirty seconds make 31.
    advance(30);
    EXPECT_EQ(online->mnowTime, 31);

    // A second report (no creation) restarts the phase; the count goes on.
    lua("pmx.Sdk.setRoleInfor(json.encode({dataType = 2, serverId = 7, roleId = 'r9'}))");
    ASSERT_TRUE(until([&] { return reports.posted.size() == 2; }));
    // The immediate step runs at the scheduler's next update, which the
    // pass that handled the reply may or may not have reached yet.
    pass();
    EXPECT_EQ(platform::CallJournal::shared().entries().back(), "CA:updateRole r9");
    const int32_t after = online->mnowTime;
    // The count is 31 plus the one immediate step of the restart. The singleton keeps its number
    // across reports, so it does not fall back to 1.
    EXPECT_EQ(after, 32);
    advance(5);
    // Five seconds give five steps, 32 to 37; a first counter still running beside the second
    // would give more.
    EXPECT_EQ(online->mnowTime, after + 5);
}

TEST_F(FacadeOrders, ARefusedRoleReportSaysSoAndStartsNoCounter) {
    server.reply("/character/report?", {200, "application/json", R"({"status":0,"msg":"bad role"})"});
    Recorder reports(sdk_notifications::kSubmitUserInfoSuccess);
    ge::test::LogCapture log;
    lua("pmx.Sdk.setRoleInfor(json.encode({dataType = 1, serverId = 7, roleId = 'r9'}))");
    ASSERT_TRUE(until([&] { return reports.posted.size() == 1; }));
    EXPECT_EQ(reports.posted[0].at("code").asString(), "0");
    EXPECT_TRUE(log.contains("sumbitUserInfo fail-----bad role"));
    // Three seconds pass in which a running counter would have stepped, so the zero shows that
    // none was started.
    advance(3);
    EXPECT_EQ(timer::sharedInstance()->mnowTime, 0);
    // The aggregator's entry is the last one: the channel's updateRole follows only when the
    // server has accepted the report.
    EXPECT_EQ(platform::CallJournal::shared().entries().back(), "PA:submitExtraData r9");
}

// ---------------------------------------------------------------- order checks

class FacadePolling : public FacadeTest {
protected:
    void checkReply(const std::string& body) { server.reply("/v1/order/checkOrder?", {200, "application/json", body}); }
    // This counts every check since the test began, so the numbers passed to nextTick are running
    // totals, not checks per tick.
    size_t checks() const { return requests("/v1/order/checkOrder?").size(); }
    // One poll interval, and the check it makes, if any, answered.
    void nextTick(size_t expectedChecks) {
        // The poll interval is five seconds. After the request has arrived, settle lets its reply
        // be handled, so that a test sees the resulting posts and state.
        advance(5);
        ASSERT_TRUE(until([&] { return checks() == expectedChecks; }));
        settle();
    }
};

TEST_F(FacadePolling, AFinalStatusEndsThePoll) {
    Recorder results(sdk_notifications::kCheckOrderIdCallBack);
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    checkReply(R"({"code":1,"msg":"ok","data":{"status":1,"orderid":"G-1"}})");
    facade->runcheckTaskWith("G-1", ge::Value(), ge::Value());
    // The first check needs no interval: it leaves on the next pass, and the later ones follow
    // five seconds apart.
    pass();
    ASSERT_TRUE(until([&] { return checks() == 1; }));
    settle();
    EXPECT_EQ(param(requests("/v1/order/checkOrder?")[0], "orderid"), "G-1");
    // Status 1 is not final: it is kept in the facade's field, but nobody is told and the poll
    // goes on.
    EXPECT_TRUE(results.posted.empty());
    EXPECT_EQ(facade->status, 1u);

    checkReply(R"({"code":1,"msg":"ok","data":{"status":3,"orderid":"G-1"}})");
    nextTick(2);
    ASSERT_EQ(results.posted.size(), 1u);
    EXPECT_EQ(results.posted[0].at("status").asInt(), 3);
    EXPECT_EQ(results.posted[0].at("orderid").asString(), "G-1");
    EXPECT_EQ(results.posted[0].at("code").asInt(), 1);
    // The end of the poll sets the counter back to 0 and raises the flag.
    EXPECT_EQ(facade->i, 0);
    EXPECT_TRUE(facade->TerminatePolling);
    // Twenty seconds are four intervals, and the total stays at two.
    advance(20);
    settle();
    EXPECT_EQ(checks(), 2u);
}

TEST_F(FacadePolling, AnOrderThatNeverSettlesIsCheckedElevenTimesAtMost) {
    Recorder results(sdk_notifications::kCheckOrderIdCallBack);
    ge::test::LogCapture log;
    checkReply(R"({"code":"1","msg":"waiting","data":{"status":1}})");
    StatisticsSDKAPI::sharedInstance()->runcheckTaskWith("G-1", ge::Value(), ge::Value());
    pass();
    ASSERT_TRUE(until([&] { return checks() == 1; }));
    settle();
    // The first check came at once, so ticks 2 to 11 make ten more. The tenth reply posts the one
    // report; the eleventh check still goes out but posts nothing further.
    for (size_t n = 2; n <= 11; ++n) {
        nextTick(n);
        // The tenth reply without a final status is reported, without one.
        EXPECT_EQ(results.posted.size(), n >= 10 ? 1u : 0u) << n;
    }
    ASSERT_EQ(results.posted.size(), 1u);
    EXPECT_EQ(results.posted[0].at("code").asString(), "1");
    EXPECT_EQ(results.posted[0].at("msg").asString(), "waiting");
    EXPECT_EQ(results.posted[0].count("status"), 0u);
    EXPECT_TRUE(log.contains("onCheckOrder fail-----waiting"));
    // Six more intervals bring no twelfth check.
    advance(30);
    settle();
    EXPECT_EQ(checks(), 11u);
}

TEST_F(FacadePolling, RefusalsAndFailuresAreReportedAndThePollGoesOn) {
    Recorder results(sdk_notifications::kCheckOrderIdCallBack);
    // A refusal is posted at once, unlike the waiting status, which stays quiet until the tenth
    // reply.
    checkReply(R"({"code":0,"msg":"unknown order"})");
    StatisticsSDKAPI::sharedInstance()->runcheckTaskWith("G-1", ge::Value(), ge::Value());
    pass();
    ASSERT_TRUE(until([&] { return results.posted.size() == 1; }));
    EXPECT_EQ(results.posted[0].at("code").asInt(), 0);
    EXPECT_EQ(results.posted[0].at("msg").asString(), "unknown order");

    server.reply("/v1/order/checkOrder?", {500, "text/plain", "boom"});
    nextTick(2);
    ASSERT_EQ(results.posted.size(), 2u);
    // The posted code is fixed and does not follow the HTTP status: the server's 500 appears as
    // 404, as a string, with a fixed message. The third tick below shows that the poll survives
    // this.
    EXPECT_EQ(results.posted[1].at("code").asString(), "404");
    EXPECT_EQ(results.posted[1].at("msg").asString(), "请求失败");

    // A final status without its order id posts what there is.
    checkReply(R"({"code":1,"msg":"ok","data":{"status":"2"}})");
    nextTick(3);
    ASSERT_EQ(results.posted.size(), 3u);
    // The status was sent as a string and still counts as final. The missing order id is left out
    // of the post, not filled with an empty text.
    EXPECT_EQ(results.posted[2].at("status").asString(), "2");
    EXPECT_EQ(results.posted[2].count("orderid"), 0u);
}

TEST_F(FacadePolling, ANewPollReplacesTheRunningOneAndStartsAfresh) {
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    // Status 4 is final, so the poll for A ends with its first check and leaves the flag raised.
    // The next start has to lower it, or B would never be checked.
    checkReply(R"({"code":1,"msg":"ok","data":{"status":4}})");
    facade->runcheckTaskWith("A", ge::Value(), ge::Value());
    pass();
    ASSERT_TRUE(until([&] { return checks() == 1; }));
    settle();
    EXPECT_TRUE(facade->TerminatePolling);

    // After a poll ended, the next one still checks.
    checkReply(R"({"code":1,"msg":"ok","data":{"status":1}})");
    facade->runcheckTaskWith("B", ge::Value(), ge::Value());
    pass();
    ASSERT_TRUE(until([&] { return checks() == 2; }));
    settle();
    // Replaced before its first tick: only C is checked from now on.
    facade->runcheckTaskWith("X", ge::Value(), ge::Value());
    // No pass runs between the two starts, so X never sends a request and the third check belongs
    // to C.
    facade->runcheckTaskWith("C", ge::Value(), ge::Value());
    pass();
    ASSERT_TRUE(until([&] { return checks() == 3; }));
    nextTick(4);
    const auto sent = requests("/v1/order/checkOrder?");
    // The requests run A, B, C, C. The fourth comes from the next tick and is C again: B's poll,
    // still running when it was replaced, no longer takes part.
    EXPECT_EQ(param(sent[1], "orderid"), "B");
    EXPECT_EQ(param(sent[2], "orderid"), "C");
    EXPECT_EQ(param(sent[3], "orderid"), "C");
}

}  // namespace
}  // namespace facadetest
