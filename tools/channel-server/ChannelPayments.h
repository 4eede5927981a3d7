#pragma once
// The local channel server's stateful payment mode: pay ways priced from
// the order amount, the player's coupons (usable or not for an order), the
// coupon price, orders placed and settled, and the web payment pages. It
// prices everything itself, in whole fen, from the texts it receives: an
// order whose charged amount differs from the server's own price is
// refused.
//
//   LocalChannelServer server;
//   ChannelPayments payments(server);
//   payments.setPayWays({{"zfb", "支付宝", PayCompletion::AppOrder}});
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LocalChannelServer.h"

namespace channeltest {

// How the server completes an order of a pay way.
enum class PayCompletion {
    Settled,      // paid at once; the reply carries no order string or page
    AppOrder,     // the reply carries a payment-app order string
    WebPage,      // the reply carries the address of a web payment page
    AlreadyPaid,  // code 11
    Refused,      // code 0 with a message
};

struct ServerPayWay {
    ServerPayWay(std::string type, std::string title, PayCompletion how = PayCompletion::Settled, int share = 100,
                 std::string balance = "")
        : paytype(std::move(type)), name(std::move(title)), completion(how), percent(share), yue(std::move(balance)) {}
    std::string paytype;
    std::string name;
    PayCompletion completion = PayCompletion::Settled;
    int percent = 100;  // share of the amount charged (90: 10% off)
    std::string yue;    // balance text
    std::string icon;
};

struct ServerCoupon {
    ServerCoupon(std::string id, std::string title, std::string minimum, std::string off, std::string type = "",
                 bool isGeneral = true, bool isValid = true, bool numericId = false)
        : cid(std::move(id)), name(std::move(title)), payMoney(std::move(minimum)), couponMoney(std::move(off)),
          paytype(std::move(type)), general(isGeneral), valid(isValid), cidAsNumber(numericId) {}
    std::string cid;
    std::string name;
    std::string payMoney;     // minimum order amount, yuan
    std::string couponMoney;  // amount taken off, yuan
    std::string paytype;      // only for this pay type; empty for any
    bool general = true;      // gid 0
    bool valid = true;
    bool cidAsNumber = false;  // sent as a JSON number
};

struct ServerOrder {
    std::string number;
    std::string user;
    std::string paytype;
    std::string cid;
    std::string money;    // "p" as sent
    std::string charged;  // "b" as sent
    std::string cpExtend;
    bool paid = false;
};

class ChannelPayments {
public:
    explicit ChannelPayments(LocalChannelServer& server);

    void setPayWays(std::vector<ServerPayWay> ways);
    void setCoupons(std::vector<ServerCoupon> coupons);
    // The scheme the web payment page finally hands over to ("alipays",
    // "weixin", or an ordinary "https" to stay on the web).
    void setWebPaymentScheme(const std::string& scheme);

    std::vector<ServerOrder> orders() const;
    std::optional<ServerOrder> order(const std::string& number) const;
    // The payment app (or the web page's app) paid the order.
    void markPaid(const std::string& number);
    // The order number inside a payment-app order string.
    static std::string orderOfAppOrder(const std::string& orderString);

    // Fen of a decimal text ("6", "6.5", "6.00"); nullopt for anything else.
    static std::optional<long long> fen(const std::string& yuan);
    static std::string yuan(long long fen);

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace channeltest
