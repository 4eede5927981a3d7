#pragma once
// The SDK's gift-order service: creates a gift order for the stored role on
// the SDK server ("/v1/game/orderGift?"). A reply with code "1" goes to the
// caller's success handler; any other reply or a failed request to its
// failure handler. Main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Value.h"
#include "views/View.h"

namespace ui = platform::ui;

class Biz {
public:
    using Success = std::function<void(const ge::ValueMap& reply)>;
    // The reply (NONE when the request failed).
    using Failure = std::function<void(const ge::Value& reply)>;

    static Biz* sharedInstance();

    // A refused or lost order is told to the player with a toast (the
    // server's "msg", or "下单失败,请稍后再试") before `failue` runs.
    void doGiftorider(const ge::Value& activityId, const ge::Value& goodsId, const ge::Value& amount,
                      const ge::Value& subids, ui::View* view, Success tsuccess, Failure failue);
    // Reads the order id, its extra and the time from a successful gift
    // order's reply; no payment starts from it.
    void giftPay(const ge::ValueMap& reply);
    const ge::ValueMap& setDic(const ge::ValueMap& dic);

    ui::View* window() const { return _window.get(); }
    void setWindow(ui::View* window) { _window = window; }

    // A new order number: unique within the process and across runs (the
    // time in milliseconds × 1000 plus a counter).
    static int64_t newOrderId();

private:
    Biz() = default;
    ge::RefPtr<ui::View> _window;
};
