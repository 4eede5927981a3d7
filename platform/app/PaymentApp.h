#pragma once
// The payment app's client library, as the SDKs call it: paying an order
// string switches to the payment app, which later opens the game's URL
// scheme with the result. On this machine there is no payment app: orders
// are recorded for whoever plays the app (a test, or a person handing the
// client a result URL with --open-url), and result URLs are read here.
//
// Result URLs: "<scheme>://safepay/?resultStatus=<code>&memo=<text>&result=<text>"
// with percent-encoded values. The result dictionary holds the query's
// fields by name ("resultStatus", "memo", "result"), texts as they were.
#include <functional>
#include <string>
#include <vector>

#include "core/Value.h"

namespace platform {

class PaymentApp {
public:
    using ResultCallback = std::function<void(const ge::ValueMap& result)>;
    struct Order {
        std::string orderString;
        std::string fromScheme;  // the scheme the result comes back to
    };

    static PaymentApp& shared();

    // Hands the order to the payment app. `completion` would receive a
    // result when the payment ends without leaving the game; the app stand-in
    // always answers through a result URL instead.
    void payOrder(const std::string& orderString, const std::string& fromScheme, ResultCallback completion);
    // Reads a result URL (host "safepay") and calls back with its result;
    // false, and no call, for any other URL.
    bool processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const;
    const std::vector<Order>& orders() const { return _orders; }

    // The URL the payment app opens the game with when it is done.
    static std::string resultURL(const std::string& scheme, const std::string& resultStatus, const std::string& memo,
                                 const std::string& result = "");

    void reset() { _orders.clear(); }

private:
    std::vector<Order> _orders;
};

}  // namespace platform
