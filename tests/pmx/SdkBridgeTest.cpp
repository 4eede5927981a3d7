// The scripts' side of the SDKs: pmx.Sdk's requests and the events that
// come back through __G__ON_SDK_CALLBACK__.
#include <algorithm>

#include "PmxTestSupport.h"

namespace sdktest {
namespace {

using Entries = std::vector<std::string>;

// Runs Lua chunks against the pmx.Sdk table and checks what reaches the faked platform: lua()
// executes a chunk, eval() gives an expression's value as text, and journal() lists the platform
// calls made so far. A request travels from the script as JSON text, becomes a RoleInfo or
// ProductInfo, and ends as an aggregator call with a journal entry. In the other direction a login
// enters through AppControllerSdk and shows up in sdkEvents() after a tick. Controller, aggregator
// and journal are shared objects, so a test that needs setup calls clears the journal between them
// and the requests it judges.
TEST_F(PmxSdkTest, RegistersTheFourTables) {
    EXPECT_EQ(eval("type(pmx)"), "table");
    for (const char* name : {"EngineExtra", "cUtils", "Socket", "Sdk"}) {
        EXPECT_EQ(eval(std::string("type(pmx.") + name + ")"), "table") << name;
    }
    for (const char* name : {"init", "openLogin", "openCharge", "setRoleInfor"}) {
        EXPECT_EQ(eval(std::string("type(pmx.Sdk.") + name + ")"), "function") << name;
    }
}

TEST_F(PmxSdkTest, InitStartsTheSdksOnce) {
    // The dot call passes no argument and the colon call passes the table itself as the first one,
    // so init has to accept both.
    lua("pmx.Sdk.init(); pmx.Sdk:init()");
    // Counting one name leaves room for other entries that the start may write. The begin and end
    // come from separate calls, which works because journal() hands out the same container both
    // times.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "PA:initWithConfig"), 1);

    // With the network missing the controller waits for it, still only once.
    AppControllerSdk::resetForTesting();
    // The SDKs are already started at this point, so the bridge has to forget that along with the
    // controller; otherwise init would do nothing and the second half would prove nothing.
    pmx::resetSdkForTesting();
    resetFakes();
    // Set after the fakes are reset and before the script runs, so that init finds no network.
    platform::Reachability::setSimulatedStatus(platform::NetworkStatus::NotReachable);
    lua("pmx.Sdk.init(); pmx.Sdk.init()");
    EXPECT_TRUE(journal().empty());
    // From here on the script makes no further call: the start has to come out of a tick.
    platform::Reachability::setSimulatedStatus(platform::NetworkStatus::ReachableViaWiFi);
    tick(1.0f);
    // The second tick would reveal a controller that starts the SDKs again on each poll while the
    // network is up.
    tick(1.0f);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "PA:initWithConfig"), 1);
}

TEST_F(PmxSdkTest, LoginAsksTheAggregatorUnlessASwitchedUserIsWaiting) {
    lua("pmx.Sdk.openLogin()");
    EXPECT_EQ(journal(), Entries{"PA:login"});
    platform::CallJournal::shared().clear();

    // A login that arrived while switching accounts was kept by the
    // controller; the next login request hands it over and forgets it.
    AppControllerSdk* controller = AppControllerSdk::getInstance();
    // The flag has to be set before the login arrives, since it is what makes the controller keep
    // the login instead of reporting it.
    controller->set_isswitchUser(true);
    controller->OnUserLogin(login(ge::Value(321), "t\"2", ge::Value(9)));
    // Events are read after a tick, so an empty list here shows that the login was held back and
    // not just waiting for delivery.
    tick(0);
    EXPECT_TRUE(sdkEvents().empty());
    lua("pmx.Sdk:openLogin()");
    EXPECT_TRUE(journal().empty());
    tick(0);
    // The numbers 321 and 9 arrive as JSON strings, and the quote inside the token is escaped, so
    // the payload stays valid JSON.
    EXPECT_EQ(sdkEvents(), Entries{R"(loginDone|0|{"uin":"321","token":"t\"2","channelId":"9"})"});
    // Handing the login over clears both the flag and the token; with either left behind, the next
    // openLogin could answer with the old account instead of asking the aggregator.
    EXPECT_FALSE(controller->get_isswitchUser());
    EXPECT_EQ(controller->get_switch_token(), "");
    lua("pmx.Sdk.openLogin()");
    EXPECT_EQ(journal(), Entries{"PA:login"});
}

TEST_F(PmxSdkTest, ChargeOrdersBecomeProductRecords) {
    // Charges are refused until the platform reports its initialisation. The journal is cleared
    // afterwards so that the two payments are its whole content.
    AppControllerSdk::getInstance()->OnPlatformInit({});
    platform::CallJournal::shared().clear();
    // The first order is encoded from a Lua table with numbers for the server and the level; the
    // second is handwritten text with its price as a string and a null name.
    lua(R"(ok1 = pmx.Sdk.openCharge(json.encode({
            productId = 'gem.60', productName = '60 gems', productDesc = 'a pile', price = 600,
            orderId = 'G-1', serverId = 3, serverName = 'S3', roleId = 'r9', roleName = 'Ann', roleLevel = 12 }))
           ok2 = pmx.Sdk:openCharge('{"orderId": "G-2", "price": "99", "roleName": null}'))");
    EXPECT_EQ(eval("ok1 and ok2"), "true");
    EXPECT_EQ(journal(), (Entries{"PA:pay G-1", "PA:pay G-2"}));
    const auto& payments = platform::PluginAggregator::shared().payments();
    // An ASSERT, because the elements are indexed right after it.
    ASSERT_EQ(payments.size(), 2u);
    const platform::ProductInfo& full = payments[0];
    EXPECT_EQ(full.productId, "gem.60");
    EXPECT_EQ(full.productName, "60 gems");
    EXPECT_EQ(full.productDesc, "a pile");
    // The script's price counts hundredths, so 600 is an amount of 6.00.
    EXPECT_EQ(full.price, ge::Money::fromHundredths(600));
    // The record keeps ids and levels as text: the numbers 3 and 12 become "3" and "12".
    EXPECT_EQ(full.serverId, "3");
    EXPECT_EQ(full.serverName, "S3");
    EXPECT_EQ(full.roleId, "r9");
    EXPECT_EQ(full.roleName, "Ann");
    EXPECT_EQ(full.roleLevel, "12");
    const platform::ProductInfo& sparse = payments[1];
    EXPECT_EQ(sparse.price, ge::Money::fromHundredths(99));
    // A member that is absent and one that is null both leave the optional empty, not an empty
    // string.
    EXPECT_FALSE(sparse.productId.has_value());
    EXPECT_FALSE(sparse.roleName.has_value());
}

// A price is read exactly from its text, whether the script wrote it as a
// number or as a string; a charge whose price is not whole hundredths above
// zero and up to the limit, or that comes before the SDK's initialisation,
// makes no order: openCharge answers false.
TEST_F(PmxSdkTest, ChargesWithoutAnExactPriceOrBeforeInitialisationAreRefused) {
    ge::test::LogCapture log;
    // The price is a good one, so the missing initialisation is the sole reason for this refusal.
    lua(R"(early = pmx.Sdk.openCharge('{"productId": "gem", "price": 600}'))");
    EXPECT_EQ(eval("early"), "false");
    EXPECT_TRUE(log.contains("pmx.Sdk: a charge before the SDK's initialisation is refused"));
    AppControllerSdk::getInstance()->OnPlatformInit({});
    platform::CallJournal::shared().clear();

    // The amounts are in hundredths: "1" gives 0.01, and 6e2 passes because its value is whole
    // however it is written, while 600.5 is not. 8999999999999999 must survive to its last digit,
    // and one more, 9000000000000000, is over the limit.
    const struct {
        const char* price;  // as it stands in the JSON text
        const char* money;  // the exact amount, or null: refused
    } cases[] = {
        {"8999999999999999", "89999999999999.99"}, {"\"8999999999999999\"", "89999999999999.99"},
        {"600", "6.00"},  {"600.000", "6.00"},  {"6e2", "6.00"},  {"\"1\"", "0.01"},
        {"0", nullptr},   {"-0", nullptr},      {"0e9", nullptr}, {"\"0.00\"", nullptr}, {"\"000\"", nullptr},
        {"0.4", nullptr}, {"600.5", nullptr},   {"-100", nullptr}, {"9000000000000000", nullptr},
        {"1e300", nullptr}, {"1e-300", nullptr}, {"\"12abc\"", nullptr}, {"\"0x1A\"", nullptr},
        {"\" 600\"", nullptr}, {"\"\"", nullptr}, {"true", nullptr}, {"[600]", nullptr}, {"{}", nullptr},
        {"null", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // Payments pile up over the whole test, so each case is judged by the growth of the list:
        // one more for an accepted price, none for a refused one.
        const size_t before = platform::PluginAggregator::shared().payments().size();
        // The price is pasted in unquoted, so 600 becomes a JSON number and "1" with its own
        // quotes a JSON string.
        lua(std::string("ok = pmx.Sdk.openCharge('{\"productId\": \"gem\", \"price\": ") + c.price + "}')");
        EXPECT_EQ(eval("ok"), c.money ? "true" : "false");
        const auto& payments = platform::PluginAggregator::shared().payments();
        // Must stop the test on a mismatch: without a new payment, back() would read the previous
        // case's order or an empty list.
        ASSERT_EQ(payments.size(), before + (c.money ? 1 : 0));
        if (c.money) {
            EXPECT_EQ(payments.back().price->unitsText(), c.money);
        }
    }
    lua("ok = pmx.Sdk.openCharge('{\"productId\": \"gem\"}')");
    EXPECT_EQ(eval("ok"), "false");
    // The capture spans the whole test, so these lines may stem from any case above, such as 600.5
    // for the fraction and 0 for the zero amount.
    EXPECT_TRUE(log.contains("pmx.Sdk: the charge order is refused: it names no price"));
    EXPECT_TRUE(log.contains("pmx.Sdk: the charge order is refused: the amount has a fraction of a hundredth"));
    EXPECT_TRUE(log.contains("pmx.Sdk: the charge order is refused: the amount is zero"));
}

TEST_F(PmxSdkTest, RoleReportsBecomeRoleRecords) {
    lua(R"(ok = pmx.Sdk.setRoleInfor('{"dataType": 2, "serverId": "7", "serverName": "S7", "roleId": 55,'
          .. ' "roleName": "Bo", "roleLevel": "30"}'))");
    EXPECT_EQ(eval("ok"), "true");
    const auto& reports = platform::PluginAggregator::shared().roleReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].dataType, 2);
    // Conversion follows the record's field and not the JSON kind: the string "7" becomes the
    // integer 7, while the number 55 becomes the text "55".
    EXPECT_EQ(reports[0].serverId, 7);
    EXPECT_EQ(reports[0].serverName, "S7");
    EXPECT_EQ(reports[0].roleId, "55");
    EXPECT_EQ(reports[0].roleName, "Bo");
    EXPECT_EQ(reports[0].roleLevel, "30");
    EXPECT_EQ(journal(), Entries{"PA:submitExtraData 55"});
}

TEST_F(PmxSdkTest, MalformedRequestsAreRefusedWithALogLine) {
    // With the SDK initialised, the refused charges below can be blamed on their text alone.
    AppControllerSdk::getInstance()->OnPlatformInit({});
    platform::CallJournal::shared().clear();
    ge::test::LogCapture log;
    // In turn: text cut short, valid JSON that is no object, no argument, no JSON at all, and a
    // Lua table where text is expected.
    lua(R"(
        r1 = pmx.Sdk.openCharge('{"orderId": ')
        r2 = pmx.Sdk.openCharge('[1, 2]')
        r3 = pmx.Sdk.openCharge()
        r4 = pmx.Sdk.setRoleInfor('not json')
        r5 = pmx.Sdk.setRoleInfor({})
    )");
    // Lua's "or" yields its last operand when no earlier one is true, so this also tells that r5
    // is false and not nil.
    EXPECT_EQ(eval("r1 or r2 or r3 or r4 or r5"), "false");
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(log.contains("pmx.Sdk: the charge order is not a JSON object"));
    EXPECT_TRUE(log.contains("pmx.Sdk: the role info is not a JSON object"));

    // A member of the wrong kind is left out; the rest goes on.
    lua(R"(r6 = pmx.Sdk.setRoleInfor('{"dataType": 1.5, "serverId": "x", "roleId": {}, "roleName": "C"}'))");
    EXPECT_EQ(eval("r6"), "true");
    const auto& reports = platform::PluginAggregator::shared().roleReports();
    // The count of one also proves that the two refused role reports above did not reach the
    // aggregator.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].dataType.has_value());
    EXPECT_FALSE(reports[0].serverId.has_value());
    EXPECT_FALSE(reports[0].roleId.has_value());
    EXPECT_EQ(reports[0].roleName, "C");
    EXPECT_TRUE(log.contains("pmx.Sdk: the role info's \"serverId\" is left out: wrong kind"));
}

// Requests nest at most as deep as the json module allows: deeper text is
// refused before it can exhaust the stack.
TEST_F(PmxSdkTest, NestingIsBounded) {
    ge::test::LogCapture log;
    // The outer object counts as one level, so levels - 1 arrays go inside it: nested(3) holds
    // [[]] in "extra". Levels must be at least 1, or the subtraction wraps around.
    auto nested = [](size_t levels) {
        return "{\"roleName\": \"D\", \"orderId\": \"N\", \"price\": 1, \"extra\": " + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    platform::RoleInfo role;
    platform::ProductInfo product;
    // The parsers are called directly, so neither Lua nor the initialisation plays a part. 1000
    // levels is the deepest text accepted, and the members beside the deep one are still read.
    EXPECT_TRUE(pmx::roleFromRoleInfo(nested(1000), &role));
    EXPECT_EQ(role.roleName, "D");
    EXPECT_TRUE(pmx::productFromChargeOrder(nested(1000), &product));
    EXPECT_EQ(product.orderId, "N");

    const std::string unclosed(150000, '[');
    const std::string closed = nested(150000);
    // One text is malformed and the other is well formed but too deep; a parser that recursed
    // before checking the depth would go 150000 levels down in both.
    for (const std::string* text : {&unclosed, &closed}) {
        EXPECT_FALSE(pmx::roleFromRoleInfo(*text, &role));
        EXPECT_FALSE(pmx::productFromChargeOrder(*text, &product));
    }
    // One level past the limit, which pins the bound exactly.
    EXPECT_FALSE(pmx::roleFromRoleInfo(nested(1001), &role));
    EXPECT_TRUE(log.contains("pmx.Sdk: the charge order is not a JSON object"));
    EXPECT_TRUE(journal().empty());
}

}  // namespace
}  // namespace sdktest
