// Orders registered with the SDK server and paid through the channel,
// payment results, role reports and order checks.
#include "aggregator/ChannelAggregator.h"
#include "app/NotificationCenter.h"
#include "app/RunLoop.h"
#include "core/Money.h"
#include "operations/core/PreservationData.h"
#include "foundation/SdkLog.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"
#include "operations/facade/SdkTimers.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "views/Toast.h"

using facade_values::member;
using facade_values::text;

namespace {

// Seconds between the repeating ticks of a poll; the first check does not wait for it.
constexpr double kPollInterval = 5.0;
// Compared with the count of checks sent when a reply is handled, not with the number of the check
// that the reply answers.
constexpr int kChecksBeforeGivingUp = 10;
// The count at which a tick stops the poll instead of sending. The first check goes out on the
// next run loop pass and the others 5 seconds apart, so the eleventh leaves after about 50 seconds
// and the tick at about 55 finds i at 11 and stops.
constexpr int kMostChecks = 11;

// Serves both orders and role reports, so the two must use the same entry names; the server's
// name, for one, is read from "sname".
platform::ChannelRole channelRoleOf(const ge::ValueMap& dictionary) {
    platform::ChannelRole role;
    role.serverName = text(member(dictionary, "sname"));
    role.roleName = text(member(dictionary, "role_name"));
    role.serverId = text(member(dictionary, "server_id"));
    role.roleId = text(member(dictionary, "role_id"));
    role.balance = text(member(dictionary, "role_balance"));
    role.vipLevel = text(member(dictionary, "vip_level"));
    role.roleLevel = text(member(dictionary, "role_level"));
    role.partyName = text(member(dictionary, "party_name"));
    return role;
}

// The channel's order, when the order's "money" is a price (units with at
// most two decimals, read exactly, above zero).
std::optional<platform::ChannelOrder> channelOrderOf(const ge::ValueMap& order) {
    std::optional<ge::Money> amount = ge::Money::priceFromUnitsText(text(member(order, "money")));
    if (!amount) return std::nullopt;
    platform::ChannelOrder record;
    // On channel type 9999 the goods id is this fixed text, and the order's own product_id is not
    // used.
    record.goodsId = platform::ChannelAggregator::shared().channelType() == 9999
                         ? std::string("productlist.name")
                         : text(member(order, "product_id"));
    record.productName = text(member(order, "product_name"));
    record.gameOrderId = text(member(order, "cp_order_no"));
    record.count = 1;
    record.amount = *amount;
    record.callbackAddress = std::string();
    record.extra = text(member(order, "ext"));
    return record;
}

// Payment results do not reach the scripts, so an order the SDK server
// refused (or never answered) is told to the player on the screen.
void tellOrderNotMade() {
    sdk_log::warning("the order was not made");
    platform::ui::Toast::show("下单失败,请稍后再试", 1.5);
}

void postCheckResult(const ge::ValueMap& userInfo) {
    platform::NotificationCenter::defaultCenter().post(sdk_notifications::kCheckOrderIdCallBack, nullptr, userInfo);
}

ge::ValueMap codeAndMessage(const ge::Value& reply) {
    ge::ValueMap userInfo;
    facade_values::copyMember(userInfo, "code", reply, "code");
    facade_values::copyMember(userInfo, "msg", reply, "msg");
    return userInfo;
}

}  // namespace

// True means that the request was handed on, not that the order was made or paid; that is known
// later, in the callbacks. False means nothing was sent, because the price could not be read or
// another payment is open.
bool StatisticsSDKAPI::doCreateOrderNo(ge::ValueMap& order) {
    // An order must carry its price: without one no order is made anywhere.
    ge::Money::Problem problem = ge::Money::Problem::None;
    if (!ge::Money::priceFromUnitsText(text(member(order, "money")), &problem)) {
        sdk_log::warning("an order without a price is refused: %s", ge::Money::describe(problem));
        return false;
    }
    // One payment at a time: the channel refuses a second one on its screen,
    // so it is not registered with the server either.
    // An order the server has not answered yet counts as open too.
    if (platform::ChannelAggregator::shared().paymentOpen() || _orderRequestPending) {
        sdk_log::warning("an order is refused while another payment is open");
        return false;
    }
    const unsigned int generation = _loginGeneration;
    // The callback runs after this call may have returned, so it works on its own copy and not on
    // the caller's map.
    const ge::ValueMap sent = order;
    // Set before the post: were a callback to run inside post, setting the flag afterwards would
    // leave it true with no reply to come, and later orders would be refused.
    _orderRequestPending = true;
    TKNetWorkManager::shareManager()->post(
        "/pay/createOrder?", order, window,
        [this, sent, generation](const ge::Value& reply) {
            // Cleared ahead of the early returns below, so that a refused or outdated order does
            // not block the next one.
            _orderRequestPending = false;
            sdk_log::debug("%s", text(member(reply, "info")).c_str());
            sdk_log::debug("msg==%s", text(member(reply, "msg")).c_str());
            if (text(member(reply, "status")) != "1") {
                tellOrderNotMade();
                return;
            }
            // The channel may by now have another player or none, so an order from the earlier
            // session is not put in front of them.
            if (generation != _loginGeneration) {
                sdk_log::warning("an order accepted after the logout is not paid");
                return;
            }
            std::optional<platform::ChannelOrder> record = channelOrderOf(sent);
            if (!record) return;  // checked before the request
            // Entered before pay, so a result announced while pay is still running already finds
            // its order. The amount is kept as text because channelRechargeResult passes it on in
            // that form.
            _openOrders[record->gameOrderId] = record->amount.unitsText();
            platform::ChannelAggregator::shared().pay(*record, channelRoleOf(sent));
        },
        [this](const ge::Value&) {
            _orderRequestPending = false;
            tellOrderNotMade();
        });
    return true;
}

// Matches a channel's payment result to an order opened by doCreateOrderNo and posts it at most
// once for that entry. Error 0 is posted as code 1, and -400 and -401 as code 0. Another error,
// say 5, returns early and leaves the order open, so a later result for it can still be settled.
void StatisticsSDKAPI::channelRechargeResult(const platform::Notification& notification) {
    const ge::ValueMap& announcement = notification.userInfo;
    const long long error = facade_values::integer(member(announcement, "error"));
    const std::string cpOrderId = text(member(announcement, "cpOrderId"));
    auto open = _openOrders.find(cpOrderId);
    // Copied out before the entry is erased below. For an unknown order the member keeps its
    // former value, which then shows in the debug line but is not posted.
    if (open != _openOrders.end()) aoutom = open->second;
    sdk_log::debug("充值结果%s", aoutom.c_str());
    if (error != 0 && error != -400 && error != -401) return;
    // Only an order this session handed to the channel is settled, and once.
    if (open == _openOrders.end()) {
        sdk_log::warning("a payment result for an order that is not open is dropped");
        return;
    }
    // Erased before the event goes out, so a repeated result for the same order is dropped even if
    // it arrives while listeners are running. The iterator must not be used after this.
    _openOrders.erase(open);
    ge::ValueMap userInfo;
    facade_values::copyMember(userInfo, "orderID", ge::Value(announcement), "orderId");
    facade_values::copyMember(userInfo, "cpOrderID", ge::Value(announcement), "cpOrderId");
    userInfo["amount"] = ge::Value(aoutom);
    userInfo["code"] = ge::Value(error == 0 ? 1 : 0);
    if (error != 0) {
        sdk_log::debug("充值失败数据%s,%s", text(member(announcement, "orderId")).c_str(), cpOrderId.c_str());
    }
    platform::NotificationCenter::defaultCenter().post(sdk_notifications::kCreatOrderCallBack, nullptr, userInfo);
}

void StatisticsSDKAPI::doRoleReport(ge::ValueMap& role) {
    // Built from the role as the caller gave it, before the uid is added to the map.
    info = ZSUserData::initWithJson(convertToJsonData(role));
    // Each pair is the storage key and then the entry in the role that fills it. They differ for
    // the server's name: "sname" is stored as "server_name".
    const std::pair<const char*, const char*> stored[] = {
        {"server_id", "server_id"},   {"role_id", "role_id"},     {"server_name", "sname"},
        {"role_name", "role_name"},   {"role_level", "role_level"}, {"vip_level", "vip_level"},
        {"party_name", "party_name"},
    };
    for (const auto& [key, entry] : stored) PreservationData::saveNSStringValueWith(member(role, entry), key);
    // The uid is the one saved at login. It is written into the caller's own map, which therefore
    // comes back changed; with none stored, the map is sent as it is.
    if (const ge::Value uid = PreservationData::loadNSStringValueWithKey("uid"); !uid.isNull()) role["uid"] = uid;
    // Taken after the uid is added, so the copy matches what was sent; the callback needs it after
    // this call has ended.
    const ge::ValueMap sent = role;
    TKNetWorkManager::shareManager()->post(
        "/character/report?", role, window,
        [sent](const ge::Value& reply) {
            platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
            if (text(member(reply, "status")) == "1") {
                // The channel hears of the role only once the server has accepted it. The second
                // argument is true just when the role's "type" is 1.
                platform::ChannelAggregator::shared().updateRole(channelRoleOf(sent),
                                                                 facade_values::integer(member(sent, "type")) == 1);
                center.post(sdk_notifications::kSubmitUserInfoSuccess, nullptr, {{"code", ge::Value("1")}});
                timer::sharedInstance()->createTimerWithTime();
                return;
            }
            center.post(sdk_notifications::kSubmitUserInfoSuccess, nullptr, {{"code", ge::Value("0")}});
            sdk_log::warning("sumbitUserInfo fail-----%s", text(member(reply, "msg")).c_str());
        },
        nullptr);
}

void StatisticsSDKAPI::doCheckOrderinWith(const std::string& orderId) {
    // Counts requests sent, not replies, so checks that fail or go unanswered also use up the
    // poll's limit.
    ++i;
    TKNetWorkManager::shareManager()->post(
        "/v1/order/checkOrder?", {{"orderid", ge::Value(orderId)}}, window,
        [this](const ge::Value& reply) {
            // The refusal is reported, but TerminatePolling is left alone, so a running poll asks
            // again at its next tick.
            if (text(member(reply, "code")) != "1") {
                postCheckResult(codeAndMessage(reply));
                return;
            }
            const ge::Value data = member(reply, "data");
            const std::string statusText = text(member(data, "status"));
            status = static_cast<unsigned int>(facade_values::integer(member(data, "status")));
            // These three statuses end the poll; another one lets it go on. If the second check
            // brings "3", i goes back to 0, the flag is set and the result is posted. The next
            // pollTick sees the flag and stops the timer without sending.
            if (statusText == "2" || statusText == "3" || statusText == "4") {
                i = 0;
                TerminatePolling = true;
                ge::ValueMap userInfo = codeAndMessage(reply);
                facade_values::copyMember(userInfo, "orderid", data, "orderid");
                facade_values::copyMember(userInfo, "status", data, "status");
                postCheckResult(userInfo);
                return;
            }
            TerminatePolling = false;
            // Equality, not a lower bound: a reply without a final status is reported when ten
            // checks have been sent, and those handled at other counts are passed over in silence.
            if (i == kChecksBeforeGivingUp) {
                postCheckResult(codeAndMessage(reply));
                sdk_log::warning("onCheckOrder fail-----%s", text(member(reply, "msg")).c_str());
            }
        },
        [](const ge::Value&) { postCheckResult({{"code", ge::Value("404")}, {"msg", ge::Value("请求失败")}}); });
}

void StatisticsSDKAPI::runcheckTaskWith(const std::string& orderId, const ge::Value&, const ge::Value&) {
    // Each poll starts afresh and ends the one before it.
    stopPolling();
    i = 0;
    TerminatePolling = false;
    // Read after stopPolling has raised it; an earlier copy would make each tick of this poll look
    // outdated.
    const unsigned int generation = _pollGeneration;
    // Makes the first check without waiting for the timer's first interval.
    platform::performOnNextPass([this, orderId, generation] { pollTick(orderId, generation); });
    platform::RunLoopTimer* poll = platform::RunLoopTimer::scheduledTimer(
        kPollInterval, true, [this, orderId, generation](platform::RunLoopTimer*) { pollTick(orderId, generation); });
    if (!poll) return;
    // This reference keeps the timer reachable through _pollTimer until stopPolling gives it to
    // releaseTimer.
    poll->retain();
    _pollTimer = poll;
}

void StatisticsSDKAPI::pollTick(const std::string& orderId, unsigned int generation) {
    // Turns away calls left over from an earlier poll. A first check queued at generation 4 does
    // nothing if a new poll has moved the member to 5 before it runs.
    if (generation != _pollGeneration) return;
    if (i >= kMostChecks || TerminatePolling) {
        stopPolling();
        return;
    }
    doCheckOrderinWith(orderId);
}

void StatisticsSDKAPI::stopPolling() {
    // Releasing the timer does not take back a call already queued by performOnNextPass; the
    // raised generation makes that call do nothing.
    ++_pollGeneration;
    platform::releaseTimer(_pollTimer);
}

// Only writes the announcement to the log, in redacted form; orders are settled in
// channelRechargeResult.
void StatisticsSDKAPI::channelRechargeNotice(const platform::Notification& notification) {
    sdk_log::debug("支付毁掉--%s", sdk_log::redactedParameters(notification.userInfo).c_str());
}

void StatisticsSDKAPI::doGiftorider(const std::string&, const std::string&, const std::string&) {}
