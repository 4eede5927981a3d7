// The gift-bag shop's records, filled by name from reply dictionaries.
#include <gtest/gtest.h>

#include "foundation/Json.h"
#include "operations/giftbag/GiftBagModels.h"

namespace {

using namespace giftbag;

// Turns a JSON text into the dictionary a record is filled from. A text that is no JSON object
// marks the test as failed but still returns an empty map, so the calling test runs on; the type
// is tested again in the return because the check above does not stop the function.
ge::ValueMap dict(const std::string& json) {
    auto value = platform::json::read(json);
    EXPECT_TRUE(value && value->getType() == ge::Value::Type::MAP) << json;
    return value && value->getType() == ge::Value::Type::MAP ? value->asValueMap() : ge::ValueMap{};
}

// Fills the record from each dictionary and compares all four numbers. Text gives its leading
// integer ("12abc" is 12, "abc12" is 0), fractions are cut towards zero (-3.7 is -3), and values
// beyond 32 bits stop at the nearest limit. Null, lists, dictionaries and missing keys give 0, and
// unknown keys are ignored.
TEST(GiftBagModels, StoreTiersReadLeadingIntegersAndDefaultToZero) {
    struct Case {
        const char* json;
        int32_t click, num, id, price;
    } cases[] = {
        {R"({"click":1,"id":"17","price":30})", 1, 0, 17, 30},
        {R"({"price":"12abc"})", 0, 0, 0, 12},
        {R"({"price":"abc12"})", 0, 0, 0, 0},
        {R"({"price":"  -7"})", 0, 0, 0, -7},
        {R"({"price":29.9,"num":-3.7})", 0, -3, 0, 29},
        {R"({"price":null,"click":null,"unknown":5})", 0, 0, 0, 0},
        {R"({"id":"99999999999"})", 0, 0, INT32_MAX, 0},
        {R"({"id":-99999999999})", 0, 0, INT32_MIN, 0},
        {R"({"click":true})", 1, 0, 0, 0},
        {R"({"click":[1],"num":{"a":1}})", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        WxscModel model = WxscModel::WxscDict(dict(c.json));
        EXPECT_EQ(model.click, c.click) << c.json;
        EXPECT_EQ(model.num, c.num) << c.json;
        EXPECT_EQ(model.id, c.id) << c.json;
        EXPECT_EQ(model.price, c.price) << c.json;
    }
}

// The same field is sent once as a number and once as text. The record keeps whichever type
// arrived, and the difference disappears only in shownText, which is why display code should go
// through it.
TEST(GiftBagModels, TextFieldsKeepTheValueAsSentAndShowAlike) {
    XglbItemModel asNumber = XglbItemModel::XglbItemDict(
        dict(R"({"goodsnum":12,"goodsname":"Gem","icon":"http://x/a.png","weight":"3","nosuch":1})"));
    XglbItemModel asText = XglbItemModel::XglbItemDict(dict(R"({"goodsnum":"12","goodsname":null})"));
    EXPECT_EQ(asNumber.goodsnum.getType(), ge::Value::Type::INTEGER) << "a number stays a number";
    EXPECT_EQ(asText.goodsnum.getType(), ge::Value::Type::STRING);
    EXPECT_EQ(shownText(asNumber.goodsnum), "12");
    EXPECT_EQ(shownText(asText.goodsnum), "12");
    EXPECT_EQ(shownText(asNumber.goodsname), "Gem");
    EXPECT_EQ(shownText(asNumber.weight), "3");
    EXPECT_TRUE(asText.goodsname.isNull()) << "null is an absent key";
    EXPECT_TRUE(asText.icon.isNull()) << "no icon: no picture address";
    // A null field shows as empty text, so callers need no null check before displaying it.
    EXPECT_EQ(shownText(asText.icon), "");
}

// Covers the remaining records: the fields kept as values are converted when read, with int32Value
// or doubleValue, while item_goods_pooot and activity_id are already numbers once the record is
// filled.
TEST(GiftBagModels, GiftsLimitedGiftsAndReceivedGoods) {
    GroupModel group = GroupModel::groupModelWithDict(
        dict(R"({"goodsid":"12abc","parentid":3,"goodsname":"Pack","price":"6.5","item_goods_pooot":"2"})"));
    // The field itself still holds "12abc"; the leading 12 is taken at this call.
    EXPECT_EQ(int32Value(group.goodsid), 12);
    EXPECT_EQ(int32Value(group.parentid), 3);
    EXPECT_DOUBLE_EQ(doubleValue(group.price), 6.5);
    EXPECT_EQ(group.item_goods_pooot, 2);
    EXPECT_TRUE(group.item_goods_id.isNull());

    XglbModel limited = XglbModel::XglbWithDict(dict(
        R"({"activity_id":"41","root_goods_id":"7","price":30,"endtime":1893456000000,"headtitle":"Week",)"
        R"("goods_list":[{"goodsid":"1"},{"goodsid":"2"}]})"));
    EXPECT_EQ(limited.activity_id, 41);
    EXPECT_EQ(limited.endtime, 1893456000000LL) << "64-bit milliseconds";
    EXPECT_EQ(dictionaries(limited.goods_list).size(), 2u);
    // A goods_list that is text instead of a list yields no dictionaries, so code that loops over
    // the result needs no check of its own.
    EXPECT_TRUE(dictionaries(XglbModel::XglbWithDict(dict(R"({"goods_list":"none"})")).goods_list).empty());

    PopgiftModel received = PopgiftModel::PopgiftDict(dict(R"({"goodsname":"Gold","goodsnum":"100"})"));
    EXPECT_EQ(shownText(received.goodsname), "Gold");
    EXPECT_EQ(shownText(received.goodsnum), "100");
    EXPECT_EQ(shownText(XslbItemSublistMo::XslbItemSublistMoWithDict(dict(R"({"acttype":1})")).acttype), "1");
}

// The end time minus now is split into whole days, hours and minutes: 90 minutes give 0 days, 1
// hour, 30 minutes. The INT64_MIN row has a difference that does not fit in 64 bits, so a past end
// must be recognised by comparing, before any subtraction.
TEST(GiftBagModels, TimeLeftCountsWholeDaysHoursAndMinutes) {
    // A fixed present passed in as an argument keeps the expected texts independent of the real
    // clock.
    const int64_t now = 1'700'000'000'000;
    const int64_t minute = 60'000, hour = 60 * minute, day = 24 * hour;
    struct Case {
        int64_t end;
        const char* text;
    } cases[] = {
        {now + 90 * minute, "0天1小时30分"},
        {now + 2 * day + 5 * hour + 30 * minute + 59'999, "2天5小时30分"},  // seconds are dropped
        {now + 40 * day, "40天0小时0分"},                                    // no months taken out
        {now + 59'000, "0天0小时0分"},
        {now, "0天0小时0分"},
        {now - 3 * day, "0天0小时0分"},  // over: never a negative count
        {INT64_MAX, "106751971491天8小时59分"},
        {INT64_MIN, "0天0小时0分"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeLeftText(c.end, now), c.text) << c.end;
    // The clock value is in milliseconds but carries whole seconds, so its last three digits are
    // zero.
    EXPECT_EQ(nowMilliseconds() % 1000, 0);
}

}  // namespace
