// The payment requests against the local channel server: the unified
// payment with and without a coupon and its three outcomes, the top-ups,
// the launch information, the field requests, the pay-way lookup and the
// per-method payments.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "channel/net/KSPayAPI.h"

using namespace channeltest;
using Text = KSPayAPI::Text;

namespace {

class PaymentRequestsTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "c9"}}));
        platform::DeviceInfo::current().advertisingIdentifier = "IDFA-1";
        ShareVale::sharedInstance()->setIdfaStr(std::string("STORED-ID"));
        ShareVale::sharedInstance()->setUserName(std::string("player"));
        ShareVale::sharedInstance()->setSubUserName(std::string("small"));
    }
    ge::ValueMap lastParameters(const std::string& path) {
        std::vector<ChannelRequest> requests = server.received(path);
        EXPECT_FALSE(requests.empty()) << path;
        return requests.empty() ? ge::ValueMap{} : requests.back().parameters.value_or(ge::ValueMap{});
    }
    static KSPayAPI::KSOrder order(Text cid) {
        KSPayAPI::KSOrder o;
        o.money = "6.00";
        o.realMoney = cid ? Text("5.00") : Text("6.00");
        o.cid = cid;
        o.orderNumber = "17000000000001234";
        o.roleId = "r1";
        o.serverId = "s1";
        o.productName = "60 gems";
        o.productDesc = "gems";
        o.cpExtend = "cp-9";
        return o;
    }
};

TEST_F(PaymentRequestsTest, UnifiedPaymentSendsTheOrderWithOrWithoutACoupon) {
    server.reply("Unipay/pay", ChannelReply::scrambled(parse(R"({"code":1,"data":null})")));
    for (Text cid : {Text("c42"), Text()}) {
        int successes = 0;
        KSPayAPI::doCommonPay(order(cid), std::string("1"), [&](const std::shared_ptr<CommonPayRes>&) { ++successes; },
                              nullptr);
        ASSERT_TRUE(drainUntil([&] { return successes == 1; }));
        ge::ValueMap sent = lastParameters("Unipay/pay");
        EXPECT_EQ(sent.count("cid"), cid ? 1u : 0u);
        EXPECT_EQ(sent["b"].asString(), cid ? "5.00" : "6.00");
    }
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Unipay/pay"))),
              R"({"b":"6.00","c":"STORED-ID","d":"5","e":"c9","f":"player","h":"s1","j":"77","k":"60 gems","l":"gems",)"
              R"("os":"ios","p":"6.00","tr":"small","x":"r1","xx":"17000000000001234","y":"cp-9","z":"1"})");
}

TEST_F(PaymentRequestsTest, UnifiedPaymentOutcomes) {
    struct Case {
        const char* name;
        ChannelReply reply;
        bool succeeds;
        Text failure;
        std::string h5;
        bool isApp;
    } cases[] = {
        {"app order", ChannelReply::scrambled(parse(R"({"code":1,"data":"app_id=1&method=alipay_sdk"})")), true, {},
         "app_id=1&method=alipay_sdk", true},
        {"web page", ChannelReply::scrambled(parse(R"({"code":"1","data":"https://pay.example/h5"})")), true, {},
         "https://pay.example/h5", false},
        {"settled", ChannelReply::scrambled(parse(R"({"code":1,"data":null})")), true, {}, "", false},
        {"already paid", ChannelReply::scrambled(parse(R"({"code":11,"msg":"重复"})")), false, "11", "", false},
        {"refused", ChannelReply::scrambled(parse(R"({"code":0,"msg":"金额错误"})")), false, "金额错误", "", false},
        {"lost", ChannelReply::reset(), false, "服务器错误", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("Unipay/pay", c.reply);
        std::shared_ptr<CommonPayRes> result;
        int failures = 0;
        Text failure;
        KSPayAPI::doCommonPay(order({}), std::string("1"), [&](const std::shared_ptr<CommonPayRes>& r) { result = r; },
                              [&](const Text& m) {
                                  ++failures;
                                  failure = m;
                              });
        ASSERT_TRUE(drainUntil([&] { return result || failures > 0; }));
        settle();
        EXPECT_EQ(bool(result), c.succeeds);
        EXPECT_EQ(failures, c.succeeds ? 0 : 1);
        if (result) {
            EXPECT_EQ(result->h5, c.h5);
            EXPECT_EQ(result->isApp, c.isApp);
        } else {
            EXPECT_EQ(failure, c.failure);
        }
    }
}

TEST_F(PaymentRequestsTest, TopUps) {
    server.reply("Wallet/pay", ChannelReply::scrambled(parse(R"({"z":1,"c":"order-string"})")));
    std::shared_ptr<AlipayInfo> wallet;
    KSPayAPI::doBuyWalletWithMoney(std::string("6.0"), std::string("wx"), std::string("N-1"), [&](const std::shared_ptr<AlipayInfo>& r) { wallet = r; },
                                   nullptr);
    ASSERT_TRUE(drainUntil([&] { return bool(wallet); }));
    EXPECT_EQ(wallet->signStr.asString(), "order-string");
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Wallet/pay"))),
              R"({"b":"6.0","c":"player","h":"IDFA-1","j":"77","k":"c9","os":"ios","xx":"N-1","z":"wx"})");

    server.reply("Wxh5ptb/wxpay", ChannelReply::scrambled(parse(R"({"z":1,"b":"ok","c":"https://wx.example"})")));
    std::shared_ptr<NotifyServer> wx;
    KSPayAPI::doBuyPtbByWxWithMoney(std::string("1.0"), std::string("N-2"), [&](const std::shared_ptr<NotifyServer>& r) { wx = r; }, nullptr);
    ASSERT_TRUE(drainUntil([&] { return bool(wx); }));
    EXPECT_EQ(wx->url.asString(), "https://wx.example");
    EXPECT_EQ(wx->messge.asString(), "ok");
    EXPECT_EQ(lastParameters("Wxh5ptb/wxpay")["z"].asString(), "wx");

    server.reply("Alipay/alipay", ChannelReply::scrambled(parse(R"({"z":0,"b":"维护中"})")));
    Text failure;
    KSPayAPI::doBuyPtbByAlipayWithMoney(std::string("1.0"), std::string("N-3"), nullptr, [&](const Text& m) { failure = m; });
    ASSERT_TRUE(drainUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure, Text("维护中"));
}

TEST_F(PaymentRequestsTest, LaunchInformationCallsOnlyOnSuccess) {
    server.reply("Service/getkefu", ChannelReply::scrambled(parse(R"({"code":0,"data":{"url":"u"}})")));
    int calls = 0;
    KSPayAPI::doGetSdkInfo([&](const ge::Value&) { ++calls; }, [&](const Text&) { ++calls; });
    ASSERT_TRUE(server.waitForRequests(1));
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Service/getkefu"))), R"({"f":"c9","g":"77","v":"12","x":"ios","z":"5"})");

    server.reply("Service/getkefu", ChannelReply::scrambled(parse(R"({"code":1,"data":{"url":"https://update.example"}})")));
    ge::Value data;
    KSPayAPI::doGetSdkInfo([&](const ge::Value& d) { data = d; }, nullptr);
    ASSERT_TRUE(drainUntil([&] { return !data.isNull(); }));
    EXPECT_EQ(jsonOf(data), R"({"url":"https://update.example"})");
}

TEST_F(PaymentRequestsTest, FieldRequestsSendEmptyTextsForAbsentValues) {
    ShareVale::sharedInstance()->setUserName(std::nullopt);
    server.reply("Ttbpay/getTTB", ChannelReply::scrambled(parse(R"({"z":"1","b":"100"})")));
    std::shared_ptr<GetMyPtbResult> balance;
    KSPayAPI::GetMyPtbMoneyWithsuccess([&](const std::shared_ptr<GetMyPtbResult>& r) { balance = r; }, nullptr);
    ASSERT_TRUE(drainUntil([&] { return bool(balance); }));
    EXPECT_EQ(balance->ptb.asString(), "100");
    EXPECT_EQ(jsonOf(ge::Value(lastParameters("Ttbpay/getTTB"))), R"({"b":"","z":"5"})");

    server.reply("Ttbpay/getDJQ", ChannelReply::reset());
    Text failure;
    KSPayAPI::GetMyDiscountMoneyWithsuccess(nullptr, [&](const Text& m) { failure = m; });
    ASSERT_TRUE(drainUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure, Text("无法连接服务器"));

    server.reply("pay/payRecords", ChannelReply::scrambled(parse(R"({"code":"1","data":[{"z":"o1"}]})")));
    std::shared_ptr<OrderRecords> records;
    KSPayAPI::payRecordsWithStatus(std::string("1"), std::nullopt, [&](const std::shared_ptr<OrderRecords>& r) { records = r; },
                                   nullptr);
    ASSERT_TRUE(drainUntil([&] { return bool(records); }));
    EXPECT_EQ(records->dataArray->size(), 1u);
    EXPECT_EQ(lastParameters("pay/payRecords")["d"].asString(), "");
}

TEST_F(PaymentRequestsTest, PayWayLookupTakesTheFirstWayOfKindTwo) {
    server.reply("Pay/getPayWay",
                 ChannelReply::scrambled(parse(R"({"code":"1","data":[{"z":1,"d":"first"},{"z":"2","d":"second"},{"z":2,"d":"third"}]})")));
    ge::Value found;
    KSPayAPI::GetPayWayssuccess([&](const ge::Value& d) { found = d; }, nullptr);
    ASSERT_TRUE(drainUntil([&] { return !found.isNull(); }));
    EXPECT_EQ(found.asString(), "second");

    server.reply("Pay/getPayWay", ChannelReply::scrambled(parse(R"({"code":"1","data":[{"z":1,"d":"only"}]})")));
    int calls = 0;
    server.clear();
    server.reply("Pay/getPayWay", ChannelReply::scrambled(parse(R"({"code":"1","data":[{"z":1,"d":"only"}]})")));
    KSPayAPI::GetPayWayssuccess([&](const ge::Value&) { ++calls; }, [&](const Text&) { ++calls; });
    ASSERT_TRUE(server.waitForRequests(1));
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(PaymentRequestsTest, PerMethodPayments) {
    struct Case {
        const char* path;
        const char* method;
        void (*call)(const KSPayAPI::KSOrder&, std::function<void()>, KSPayAPI::FailedWithCode);
    } cases[] = {
        {"TtbpayBillionv3/ttbnew", "ptb",
         [](const KSPayAPI::KSOrder& o, std::function<void()> ok, KSPayAPI::FailedWithCode f) {
             KSPayAPI::doPtbPay(o, [ok](const std::shared_ptr<PtbPay>&) { ok(); }, f);
         }},
        {"TtbpayBillion/djqpay", "djq",
         [](const KSPayAPI::KSOrder& o, std::function<void()> ok, KSPayAPI::FailedWithCode f) {
             KSPayAPI::doDjqPay(o, [ok](const std::shared_ptr<DiscountPayWay>&) { ok(); }, f);
         }},
        {"TtbpayBillion/starcoinpay", "xb",
         [](const KSPayAPI::KSOrder& o, std::function<void()> ok, KSPayAPI::FailedWithCode f) {
             KSPayAPI::doStarsPay(o, [ok](const std::shared_ptr<DiscountPayWay>&) { ok(); }, f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.reply(c.path, ChannelReply::scrambled(parse(R"({"z":3,"c":"余额不足"})")));
        Text message, code;
        int failures = 0;
        c.call(order({}), [] {}, [&](const Text& m, const Text& k) {
            ++failures;
            message = m;
            code = k;
        });
        ASSERT_TRUE(drainUntil([&] { return failures > 0; }));
        EXPECT_EQ(message, Text("余额不足"));
        EXPECT_EQ(code, Text("3"));
        ge::ValueMap sent = lastParameters(c.path);
        EXPECT_EQ(sent["z"].asString(), c.method);
        EXPECT_EQ(sent.count("xx"), 0u);  // no discount given; the order number is not sent

        server.reply(c.path, ChannelReply::reset());
        failures = 0;
        c.call(order({}), [] {}, [&](const Text& m, const Text& k) {
            ++failures;
            message = m;
            code = k;
        });
        ASSERT_TRUE(drainUntil([&] { return failures > 0; }));
        EXPECT_EQ(message, Text("服务器错误"));
        EXPECT_EQ(code, Text("501"));
    }

    // The app payments go to the address they are given.
    server.reply("custom/wx", ChannelReply::scrambled(parse(R"({"code":11})")));
    Text failure;
    KSPayAPI::doWxPay(order({}), server.baseURL() + "custom/wx", nullptr, [&](const Text& m) { failure = m; });
    ASSERT_TRUE(drainUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure, Text("11"));
    EXPECT_EQ(lastParameters("custom/wx")["z"].asString(), "wx");
}

}  // namespace
