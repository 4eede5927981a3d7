#pragma once
// The gift-bag shop's records, filled from the SDK server's reply
// dictionaries by name: each key sets the field of the same name. Keys that
// name no field are ignored, and a null value counts as an absent key. Text
// fields keep the value as sent (a number stays a number); readers ask it
// for its text or its numeric value.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Value.h"

namespace giftbag {

// A value's text as the shop shows it ("%@"): numbers without a fraction
// when integral, texts unchanged, nothing for an absent value.
std::string shownText(const ge::Value& value);
// The leading integer of a value (numbers truncated towards zero, texts
// read after leading white space with an optional sign), saturated to 32
// bits; 0 when there is none.
int32_t int32Value(const ge::Value& value);
int64_t int64Value(const ge::Value& value);
double doubleValue(const ge::Value& value);
// The member `key` of a dictionary value, or a NONE value.
ge::Value field(const ge::Value& dictionary, const std::string& key);
// The dictionaries of an array value (other entries skipped); empty when
// the value is not an array.
std::vector<ge::ValueMap> dictionaries(const ge::Value& array);

// A gift of the shop or one of a gift's items; a timed gift's row also
// keeps the item the player picked for it.
struct GroupModel {
    ge::Value goodsid, parentid, goodsname, icon, goodsnum, price, title, logo;
    // Carried as sent; nothing reads them.
    ge::Value acttype, cpgoodsid, fixnum, flashtime, gameid, goodstype, isbuy, isreceive, valuable, weight,
        activity_id;
    ge::Value item_goods_id, item_goods_ico, item_goods_name, item_goods_num;
    int32_t item_goods_pooot = 0;  // the slot 1 to 3 the pick fills; other values: no pick
    int32_t is_free = 0;
    // Every slot's latest pick (a timed gift's row), so the row shows and
    // orders all three, not only the last.
    std::vector<GroupModel> picks;

    static GroupModel groupModelWithDict(const ge::ValueMap& dict);
};

// The time left from `nowMs` to `endMs` (milliseconds since 1970) as
// "%d天%d小时%d分": whole days, then the hours and minutes of the rest. A
// time that has passed reads 0天0小时0分.
std::string timeLeftText(int64_t endMs, int64_t nowMs);
// The current time in milliseconds since 1970, whole seconds only.
int64_t nowMilliseconds();

// A purchase-limited gift ("activity_list" entry).
struct XglbModel {
    int32_t activity_id = 0;
    ge::Value root_goods_id, price, headtitle;
    // Carried as sent.
    ge::Value acttype, intro, name, isbuy, isreceive, title, root_goods_name, root_goods_num, root_goods_desc;
    int64_t endtime = 0;  // milliseconds since 1970
    ge::Value goods_list;

    static XglbModel XglbWithDict(const ge::ValueMap& dict);
};

// One item of a purchase-limited gift's goods list.
struct XglbItemModel {
    ge::Value goodsid, parentid, icon, goodsname, title, price, cpgoodsid, goodsnum, weight, goodstype, acttype,
        gameid, fixnum, isbuy, isreceive, flashtime, valuable;

    void initWithDict(const ge::ValueMap& dict);
    static XglbItemModel XglbItemDict(const ge::ValueMap& dict);
};

// One tier of the infinite-pay store.
struct WxscModel {
    int32_t click = 0, num = 0, id = 0, price = 0;

    void initWithDict(const ge::ValueMap& dict);
    static WxscModel WxscDict(const ge::ValueMap& dict);
};

struct XslbItemSublistMo {
    ge::Value acttype;

    void initWithDict(const ge::ValueMap& dict);
    static XslbItemSublistMo XslbItemSublistMoWithDict(const ge::ValueMap& dict);
};

// One item of a received gift ("goodslist" entry).
struct PopgiftModel {
    ge::Value icon, goodsname, goodsnum;
    // Carried as sent.
    ge::Value acttype, cpgoodsid, fixnum, flashtime, gameid, goodsid, goodstype, isbuy, isreceive, parentid, price,
        title, valuable, weight;

    static PopgiftModel PopgiftDict(const ge::ValueMap& dict);
};

}  // namespace giftbag
