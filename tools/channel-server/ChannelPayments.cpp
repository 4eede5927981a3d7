/*
 * Simulates the payment side of a channel server: it quotes prices, applies coupons, takes orders
 * and reports whether they are paid. The constructor registers handlers that share one locked
 * State with the public methods. Amounts arrive as yuan text, are calculated as whole fen and go
 * back as text. An order enters the list through a purchase or a top-up, and its paid flag is set
 * either at once by the pay way or later by markPaid(). The confirmation request only reads that
 * flag.
 */
#include "ChannelPayments.h"

#include <cstdio>
#include <mutex>

#include "core/Money.h"

namespace channeltest {

// The mutex guards all the other fields, and the methods here do not take it, so the caller must
// already hold it. The pointers they return lead into the vectors and are good only until the
// vector changes or the lock is released.
struct ChannelPayments::State {
    std::mutex mutex;
    std::string baseURL;
    std::string gameID = "77";
    std::string webScheme = "alipays";
    std::vector<ServerPayWay> ways;
    std::vector<ServerCoupon> coupons;
    std::vector<ServerOrder> orders;

    const ServerPayWay* way(const std::string& paytype) const {
        for (const ServerPayWay& way : ways)
            if (way.paytype == paytype) return &way;
        return nullptr;
    }
    const ServerCoupon* coupon(const std::string& cid) const {
        for (const ServerCoupon& coupon : coupons)
            if (coupon.cid == cid) return &coupon;
        return nullptr;
    }
    // Not const, unlike the lookups above, because markPaid() changes the order through the
    // returned pointer.
    ServerOrder* findOrder(const std::string& number) {
        for (ServerOrder& order : orders)
            if (order.number == number) return &order;
        return nullptr;
    }
    // The way's price of an amount, in fen.
    static long long price(const ServerPayWay& way, long long money) { return money * way.percent / 100; }
    // The minimum is compared with the full amount, before the way's discount. A coupon whose
    // payMoney cannot be read is never usable, and one with an empty paytype fits every way.
    bool usable(const ServerCoupon& coupon, const std::string& paytype, long long money) const {
        std::optional<long long> minimum = fen(coupon.payMoney);
        return coupon.valid && minimum && money >= *minimum && (coupon.paytype.empty() || coupon.paytype == paytype);
    }
    // The price with the coupon; nullopt when the coupon does not apply.
    std::optional<long long> priceWith(const ServerPayWay& way, long long money, const std::string& cid) const {
        // The way's percentage comes first and the coupon is taken off the result. At 85 percent,
        // 600 fen becomes 510, and a coupon of 1 yuan leaves 410. The division drops fractions of
        // a fen, so 333 fen becomes 283.
        long long base = price(way, money);
        if (cid.empty()) return base;
        const ServerCoupon* found = coupon(cid);
        if (!found || !usable(*found, way.paytype, money)) return std::nullopt;
        // An unreadable coupon value counts as nothing off, and a coupon worth more than the price
        // brings it to 0 rather than below.
        long long off = fen(found->couponMoney).value_or(0);
        return base > off ? base - off : 0;
    }
};

namespace {

// Missing parameters, a missing key and a null value all become an empty string, so the handlers
// need only one check for an absent field.
std::string param(const ChannelRequest& request, const std::string& key) {
    if (!request.parameters) return "";
    auto found = request.parameters->find(key);
    if (found == request.parameters->end() || found->second.isNull()) return "";
    return found->second.asString();
}

ge::Value refusal(const std::string& message) {
    return ge::Value(ge::ValueMap{{"code", ge::Value(0)}, {"msg", ge::Value(message)}});
}

std::string page(const std::string& script) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>支付</title></head><body><script>" + script +
           "</script></body></html>";
}

}  // namespace

std::optional<long long> ChannelPayments::fen(const std::string& yuan) {
    // Plain decimals only ("6", "6.5", "6.00"), read exactly as money.
    size_t dot = yuan.find('.');
    // Without a dot, substr(0, npos) takes the whole text, so "6" has whole "6" and no part.
    std::string whole = yuan.substr(0, dot);
    std::string part = dot == std::string::npos ? "" : yuan.substr(dot + 1);
    if (whole.empty() || part.size() > 2) return std::nullopt;
    if (dot != std::string::npos && part.empty()) return std::nullopt;
    // Rejects signs, spaces and a second dot, since that dot would end up in the part. So "6.5"
    // gives 650, while "-6", ".5", "6." and "6.005" give none.
    for (char c : whole + part)
        if (c < '0' || c > '9') return std::nullopt;
    std::optional<ge::Money> money = ge::Money::fromUnitsText(yuan);
    if (!money) return std::nullopt;
    return money->hundredths();
}

// Expects an amount of zero or more. The fen are padded to two digits, so 605 becomes "6.05" and
// not "6.5".
std::string ChannelPayments::yuan(long long fen) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", fen / 100, fen % 100);
    return text;
}

std::string ChannelPayments::orderOfAppOrder(const std::string& orderString) {
    const std::string key = "out_trade_no=";
    size_t at = orderString.find(key);
    if (at == std::string::npos) return "";
    // In "a=1&out_trade_no=K7&b=2" the key is at 4 and is 13 long, and the next "&" is at 19,
    // which leaves 2 characters, "K7". If the number comes last, find() returns npos, the length
    // is huge and substr() stops at the end of the text.
    return orderString.substr(at + key.size(), orderString.find('&', at) - at - key.size());
}

ChannelPayments::ChannelPayments(LocalChannelServer& server) : _state(std::make_shared<State>()) {
    _state->baseURL = server.baseURL();
    // The handlers stay with the server but must not keep the state alive, so they hold only a
    // weak pointer. Once the state's owner is gone they answer 404.
    std::weak_ptr<State> weak = _state;
    // Wraps a handler body so that it runs with the state alive and locked. A body must not call
    // orders(), order(), markPaid() or the setters, which would lock the same mutex again; fen()
    // and yuan() are static and take no lock.
    auto locked = [weak](auto body) {
        return [weak, body](const ChannelRequest& request) {
            std::shared_ptr<State> state = weak.lock();
            if (!state) return ChannelReply::json(ge::Value(ge::ValueMap{}), 404);
            // Declared after the shared pointer, so it unlocks before that pointer is released,
            // which may destroy the mutex.
            std::lock_guard<std::mutex> hold(state->mutex);
            return body(*state, request);
        };
    };

    server.answerWith("Pay/getPayWay", locked([](State& state, const ChannelRequest& request) {
        std::optional<long long> money = fen(param(request, "money"));
        if (!money) return ChannelReply::scrambled(refusal("金额错误"));
        ge::ValueVector data;
        // Coupons play no part in this list; each way shows its own percentage only. At 80
        // percent, 6 yuan is offered as "4.80" with the label "8折优惠", and a way at 100 or more has
        // an empty label.
        for (const ServerPayWay& way : state.ways) {
            const long long price = State::price(way, *money);
            data.push_back(ge::Value(ge::ValueMap{
                {"paytype", ge::Value(way.paytype)},
                {"name", ge::Value(way.name)},
                {"icon", ge::Value(way.icon)},
                {"yue", ge::Value(way.yue)},
                {"money_str", ge::Value("原价" + yuan(*money) + "元")},
                {"amount_str", ge::Value(yuan(price) + "元")},
                {"amount", ge::Value(yuan(price))},
                {"discount", ge::Value(way.percent < 100 ? std::to_string(way.percent / 10) + "折优惠" : "")},
            }));
        }
        return ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(1)}, {"data", ge::Value(data)}}));
    }));

    server.answerWith("payxiao/getcoupons", locked([](State& state, const ChannelRequest& request) {
        // An unreadable amount is taken as 0 instead of being refused, so the cards are still
        // listed, but a coupon with a minimum above zero is marked unusable.
        long long money = fen(param(request, "mm")).value_or(0);
        const std::string paytype = param(request, "paytype");
        ge::ValueVector data;
        for (const ServerCoupon& coupon : state.coupons) {
            // Unusable coupons are sent too, with "av" set to "0". std::stoi throws on text that
            // does not start with a number, so a coupon with cidAsNumber needs a numeric cid, and
            // the game ID must be numeric as well.
            ge::ValueMap card{
                {"gamename", ge::Value("测试游戏")},
                {"cid", coupon.cidAsNumber ? ge::Value(std::stoi(coupon.cid)) : ge::Value(coupon.cid)},
                {"coupon_name", ge::Value(coupon.name)},
                {"pay_money", ge::Value(coupon.payMoney)},
                {"coupon_money", ge::Value(coupon.couponMoney)},
                {"av_time", ge::Value("2030-12-31")},
                {"av", ge::Value(state.usable(coupon, paytype, money) ? "1" : "0")},
                {"gid", ge::Value(coupon.general ? 0 : std::stoi(state.gameID))},
            };
            data.push_back(ge::Value(card));
        }
        return ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(1)}, {"data", ge::Value(data)}}));
    }));

    // Only quotes a price and stores nothing. It uses the same priceWith() as "Unipay/pay", so the
    // amount returned here is the one that request accepts as "b".
    server.answerWith("pay/pre_pay", locked([](State& state, const ChannelRequest& request) {
        const ServerPayWay* way = state.way(param(request, "z"));
        std::optional<long long> money = fen(param(request, "p"));
        if (!way || !money) return ChannelReply::scrambled(refusal("支付方式不可用"));
        std::optional<long long> price = state.priceWith(*way, *money, param(request, "cid"));
        if (!price) return ChannelReply::scrambled(refusal("抵扣券不可用"));
        ge::ValueMap data{{"amount", ge::Value(yuan(*price))}, {"amount_str", ge::Value(yuan(*price) + "元")}};
        return ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(1)}, {"data", ge::Value(data)}}));
    }));

    server.answerWith("Unipay/pay", locked([](State& state, const ChannelRequest& request) {
        const ServerPayWay* way = state.way(param(request, "z"));
        std::optional<long long> money = fen(param(request, "p"));
        std::optional<long long> charged = fen(param(request, "b"));
        const std::string number = param(request, "xx");
        if (!way) return ChannelReply::scrambled(refusal("支付方式不可用"));
        if (!money || !charged) return ChannelReply::scrambled(refusal("金额错误"));
        std::optional<long long> price = state.priceWith(*way, *money, param(request, "cid"));
        if (!price) return ChannelReply::scrambled(refusal("抵扣券不可用"));
        // The price is worked out again from the amount, way and coupon, and the client's figure
        // must match it. Both are in fen, so "4.1" and "4.10" are equal. For 6 yuan at 85 percent
        // with a coupon of 1 yuan, only 4.10 passes.
        if (*price != *charged) return ChannelReply::scrambled(refusal("订单金额不符"));
        if (number.empty() || state.findOrder(number)) return ChannelReply::scrambled(refusal("订单号重复"));
        // Comes after the other checks, so a bad request still gets its own message, and before
        // the order is stored, so a refused number can be used again.
        if (way->completion == PayCompletion::Refused) return ChannelReply::scrambled(refusal("下单失败"));
        ServerOrder order{number, param(request, "f"), way->paytype, param(request, "cid"), param(request, "p"),
                          param(request, "b"), param(request, "y"), false};
        ge::Value data;
        // Settled and AlreadyPaid are paid at once and send no data. AppOrder and WebPage give the
        // client something to open, and the order stays unpaid until markPaid().
        switch (way->completion) {
            case PayCompletion::Settled:
            case PayCompletion::AlreadyPaid:
                order.paid = true;
                break;
            case PayCompletion::AppOrder:
                data = ge::Value("alipay_sdk=kestro-local&out_trade_no=" + number + "&total_amount=" + yuan(*price));
                break;
            case PayCompletion::WebPage:
                data = ge::Value(state.baseURL + "h5pay/" + number);
                break;
            // Cannot be reached, because this case returned above; it is listed so that the switch
            // names the value.
            case PayCompletion::Refused:
                break;
        }
        state.orders.push_back(order);
        // The order is stored as paid for both Settled and AlreadyPaid; only this code, 11 instead
        // of 1, lets the client tell them apart.
        const int code = way->completion == PayCompletion::AlreadyPaid ? 11 : 1;
        return ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(code)}, {"data", data}}));
    }));

    // The top-ups of the wallet and of platform coins: each is an order of
    // its own, numbered by the client ("xx"), that the payment app or the
    // web page pays later; "Pay/getUserSuccess" confirms it like any order.
    const std::pair<const char*, const char*> topUps[] = {
        {"Alipay/alipay", "zfb"}, {"Wxh5ptb/wxpay", "wx"}, {"Wallet/pay", ""}};
    for (const auto& [path, fixedType] : topUps) {
        // Copied into a string that the handler captures by value, since a structured binding
        // cannot be captured before C++20. An empty type means that the request names it in "z".
        const std::string type = fixedType;
        server.answerWith(path, locked([type](State& state, const ChannelRequest& request) {
            const std::string paytype = type.empty() ? param(request, "z") : type;
            std::optional<long long> money = fen(param(request, "b"));
            const std::string number = param(request, "xx");
            // Top-ups answer with "z" and "b", not with the "code" and "msg" of refusal().
            auto refuse = [](const char* message) {
                return ChannelReply::scrambled(
                    ge::Value(ge::ValueMap{{"z", ge::Value(0)}, {"b", ge::Value(message)}}));
            };
            if (!money || *money == 0) return refuse("金额错误");
            // Top-ups and purchases share one list, so a number used by either is refused for
            // both.
            if (number.empty() || state.findOrder(number)) return refuse("订单号重复");
            // A top-up has no discount and no coupon, so both amounts are the same "b". The pay
            // type is stored as given, without looking it up among the configured ways.
            state.orders.push_back(
                ServerOrder{number, param(request, "c"), paytype, "", param(request, "b"), param(request, "b"), "", false});
            // Only "zfb" gets an order string for the app, in the form orderOfAppOrder() can read;
            // any other type gets the address of the web page below.
            const std::string order = paytype == "zfb"
                                          ? "alipay_sdk=kestro-local&out_trade_no=" + number + "&total_amount=" +
                                                yuan(*money)
                                          : state.baseURL + "h5pay/" + number;
            return ChannelReply::scrambled(
                ge::Value(ge::ValueMap{{"z", ge::Value(1)}, {"b", ge::Value("ok")}, {"c", ge::Value(order)}}));
        }));
    }

    server.answerWith("Pay/getUserSuccess", locked([](State& state, const ChannelRequest& request) {
        // Paid only when the player's own order of that number is.
        ServerOrder* order = state.findOrder(param(request, "xx"));
        // An unknown number, an unpaid order and another player's order all give the same 0, so
        // the reply does not tell them apart.
        bool paid = order && order->paid && order->user == param(request, "z");
        return ChannelReply::scrambled(ge::Value(ge::ValueMap{{"z", ge::Value(paid ? 1 : 0)}}));
    }));

    // The web payment page: an ordinary page first, whose script goes on to
    // the page that hands over to the payment app.
    server.answerPrefixWith("h5pay/", locked([](State& state, const ChannelRequest& request) {
        // Skips the 6 characters of "h5pay/". For "h5pay/K7/app" the rest is "K7/app" and the
        // number "K7"; without a slash the whole rest is the number.
        const std::string rest = request.path.substr(6);
        const size_t slash = rest.find('/');
        const std::string number = rest.substr(0, slash);
        ChannelReply reply;
        if (!state.findOrder(number)) return ChannelReply::bytes("no such order", 404);
        if (slash == std::string::npos) {
            // The link is relative, so from "h5pay/K7" the browser resolves "K7/app" to
            // "h5pay/K7/app", which comes back to this handler and takes the other branch.
            reply = ChannelReply::bytes(page("window.location.href = '" + number + "/app';"));
        } else {
            // The scheme set by the test picks the target. One starting with "http" stays on this
            // server and leads to the "/done" page, while the others leave the browser for an app
            // address.
            const std::string target = state.webScheme == "weixin" ? "weixin://wap/pay?prepayid=" + number
                                       : state.webScheme.rfind("http", 0) == 0
                                           ? state.baseURL + "h5pay/" + number + "/done"
                                           : state.webScheme + "://platformapi/startapp?orderNo=" + number;
            // The "/done" page only sets its title and goes nowhere, which ends the chain of
            // redirects. Reaching it does not mark the order as paid.
            reply = ChannelReply::bytes(rest.find("/done") != std::string::npos
                                            ? page("document.title = 'done';")
                                            : page("location.replace(\"" + target + "\");"));
        }
        // Set after the branches because each of them replaces the whole reply, which would lose
        // an earlier value.
        reply.contentType = "text/html";
        return reply;
    }));
}

// Replaces the whole list, so ways from an earlier call are gone. Stored orders keep their own pay
// type and are not affected.
void ChannelPayments::setPayWays(std::vector<ServerPayWay> ways) {
    std::lock_guard<std::mutex> hold(_state->mutex);
    _state->ways = std::move(ways);
}

void ChannelPayments::setCoupons(std::vector<ServerCoupon> coupons) {
    std::lock_guard<std::mutex> hold(_state->mutex);
    _state->coupons = std::move(coupons);
}

void ChannelPayments::setWebPaymentScheme(const std::string& scheme) {
    std::lock_guard<std::mutex> hold(_state->mutex);
    _state->webScheme = scheme;
}

// Returns a copy, so a test can go through it while the server adds orders; later changes do not
// show in it.
std::vector<ServerOrder> ChannelPayments::orders() const {
    std::lock_guard<std::mutex> hold(_state->mutex);
    return _state->orders;
}

std::optional<ServerOrder> ChannelPayments::order(const std::string& number) const {
    std::lock_guard<std::mutex> hold(_state->mutex);
    if (ServerOrder* found = _state->findOrder(number)) return *found;
    return std::nullopt;
}

// Plays the part of the payment app or web page finishing the payment: the next
// "Pay/getUserSuccess" from the order's user then reports 1. An unknown number is ignored, so the
// order must have been placed first.
void ChannelPayments::markPaid(const std::string& number) {
    std::lock_guard<std::mutex> hold(_state->mutex);
    if (ServerOrder* found = _state->findOrder(number)) found->paid = true;
}

}  // namespace channeltest
