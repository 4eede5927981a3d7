#pragma once
// The payment requests of the channel server: the unified payment of a
// game order, the wallet and platform-coin top-ups, the SDK information at
// launch, and the per-method payments, balances, records and pay ways.
// Amounts are texts passed through unchanged. Each request reads its
// reply's status (1 is success; 11 on the order payments means "already
// paid" and reaches the failed block as "11") and calls at most one block,
// once, on the main thread. Transport errors (and replies that do not
// decode) become "服务器错误" — "无法连接服务器" for the balance, records and
// pay-way requests — with "501" where the block takes a code.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel/net/KSResponses.h"
#include "core/Value.h"

namespace KSPayAPI {

using Text = std::optional<std::string>;
using Failed = std::function<void(const Text& message)>;
using FailedWithCode = std::function<void(const Text& message, const Text& code)>;
template <class Model>
using Success = std::function<void(const std::shared_ptr<Model>& result)>;

// The order a payment is for; absent values are left out of the request.
struct KSOrder {
    Text money;        // the order amount ("p")
    Text realMoney;    // the amount charged after a coupon ("b")
    Text cid;          // the coupon in use
    Text sb;
    Text orderNumber;
    Text discount;
    Text roleId;
    Text serverId;
    Text productName;
    Text productDesc;
    Text cpExtend;     // the game's own order reference
};

// What the SDK's screens send.
void doCommonPay(const KSOrder& order, const Text& payType, Success<CommonPayRes> success, Failed failed);
// The top-ups carry the client's order number ("xx"), by which
// "Pay/getUserSuccess" later confirms that the top-up was paid.
void doBuyWalletWithMoney(const Text& money, const Text& type, const Text& orderNumber, Success<AlipayInfo> success,
                          Failed failed);
void doBuyPtbByAlipayWithMoney(const Text& money, const Text& orderNumber, Success<AlipayInfo> success, Failed failed);
void doBuyPtbByWxWithMoney(const Text& money, const Text& orderNumber, Success<NotifyServer> success, Failed failed);
// What the server said of an order: paid ("z" 1), not paid (another whole
// number), or nothing at all: the request failed or timed out, or the
// reply carries no readable "z". Only the first two are the server's word.
enum class OrderPaid { Paid, NotPaid, Unknown };
// Whether the player's order of that number has been paid ("Pay/getUserSuccess").
void doCheckOrderPaid(const Text& orderNumber, std::function<void(OrderPaid answer)> answer);
// `info` receives the reply's "data" when "code" is 1; otherwise nothing
// is called.
void doGetSdkInfo(std::function<void(const ge::Value& data)> info, Failed failed);

// The rest of the interface.
void doWalletPay(const KSOrder& order, Success<DiscountPayWay> success, Failed failed);
void doH5Pay(const KSOrder& order, const Text& payType, Success<NotifyServer> success, Failed failed);
void doAlipayAppPay(const KSOrder& order, const std::string& url, Success<AlipayInfo> success, Failed failed);
void doWxPay(const KSOrder& order, const std::string& url, Success<NotifyServer> success, Failed failed);
void doPtbPay(const KSOrder& order, Success<PtbPay> success, FailedWithCode failed);
void doDjqPay(const KSOrder& order, Success<DiscountPayWay> success, FailedWithCode failed);
void doStarsPay(const KSOrder& order, Success<DiscountPayWay> success, FailedWithCode failed);
void GetMyPtbMoneyWithsuccess(Success<GetMyPtbResult> success, Failed failed);
void GetMyDiscountMoneyWithsuccess(Success<GetMyDiscountResult> success, Failed failed);
void payRecordsWithStatus(const Text& status, const Text& page, Success<OrderRecords> success, Failed failed);
// `success` receives the "d" of the first pay way whose "z" is 2; nothing
// is called when there is none.
void GetPayWayssuccess(std::function<void(const ge::Value& d)> success, Failed failed);
void getGameDetailInfosuccess(std::function<void(const ge::Value& data)> success, Failed failed);
// Kept for callers; they send nothing.
void getGiffCodeForInfoid(const Text& infoId, std::function<void()> success, Failed failed);
void GetGamePresentHtmlsuccess(std::function<void()> success, Failed failed);

}  // namespace KSPayAPI
