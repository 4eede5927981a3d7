#pragma once
// The typed records the account and payment requests make of a successful
// reply. Properties take the reply's value as it comes (text or number;
// a Value of type NONE when the key is missing) unless a conversion is
// named: a flag (the value's boolean reading) or a text (the value written
// out, "(null)" when missing). The reply is only read, never kept.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"

namespace ks_reply {
// The value under `key` of a dictionary value; NONE when either is missing.
ge::Value field(const ge::Value& reply, const char* key);
// The value under `key` of the reply's "data" dictionary.
ge::Value dataField(const ge::Value& reply, const char* key);
// True for a non-zero number, or a string whose first significant character
// (after blanks, a sign and leading zeros) is Y, T (either case) or 1-9.
bool flag(const ge::Value& value);
// A number's decimal text, a string as it is, "(null)" when missing.
std::string text(const ge::Value& value);
// The reply's status read as an integer (string or number; 0 otherwise).
long long integer(const ge::Value& value);
// The value as text; nullopt for a missing or null value.
std::optional<std::string> optionalText(const ge::Value& value);
// The value as a label shows it: its text, empty when missing.
std::string labelText(const ge::Value& value);
// A text property as the model mapper fills one: a string as it is, a
// number as its text, anything else (missing, null, a list) empty.
std::string modelText(const ge::Value& value);
}  // namespace ks_reply

class KSBaseResponse {
public:
    virtual ~KSBaseResponse() = default;
    static std::shared_ptr<KSBaseResponse> responseWithDic(const ge::Value& reply);
    ge::Value code;
    ge::Value mesage;
};

class LoginResult : public KSBaseResponse {
public:
    static std::shared_ptr<LoginResult> responseWithDic(const ge::Value& reply);
    ge::Value userName, urserPwd, sign, sinceTime, sid, rz, isCancel, isck, rzStatus, lmitTime;
    bool isMustRZ = false;
};

class RegisterResult : public KSBaseResponse {
public:
    static std::shared_ptr<RegisterResult> responseWithDic(const ge::Value& reply);
    ge::Value userName, userPwd, sign, sinceTime;
};

class rzResult : public KSBaseResponse {
public:
    static std::shared_ptr<rzResult> responseWithDic(const ge::Value& reply);
    bool isMustRZ = false;
    ge::Value rzStatus, lmitTime;
};

class GetNotice : public KSBaseResponse {
public:
    static std::shared_ptr<GetNotice> responseWithDic(const ge::Value& reply);
    ge::Value content, noticeId;
    std::string status;
};

class LoginOut : public KSBaseResponse {
public:
    static std::shared_ptr<LoginOut> responseWithDic(const ge::Value& reply);
};

class GetMyPtbResult : public KSBaseResponse {
public:
    static std::shared_ptr<GetMyPtbResult> responseWithDic(const ge::Value& reply);
    ge::Value ptb;
};

class PtbPay : public KSBaseResponse {
public:
    static std::shared_ptr<PtbPay> responseWithDic(const ge::Value& reply);
    ge::Value orderID;
};

class PayWay : public KSBaseResponse {
public:
    static std::shared_ptr<PayWay> responseWithDic(const ge::Value& reply);
    std::vector<std::shared_ptr<PayWay>> data;
};

class HelpQQAndTel : public KSBaseResponse {
public:
    static std::shared_ptr<HelpQQAndTel> responseWithDic(const ge::Value& reply);
    ge::Value QQ, TEL, ttbRate, libaoShow;
};

class QuickPay : public KSBaseResponse {
public:
    static std::shared_ptr<QuickPay> responseWithDic(const ge::Value& reply);
    ge::Value url, orderID;
};

class OrderRecords : public KSBaseResponse {
public:
    static std::shared_ptr<OrderRecords> responseWithDic(const ge::Value& reply);
    ge::Value orderID, amount, Paytype, creatSinceTime, creatTime;
    // Set only when the reply's "data" is an array.
    std::optional<std::vector<std::shared_ptr<OrderRecords>>> dataArray;
};

class GameDetail : public KSBaseResponse {
public:
    static std::shared_ptr<GameDetail> responseWithDic(const ge::Value& reply);
    ge::Value iconURL, desc, downLoadURL, gameName;
};

class NotifyServer : public KSBaseResponse {
public:
    static std::shared_ptr<NotifyServer> responseWithDic(const ge::Value& reply);
    ge::Value messge, url;
};

class WeiXinInfo : public KSBaseResponse {
public:
    static std::shared_ptr<WeiXinInfo> responseWithDic(const ge::Value& reply);
    ge::Value appid, noncestr, package, partnerid, prepayid, sign;
    std::string timestamp;
};

class DiscountPayWay : public KSBaseResponse {
public:
    static std::shared_ptr<DiscountPayWay> responseWithDic(const ge::Value& reply);
    ge::Value orderID;
};

class GetMyDiscountResult : public KSBaseResponse {
public:
    static std::shared_ptr<GetMyDiscountResult> responseWithDic(const ge::Value& reply);
    ge::Value discountNum;
};

class AlipayInfo : public KSBaseResponse {
public:
    static std::shared_ptr<AlipayInfo> responseWithDic(const ge::Value& reply);
    ge::Value signStr;
};

class CommonPayRes : public KSBaseResponse {
public:
    static std::shared_ptr<CommonPayRes> responseWithDic(const ge::Value& reply);
    ge::Value msg;
    std::string h5;
    bool isApp = false;
};
