/*
 * Turns reply dictionaries into typed records, and raw values into text, bounded numbers and a
 * countdown string. The factories start from a default record and, directly or through
 * initWithDict, hand a table of key names and member pointers to fill or fillInts, so a new field
 * normally needs both a member and a table entry. Text-like fields stay ge::Value and are
 * converted only when a reader asks, while int32_t fields are converted and saturated on the way
 * in. Nothing here keeps state between calls, and a key missing from the reply is not reported;
 * the member just keeps what it had.
 */
#include "operations/giftbag/GiftBagModels.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

#include "operations/facade/FacadeValues.h"

namespace giftbag {

namespace {

// Sets each field named in `fields` from the dictionary's key of that name.
template <typename Record>
void fill(Record& record, const ge::ValueMap& dict,
          std::initializer_list<std::pair<const char*, ge::Value Record::*>> fields) {
    // The loop walks the table and looks each key up, so the reply's order and its extra keys have
    // no effect.
    for (auto& [name, member] : fields) {
        auto found = dict.find(name);
        // Skipping null as well as absent keys matters when a record is filled a second time: an
        // explicit null cannot wipe a value set earlier.
        if (found != dict.end() && !found->second.isNull()) record.*member = found->second;
    }
}

// The same walk for int32_t members, kept apart because these are converted at once: a text "12"
// is stored as the number 12, where fill would have kept the text.
template <typename Record>
void fillInts(Record& record, const ge::ValueMap& dict,
              std::initializer_list<std::pair<const char*, int32_t Record::*>> fields) {
    for (auto& [name, member] : fields) {
        auto found = dict.find(name);
        if (found != dict.end() && !found->second.isNull()) record.*member = int32Value(found->second);
    }
}

}  // namespace

std::string shownText(const ge::Value& value) { return facade_values::text(value); }

int64_t int64Value(const ge::Value& value) {
    return facade_values::integer(value);  // texts: strtoll, which saturates
}

// Clamps instead of casting straight away, since a plain narrowing would wrap: 3000000000 becomes
// 2147483647 here rather than a negative number that could match some other id.
int32_t int32Value(const ge::Value& value) {
    int64_t whole = int64Value(value);
    if (whole > INT32_MAX) return INT32_MAX;
    if (whole < INT32_MIN) return INT32_MIN;
    return int32_t(whole);
}

double doubleValue(const ge::Value& value) {
    double number = facade_values::number(value);
    // Infinity and NaN become 0, so callers can compare and calculate with the result without
    // testing it first.
    return std::isfinite(number) ? number : 0;
}

ge::Value field(const ge::Value& dictionary, const std::string& key) {
    return facade_values::member(dictionary, key);
}

// Both times are cut to whole seconds before subtracting, and the remainder is cut to whole
// minutes, so anything under a minute already reads as zero. An end at or before now takes the 0
// branch, which keeps negative parts out of the text.
std::string timeLeftText(int64_t endMs, int64_t nowMs) {
    // Counted on the time line rather than in calendar fields, so a month
    // or a daylight-saving change never drops days or adds an hour.
    int64_t minutes = endMs > nowMs ? (endMs / 1000 - nowMs / 1000) / 60 : 0;
    // Days take all full 1440-minute blocks, and the remainders give the rest. With 93784 seconds
    // left, minutes is 1563: 1563 / 1440 = 1 day, 1563 / 60 = 26 and 26 % 24 = 2 hours, 1563 % 60
    // = 3 minutes.
    return std::to_string(minutes / (24 * 60)) + "天" + std::to_string(minutes / 60 % 24) + "小时" +
           std::to_string(minutes % 60) + "分";
}

int64_t nowMilliseconds() {
    using namespace std::chrono;
    // The cast to seconds drops the fraction before scaling back, so 1234567 ms is returned as
    // 1234000. It reads the wall clock, so a change of the device's time moves the result and any
    // countdown based on it.
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() * 1000;
}

std::vector<ge::ValueMap> dictionaries(const ge::Value& array) {
    std::vector<ge::ValueMap> found;
    if (array.getType() != ge::Value::Type::VECTOR) return found;
    // Entries are copied in their order, but skipped ones close the gap: for a dictionary, a
    // number and a dictionary, the second dictionary ends up at index 1, not 2. An index into the
    // result is therefore not always an index into the reply.
    for (const ge::Value& entry : array.asValueVector())
        if (entry.getType() == ge::Value::Type::MAP) found.push_back(entry.asValueMap());
    return found;
}

// Used for a gift and for its items alike, so a given dictionary usually sets only part of the
// members. The picks list has no key in the table and starts empty; whoever handles the player's
// choice has to fill it.
GroupModel GroupModel::groupModelWithDict(const ge::ValueMap& dict) {
    GroupModel model;
    fill(model, dict,
         {{"goodsid", &GroupModel::goodsid},
          {"parentid", &GroupModel::parentid},
          {"goodsname", &GroupModel::goodsname},
          {"icon", &GroupModel::icon},
          {"goodsnum", &GroupModel::goodsnum},
          {"price", &GroupModel::price},
          {"item_goods_id", &GroupModel::item_goods_id},
          {"item_goods_ico", &GroupModel::item_goods_ico},
          {"item_goods_name", &GroupModel::item_goods_name},
          {"item_goods_num", &GroupModel::item_goods_num},
          {"title", &GroupModel::title},
          {"logo", &GroupModel::logo},
          {"acttype", &GroupModel::acttype},
          {"cpgoodsid", &GroupModel::cpgoodsid},
          {"fixnum", &GroupModel::fixnum},
          {"flashtime", &GroupModel::flashtime},
          {"gameid", &GroupModel::gameid},
          {"goodstype", &GroupModel::goodstype},
          {"isbuy", &GroupModel::isbuy},
          {"isreceive", &GroupModel::isreceive},
          {"valuable", &GroupModel::valuable},
          {"weight", &GroupModel::weight},
          {"activity_id", &GroupModel::activity_id}});
    // These two are compared as numbers, hence the separate call; without the keys both stay 0,
    // which for item_goods_pooot means no pick.
    fillInts(model, dict, {{"item_goods_pooot", &GroupModel::item_goods_pooot}, {"is_free", &GroupModel::is_free}});
    return model;
}

XglbModel XglbModel::XglbWithDict(const ge::ValueMap& dict) {
    XglbModel model;
    fill(model, dict,
         {{"root_goods_id", &XglbModel::root_goods_id},
          {"price", &XglbModel::price},
          {"headtitle", &XglbModel::headtitle},
          {"goods_list", &XglbModel::goods_list},
          {"acttype", &XglbModel::acttype},
          {"intro", &XglbModel::intro},
          {"name", &XglbModel::name},
          {"isbuy", &XglbModel::isbuy},
          {"isreceive", &XglbModel::isreceive},
          {"title", &XglbModel::title},
          {"root_goods_name", &XglbModel::root_goods_name},
          {"root_goods_num", &XglbModel::root_goods_num},
          {"root_goods_desc", &XglbModel::root_goods_desc}});
    fillInts(model, dict, {{"activity_id", &XglbModel::activity_id}});
    // Read outside fillInts because milliseconds since 1970 need 64 bits: a present-day value is
    // above 1.7 trillion, and the 32-bit path would saturate it to 2147483647, a moment in January
    // 1970.
    auto end = dict.find("endtime");
    if (end != dict.end()) model.endtime = int64Value(end->second);
    return model;
}

// Merges into the existing record rather than resetting it: members whose keys are absent keep
// their earlier values. Start from a new object, as XglbItemDict does, when nothing old may
// remain.
void XglbItemModel::initWithDict(const ge::ValueMap& dict) {
    fill(*this, dict,
         {{"goodsid", &XglbItemModel::goodsid},     {"parentid", &XglbItemModel::parentid},
          {"icon", &XglbItemModel::icon},           {"goodsname", &XglbItemModel::goodsname},
          {"title", &XglbItemModel::title},         {"price", &XglbItemModel::price},
          {"cpgoodsid", &XglbItemModel::cpgoodsid}, {"goodsnum", &XglbItemModel::goodsnum},
          {"weight", &XglbItemModel::weight},       {"goodstype", &XglbItemModel::goodstype},
          {"acttype", &XglbItemModel::acttype},     {"gameid", &XglbItemModel::gameid},
          {"fixnum", &XglbItemModel::fixnum},       {"isbuy", &XglbItemModel::isbuy},
          {"isreceive", &XglbItemModel::isreceive}, {"flashtime", &XglbItemModel::flashtime},
          {"valuable", &XglbItemModel::valuable}});
}

XglbItemModel XglbItemModel::XglbItemDict(const ge::ValueMap& dict) {
    XglbItemModel model;
    model.initWithDict(dict);
    return model;
}

// All four members are numbers, so a missing or null key on a new record reads as 0 and cannot be
// told apart from a 0 that was sent.
void WxscModel::initWithDict(const ge::ValueMap& dict) {
    fillInts(*this, dict,
             {{"click", &WxscModel::click}, {"num", &WxscModel::num}, {"id", &WxscModel::id},
              {"price", &WxscModel::price}});
}

WxscModel WxscModel::WxscDict(const ge::ValueMap& dict) {
    WxscModel model;
    model.initWithDict(dict);
    return model;
}

void XslbItemSublistMo::initWithDict(const ge::ValueMap& dict) {
    fill(*this, dict, {{"acttype", &XslbItemSublistMo::acttype}});
}

XslbItemSublistMo XslbItemSublistMo::XslbItemSublistMoWithDict(const ge::ValueMap& dict) {
    XslbItemSublistMo model;
    model.initWithDict(dict);
    return model;
}

// The keys here are spelled goodsname and goodsnum, without the underscore used by the other
// reward record in the dialogs, so the two are not interchangeable for the same entry.
PopgiftModel PopgiftModel::PopgiftDict(const ge::ValueMap& dict) {
    PopgiftModel model;
    fill(model, dict,
         {{"icon", &PopgiftModel::icon},           {"goodsname", &PopgiftModel::goodsname},
          {"goodsnum", &PopgiftModel::goodsnum},   {"acttype", &PopgiftModel::acttype},
          {"cpgoodsid", &PopgiftModel::cpgoodsid}, {"fixnum", &PopgiftModel::fixnum},
          {"flashtime", &PopgiftModel::flashtime}, {"gameid", &PopgiftModel::gameid},
          {"goodsid", &PopgiftModel::goodsid},     {"goodstype", &PopgiftModel::goodstype},
          {"isbuy", &PopgiftModel::isbuy},         {"isreceive", &PopgiftModel::isreceive},
          {"parentid", &PopgiftModel::parentid},   {"price", &PopgiftModel::price},
          {"title", &PopgiftModel::title},         {"valuable", &PopgiftModel::valuable},
          {"weight", &PopgiftModel::weight}});
    return model;
}

}  // namespace giftbag
