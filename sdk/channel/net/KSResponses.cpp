/*
 * Reads loosely typed server replies: the ks_reply functions look up a key and convert its value,
 * and the responseWithDic factories use them to copy a reply into a result object. A missing key
 * gives a null value, so a factory returns an object even for a malformed reply, and judging the
 * status is left to its caller. Most fields keep the raw value; a few are turned into a flag or
 * text at once. The text conversions differ in what they give for null, booleans and structures,
 * so they are not interchangeable.
 */
#include "channel/net/KSResponses.h"

#include <cmath>
#include <cstdio>

namespace ks_reply {

ge::Value field(const ge::Value& reply, const char* key) {
    // Anything but a dictionary yields null, which lets lookups be chained: in dataField a missing
    // "data" becomes null, and looking up a key in that null gives null again.
    if (reply.getType() != ge::Value::Type::MAP) return {};
    const ge::ValueMap& map = reply.asValueMap();
    auto found = map.find(key);
    return found == map.end() ? ge::Value() : found->second;
}

ge::Value dataField(const ge::Value& reply, const char* key) { return field(field(reply, "data"), key); }

bool flag(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::BOOLEAN: return value.asBool();
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER: return value.asInt64() != 0;
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: return value.asDouble() != 0.0;
        case ge::Value::Type::STRING: {
            // Skips leading blanks, one sign and then zeros, and judges by the next character
            // alone: "-01" is true through its 1, "yes" and "True" are true, "no" and "000" are
            // false. "0.5" is false because a point follows the zero, although the number 0.5 is
            // true.
            const std::string& s = value.asString();
            size_t at = 0;
            while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
            while (at < s.size() && s[at] == '0') ++at;
            if (at == s.size()) return false;
            char c = s[at];
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
        default: return false;
    }
}

std::string text(const ge::Value& value) {
    switch (value.getType()) {
        // Null gives visible text, not an empty string. A caller that shows or compares the result
        // has to catch null first, as labelText and optionalText do.
        case ge::Value::Type::NONE: return "(null)";
        case ge::Value::Type::STRING: return value.asString();
        case ge::Value::Type::BOOLEAN: return value.asBool() ? "1" : "0";
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER: return std::to_string(value.asInt64());
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: {
            double number = value.asDouble();
            // A whole number is written without a fraction, so 8.0 gives "8". The bound keeps the
            // cast inside the range of long long and also keeps infinity out; 1e15 goes on to the
            // format below and comes out as "1e+15", and 2.5 as "2.5".
            if (std::floor(number) == number && std::fabs(number) < 1e15) return std::to_string(static_cast<long long>(number));
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", number);
            return buffer;
        }
        default: return "(null)";
    }
}

std::string labelText(const ge::Value& value) {
    // Only null becomes empty; a list or dictionary still comes out of text as "(null)".
    return value.getType() == ge::Value::Type::NONE ? "" : text(value);
}

std::optional<std::string> optionalText(const ge::Value& value) {
    // Keeps null apart from empty text: a "" in the reply gives a set optional that holds "".
    if (value.isNull()) return std::nullopt;
    return text(value);
}

std::string modelText(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::STRING: return value.asString();
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: return text(value);
        // Booleans end here as well as null and structures, where text would give "1", "0" or
        // "(null)". ks_params::mappedText follows the same rule for requests.
        default: return "";
    }
}

long long integer(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::BOOLEAN:
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE:
            return value.asInt64();
        case ge::Value::Type::STRING: {
            const std::string& s = value.asString();
            char* end = nullptr;
            long long parsed = std::strtoll(s.c_str(), &end, 10);
            // If strtoll found no digits, end has not moved and the result is 0. "12abc" gives 12,
            // and a number too large for long long is clamped to its limit.
            return end == s.c_str() ? 0 : parsed;
        }
        default: return 0;
    }
}

}  // namespace ks_reply

using ks_reply::dataField;
using ks_reply::field;

// Gives a default-built object whatever the reply holds.
std::shared_ptr<KSBaseResponse> KSBaseResponse::responseWithDic(const ge::Value&) {
    return std::make_shared<KSBaseResponse>();
}

std::shared_ptr<LoginResult> LoginResult::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<LoginResult>();
    r->code = field(reply, "z");
    r->userName = field(reply, "b");
    r->urserPwd = field(reply, "c");
    r->sign = field(reply, "d");
    r->sinceTime = field(reply, "e");
    r->mesage = field(reply, "x");
    r->sid = field(reply, "sid");
    r->rz = field(reply, "rz");
    r->isCancel = field(reply, "ic");
    r->isck = field(reply, "isck");
    // Converted at once, so a missing "frz" becomes false, while the raw fields around it stay
    // null when their key is missing.
    r->isMustRZ = ks_reply::flag(field(reply, "frz"));
    r->rzStatus = field(reply, "nrz");
    r->lmitTime = field(reply, "lmit");
    return r;
}

std::shared_ptr<RegisterResult> RegisterResult::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<RegisterResult>();
    r->code = field(reply, "z");
    r->userName = field(reply, "b");
    r->userPwd = field(reply, "c");
    // The message is under "d" here, but under "x" in a login reply, where "d" is the sign.
    r->mesage = field(reply, "d");
    return r;
}

std::shared_ptr<rzResult> rzResult::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<rzResult>();
    r->code = field(reply, "z");
    r->mesage = field(reply, "b");
    r->isMustRZ = ks_reply::flag(field(reply, "frz"));
    r->rzStatus = field(reply, "nrz");
    r->lmitTime = field(reply, "lmit");
    return r;
}

std::shared_ptr<GetNotice> GetNotice::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<GetNotice>();
    r->code = field(reply, "code");
    r->content = dataField(reply, "content");
    // Because of text, a missing status becomes "(null)", so comparing it with "" does not detect
    // its absence.
    r->status = ks_reply::text(dataField(reply, "status"));
    r->mesage = field(reply, "msg");
    r->noticeId = dataField(reply, "id");
    return r;
}

std::shared_ptr<LoginOut> LoginOut::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<LoginOut>();
    r->code = field(reply, "z");
    r->mesage = field(reply, "b");
    return r;
}

std::shared_ptr<GetMyPtbResult> GetMyPtbResult::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<GetMyPtbResult>();
    r->code = field(reply, "z");
    r->ptb = field(reply, "b");
    r->mesage = field(reply, "c");
    return r;
}

std::shared_ptr<PtbPay> PtbPay::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<PtbPay>();
    r->code = field(reply, "z");
    r->mesage = field(reply, "c");
    // "b" is the order ID here and the ptb value in GetMyPtbResult, though both replies use "z"
    // for the status and "c" for the message.
    r->orderID = field(reply, "b");
    return r;
}

std::shared_ptr<PayWay> PayWay::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<PayWay>();
    r->code = field(reply, "code");
    r->mesage = field(reply, "msg");
    ge::Value items = field(reply, "data");
    if (items.getType() == ge::Value::Type::VECTOR) {
        for (const ge::Value& item : items.asValueVector()) {
            // Entries reuse the outer type with only code and mesage filled, and their own data
            // stays empty. An entry that is not a dictionary still adds an object, with null
            // fields.
            auto way = std::make_shared<PayWay>();
            way->code = field(item, "z");
            way->mesage = field(item, "b");
            r->data.push_back(way);
        }
    }
    return r;
}

std::shared_ptr<HelpQQAndTel> HelpQQAndTel::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<HelpQQAndTel>();
    // No outer status is stored: these values all come from inside "data", the message included.
    r->QQ = dataField(reply, "b");
    r->TEL = dataField(reply, "z");
    r->mesage = dataField(reply, "d");
    r->ttbRate = dataField(reply, "c");
    r->libaoShow = dataField(reply, "e");
    return r;
}

std::shared_ptr<QuickPay> QuickPay::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<QuickPay>();
    r->code = field(reply, "z");
    r->url = field(reply, "b");
    r->mesage = field(reply, "c");
    r->orderID = field(reply, "d");
    return r;
}

std::shared_ptr<OrderRecords> OrderRecords::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<OrderRecords>();
    ge::Value items = field(reply, "data");
    // dataArray stays unset when "data" is not a list and is set but empty for an empty list, so
    // the two can be told apart. The emplace must precede the loop, which writes through the
    // optional.
    if (items.getType() != ge::Value::Type::VECTOR) return r;
    r->dataArray.emplace();
    for (const ge::Value& item : items.asValueVector()) {
        auto record = std::make_shared<OrderRecords>();
        record->orderID = field(item, "z");
        record->amount = field(item, "b");
        record->Paytype = field(item, "paytype");
        record->creatSinceTime = field(item, "create_time");
        record->creatTime = field(item, "d");
        r->dataArray->push_back(record);
    }
    return r;
}

std::shared_ptr<GameDetail> GameDetail::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<GameDetail>();
    r->iconURL = dataField(reply, "z");
    r->desc = dataField(reply, "b");
    r->downLoadURL = dataField(reply, "e");
    r->gameName = dataField(reply, "f");
    return r;
}

std::shared_ptr<NotifyServer> NotifyServer::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<NotifyServer>();
    r->messge = field(reply, "b");
    r->code = field(reply, "z");
    r->url = field(reply, "c");
    return r;
}

std::shared_ptr<WeiXinInfo> WeiXinInfo::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<WeiXinInfo>();
    r->appid = dataField(reply, "appid");
    r->noncestr = dataField(reply, "noncestr");
    r->package = dataField(reply, "package");
    r->partnerid = dataField(reply, "partnerid");
    r->prepayid = dataField(reply, "prepayid");
    r->sign = dataField(reply, "sign");
    // A number becomes its decimal text, so 1500.0 gives "1500"; a missing timestamp becomes
    // "(null)".
    r->timestamp = ks_reply::text(dataField(reply, "timestamp"));
    return r;
}

std::shared_ptr<DiscountPayWay> DiscountPayWay::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<DiscountPayWay>();
    r->code = field(reply, "z");
    r->mesage = field(reply, "c");
    r->orderID = field(reply, "b");
    return r;
}

std::shared_ptr<GetMyDiscountResult> GetMyDiscountResult::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<GetMyDiscountResult>();
    r->code = field(reply, "z");
    r->discountNum = field(reply, "b");
    r->mesage = field(reply, "c");
    return r;
}

std::shared_ptr<AlipayInfo> AlipayInfo::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<AlipayInfo>();
    r->signStr = field(reply, "c");
    return r;
}

std::shared_ptr<CommonPayRes> CommonPayRes::responseWithDic(const ge::Value& reply) {
    auto r = std::make_shared<CommonPayRes>();
    r->msg = field(reply, "msg");
    ge::Value data = field(reply, "data");
    if (data.getType() == ge::Value::Type::MAP || data.getType() == ge::Value::Type::VECTOR) {
        r->h5 = "";  // a structure is not a page or an order string
    } else {
        // Null is caught before text, whose "(null)" would otherwise be taken for a page.
        r->h5 = data.isNull() ? "" : ks_reply::text(data);
    }
    // The marker may stand anywhere in the text: "a=1&alipay_sdk=x" sets isApp, and empty text
    // leaves it false. h5 must have its final value by this point.
    r->isApp = r->h5.find("alipay_sdk") != std::string::npos;
    return r;
}
