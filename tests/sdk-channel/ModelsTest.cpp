// The records the requests make of replies: which key fills which field,
// and the flag and text readings.
#include <gtest/gtest.h>

#include "ChannelTestSupport.h"
#include "channel/net/KSResponses.h"

using namespace channeltest;

namespace {

TEST(ReplyReadings, FlagsAndTexts) {
    // Strings may carry a leading space, a sign and zeros: " +007" is true, "000" false. A null or
    // a map reads as false instead of failing.
    std::pair<ge::Value, bool> flags[] = {
        {ge::Value("1"), true},   {ge::Value(" +007"), true}, {ge::Value("yes"), true}, {ge::Value("True"), true},
        {ge::Value("0"), false},  {ge::Value("000"), false},  {ge::Value("no"), false}, {ge::Value(""), false},
        {ge::Value(2), true},     {ge::Value(0), false},      {ge::Value(), false},     {ge::Value(ge::ValueMap{}), false},
    };
    for (const auto& [value, expected] : flags) EXPECT_EQ(ks_reply::flag(value), expected) << jsonOf(ge::Value(ge::ValueVector{value}));
    EXPECT_EQ(ks_reply::text(ge::Value(3)), "3");
    // A whole double loses its fraction, 2.0 giving "2"; a null becomes the literal text "(null)",
    // not an empty string.
    EXPECT_EQ(ks_reply::text(ge::Value(2.0)), "2");
    EXPECT_EQ(ks_reply::text(ge::Value(2.5)), "2.5");
    EXPECT_EQ(ks_reply::text(ge::Value()), "(null)");
    EXPECT_EQ(ks_reply::integer(ge::Value("1")), 1);
    EXPECT_EQ(ks_reply::integer(ge::Value(11)), 11);
    // Text that is no number reads as 0, so the result cannot be told from a real 0.
    EXPECT_EQ(ks_reply::integer(ge::Value("x")), 0);
}

TEST(Models, LoginAndRegistration) {
    auto login = LoginResult::responseWithDic(parse(
        R"({"z":1,"b":"name","c":"pw","d":"sg","e":"1700","x":"ok","sid":"s","rz":"1","ic":"0","isck":"1","frz":"1","nrz":"2","lmit":"30"})"));
    // The fields are printed as one JSON array, so a single comparison checks values and types:
    // "z" was sent as a number and comes back as a bare 1, while "rz" stays the string "1".
    EXPECT_EQ(jsonOf(ge::Value(ge::ValueVector{login->code, login->userName, login->urserPwd, login->sign, login->sinceTime,
                                               login->mesage, login->sid, login->rz, login->isCancel, login->isck,
                                               login->rzStatus, login->lmitTime})),
              R"([1,"name","pw","sg","1700","ok","s","1","0","1","2","30"])");
    EXPECT_TRUE(login->isMustRZ);
    EXPECT_FALSE(LoginResult::responseWithDic(parse(R"({"frz":0})"))->isMustRZ);
    EXPECT_FALSE(LoginResult::responseWithDic(parse(R"({})"))->isMustRZ);
    // A reply that is no map still gives a record to read, with a null code.
    EXPECT_TRUE(LoginResult::responseWithDic(ge::Value("not a dictionary"))->code.isNull());

    auto registration = RegisterResult::responseWithDic(parse(R"({"z":1,"b":"n","c":"p","d":"message","e":"t"})"));
    // Here "d" is the message, where a login has its sign, and "e" is not taken as sinceTime, so
    // the two records cannot share one set of keys.
    EXPECT_EQ(registration->mesage.asString(), "message");
    EXPECT_TRUE(registration->sign.isNull());
    EXPECT_TRUE(registration->sinceTime.isNull());

    auto rz = rzResult::responseWithDic(parse(R"({"z":"1","b":"done","frz":"t","nrz":1,"lmit":"0"})"));
    EXPECT_TRUE(rz->isMustRZ);
    EXPECT_EQ(rz->mesage.asString(), "done");
    EXPECT_EQ(jsonOf(ge::Value(ge::ValueVector{rz->rzStatus, rz->lmitTime})), R"([1,"0"])");
}

TEST(Models, NoticeTextsAndIds) {
    auto notice = GetNotice::responseWithDic(parse(R"({"code":1,"msg":"m","data":{"content":"c","status":2,"id":41}})"));
    // status is turned into text, the number 2 becoming "2", while noticeId keeps the number it
    // was sent as.
    EXPECT_EQ(notice->status, "2");
    EXPECT_EQ(jsonOf(ge::Value(ge::ValueVector{notice->noticeId, notice->content, notice->mesage})), R"([41,"c","m"])");
    auto empty = GetNotice::responseWithDic(parse(R"({"code":1})"));
    // Without "data" the text field holds "(null)" and is not empty; the fields kept as values are
    // null.
    EXPECT_EQ(empty->status, "(null)");
    EXPECT_TRUE(empty->content.isNull());
    EXPECT_TRUE(empty->noticeId.isNull());
}

TEST(Models, PaymentOutcomes) {
    struct Case {
        // A data string goes to h5 unchanged, and isApp is true only where that string contains
        // "alipay_sdk". The same word inside a map counts for nothing: a map, a null or no data
        // gives an empty h5. The number 12 becomes "12".
        const char* reply;
        const char* h5;
        bool isApp;
    } cases[] = {
        {R"({"msg":"m","data":"app_id=1&method=alipay_sdk&sign=x"})", "app_id=1&method=alipay_sdk&sign=x", true},
        {R"({"data":"https://pay.example/h5?o=1"})", "https://pay.example/h5?o=1", false},
        {R"({"data":null})", "", false},
        {R"({})", "", false},
        {R"({"data":{"url":"alipay_sdk"}})", "", false},
        {R"({"data":12})", "12", false},
    };
    for (const Case& c : cases) {
        auto result = CommonPayRes::responseWithDic(parse(c.reply));
        EXPECT_EQ(result->h5, c.h5) << c.reply;
        EXPECT_EQ(result->isApp, c.isApp) << c.reply;
        EXPECT_TRUE(result->code.isNull());
    }
    EXPECT_EQ(AlipayInfo::responseWithDic(parse(R"({"z":1,"c":"order"})"))->signStr.asString(), "order");
}

TEST(Models, ListsOfRecords) {
    // A map in place of the list leaves dataArray null, and its "z" is not taken for an order. An
    // empty list gives an empty array, so the two can be told apart.
    auto records = OrderRecords::responseWithDic(parse(R"({"data":{"z":"1"}})"));
    EXPECT_FALSE(records->dataArray);
    EXPECT_TRUE(records->orderID.isNull());
    auto emptyList = OrderRecords::responseWithDic(parse(R"({"data":[]})"));
    ASSERT_TRUE(emptyList->dataArray);
    EXPECT_TRUE(emptyList->dataArray->empty());
    auto list = OrderRecords::responseWithDic(
        parse(R"({"data":[{"z":"o1","b":"6","paytype":"zfb","create_time":"1700","d":"2023-01-01"}, 5]})"));
    // The stray 5 is kept as a record with a null orderID, so positions match the reply's.
    ASSERT_EQ(list->dataArray->size(), 2u);
    const OrderRecords& first = *list->dataArray->at(0);
    EXPECT_EQ(jsonOf(ge::Value(ge::ValueVector{first.orderID, first.amount, first.Paytype, first.creatSinceTime, first.creatTime})),
              R"(["o1","6","zfb","1700","2023-01-01"])");
    EXPECT_TRUE(list->dataArray->at(1)->orderID.isNull());

    auto ways = PayWay::responseWithDic(parse(R"({"code":1,"msg":"m","data":[{"z":2,"b":"支付宝"}]})"));
    ASSERT_EQ(ways->data.size(), 1u);
    EXPECT_EQ(ways->data[0]->code.asInt(), 2);
    EXPECT_EQ(ways->data[0]->mesage.asString(), "支付宝");
    // A missing list shows as an empty one here, not as a null pointer as in OrderRecords.
    EXPECT_TRUE(PayWay::responseWithDic(parse(R"({"code":1})"))->data.empty());
}

TEST(Models, DataAndLetterKeys) {
    // "z" is sent twice: TEL comes from the one inside "data", and the outer 9 is not taken as the
    // code.
    auto help = HelpQQAndTel::responseWithDic(parse(R"({"z":9,"data":{"b":"qq","z":"tel","d":"m","c":"r","e":"l"}})"));
    EXPECT_EQ(jsonOf(ge::Value(ge::ValueVector{help->QQ, help->TEL, help->mesage, help->ttbRate, help->libaoShow})),
              R"(["qq","tel","m","r","l"])");
    EXPECT_TRUE(help->code.isNull());
    auto wx = WeiXinInfo::responseWithDic(parse(R"({"data":{"appid":"a","timestamp":1700,"sign":"s"}})"));
    EXPECT_EQ(wx->timestamp, "1700");
    EXPECT_EQ(wx->appid.asString(), "a");
    auto ptb = GetMyPtbResult::responseWithDic(parse(R"({"z":1,"b":"100","c":"m"})"));
    EXPECT_EQ(ptb->ptb.asString(), "100");
    auto pay = PtbPay::responseWithDic(parse(R"({"z":1,"b":"o","c":"m"})"));
    EXPECT_EQ(pay->orderID.asString(), "o");
    EXPECT_EQ(pay->mesage.asString(), "m");
    auto quick = QuickPay::responseWithDic(parse(R"({"z":1,"b":"u","c":"m","d":"o"})"));
    EXPECT_EQ(quick->url.asString(), "u");
    auto detail = GameDetail::responseWithDic(parse(R"({"data":{"z":"i","b":"d","e":"dl","f":"g"}})"));
    EXPECT_EQ(detail->gameName.asString(), "g");
    auto notify = NotifyServer::responseWithDic(parse(R"({"z":1,"b":"m","c":"u"})"));
    // NotifyServer has its address in "c" and its message in "b", the key that holds the address
    // in QuickPay above.
    EXPECT_EQ(notify->url.asString(), "u");
    EXPECT_EQ(notify->messge.asString(), "m");
    auto discount = GetMyDiscountResult::responseWithDic(parse(R"({"z":1,"b":"3","c":"m"})"));
    EXPECT_EQ(discount->discountNum.asString(), "3");
    EXPECT_EQ(DiscountPayWay::responseWithDic(parse(R"({"b":"o"})"))->orderID.asString(), "o");
    EXPECT_EQ(LoginOut::responseWithDic(parse(R"({"z":1,"b":"bye"})"))->mesage.asString(), "bye");
    auto base = KSBaseResponse::responseWithDic(parse(R"({"z":1})"));
    // The base takes no code from "z", though most records are sent one; which key fills a field
    // is up to the record.
    EXPECT_TRUE(base->code.isNull());
    EXPECT_TRUE(base->mesage.isNull());
}

}  // namespace
