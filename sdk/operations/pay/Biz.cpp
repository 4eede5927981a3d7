/*
 * Posts gift orders for the stored role to the SDK server and sorts each answer into success or
 * failure. doGiftorider gathers the parameters, numbers the order through newOrderId and posts it.
 * Its reply handlers hold copies of the caller's callbacks and not the Biz instance. Refused and
 * lost orders both go through tellOrderRefused before the failure callback runs.
 */
#include "operations/pay/Biz.h"

#include <atomic>
#include <chrono>

#include "foundation/SdkLog.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "views/Toast.h"
#include "views/Window.h"

namespace fv = facade_values;

namespace {

constexpr const char* kOrderRefused = "下单失败,请稍后再试";

// Every refused or lost gift order is told to the player, whatever the
// caller does with it: the server's short message when it gave one.
void tellOrderRefused(const ge::Value& reply) {
    std::string message = fv::text(fv::member(reply, "msg"));
    // The limit counts bytes, not characters: 200 still passes and 201 falls back. In UTF-8 most
    // Chinese characters take three bytes, so about 66 of them fit.
    if (message.empty() || message.size() > 200) message = kOrderRefused;
    ui::Toast::show(message, 1.5);
}

}  // namespace

Biz* Biz::sharedInstance() {
    static Biz* instance = new Biz();
    return instance;
}

int64_t Biz::newOrderId() {
    static std::atomic<int64_t> last{0};
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count() *
                  1000;
    // Takes the clock value when it is ahead of the last number, otherwise the last number plus
    // one, so a second order in the same millisecond or a clock set back still gets a larger
    // number. With last at 5000 and now at 5000 the result is 5001. A failed exchange reloads
    // `previous`, and the choice is made again.
    int64_t previous = last.load();
    int64_t next;
    do {
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

void Biz::doGiftorider(const ge::Value& activityId, const ge::Value& goodsId, const ge::Value& amount,
                       const ge::Value& subids, ui::View* view, Success tsuccess, Failure failue) {
    (void)view;
    const auto& windows = ui::Application::shared().windows();
    // Replaced on every order with the last window in the list, or null when there is none; the
    // request gets this window, not `view`.
    _window = windows.empty() ? nullptr : windows.back().get();

    ge::ValueMap parameters;
    // Values that are NONE are left out of the request altogether, not sent as empty entries.
    auto stored = [&](const char* key, const char* storedKey) {
        ge::Value value = PreservationData::loadNSStringValueWithKey(storedKey);
        if (value.getType() != ge::Value::Type::NONE) parameters[key] = value;
    };
    auto given = [&](const char* key, const ge::Value& value) {
        if (value.getType() != ge::Value::Type::NONE) parameters[key] = value;
    };
    stored("chl_uid", "uid");
    given("activityid", activityId);
    parameters["paytype"] = 0;
    for (const char* key : {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                            "vip_level", "party_name"})
        stored(key, key);
    parameters["cp_orderid"] = ge::Value(newOrderId());
    given("goods_id", goodsId);
    given("subids", subids);
    given("amount", amount);

    TKNetWorkManager::shareManager()->post(
        "/v1/game/orderGift?", parameters, _window.get(),
        [tsuccess, failue](const ge::Value& reply) {
            std::string code = fv::text(fv::member(reply, "code"));
            sdk_log::warning("Biz: the gift order was answered with code \"%s\"", code.c_str());
            // The type check guards asValueMap below. The success callback gets the whole reply,
            // not just its data.
            if (code == "1" && reply.getType() == ge::Value::Type::MAP) {
                if (tsuccess) tsuccess(reply.asValueMap());
                return;
            }
            tellOrderRefused(reply);
            if (failue) failue(reply);
        },
        [failue](const ge::Value& reply) {
            sdk_log::warning("Biz: the gift order request failed");
            // A failed request shows the fixed text; `failue` still receives what the network
            // layer passed on.
            tellOrderRefused(ge::Value());
            if (failue) failue(reply);
        });
}

void Biz::giftPay(const ge::ValueMap& reply) {
    ge::Value data = fv::member(reply, "data");
    std::string orderId = fv::text(fv::member(data, "orderid"));
    std::string extra = fv::text(fv::member(data, "extra"));
    char now[32];
    std::snprintf(now, sizeof now, "%.0lf",
                  double(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count()));
    sdk_log::debug("Biz: gift order \"%s\" ready at %s", orderId.c_str(), now);
    (void)extra;
}

const ge::ValueMap& Biz::setDic(const ge::ValueMap& dic) {
    // Nothing is stored: the returned reference is the argument itself, so it is valid only as
    // long as the caller's map.
    sdk_log::debug("%zu entries---dic", dic.size());
    return dic;
}
