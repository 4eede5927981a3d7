/*
 * Hands an order string to the payment app and turns the app's answer into one call of the waiting
 * block. doPay stores the block before it starts the app; the answer arrives later through
 * processResultURL, and setAlipayResultDic sorts it into paid, cancelled or failed. There is one
 * instance for the process, so order, block and last result are shared state, and a second doPay
 * replaces a block that is still waiting.
 */
#include "channel/pay/KSPayPlug.h"

#include "app/PaymentApp.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"
#include "foundation/SdkLog.h"

KSPayPlug* KSPayPlug::sharedInstance() {
    static KSPayPlug plug;
    return &plug;
}

void KSPayPlug::doPay(Block result) {
    block = std::move(result);
    if (payWay == 0) Alipay();
}

void KSPayPlug::Alipay() {
    const std::string orderString = alipayInfo ? ks_reply::text(alipayInfo->signStr) : std::string();
    const std::string scheme = "KestroAliPayScheme" + ShareVale::sharedInstance()->gameID().value_or("");
    platform::PaymentApp::shared().payOrder(orderString, scheme, [](const ge::ValueMap& result) {
        // Nothing is reported from here; the block runs from setAlipayResultDic.
        sdk_log::debug("回调 = %zu fields", result.size());
    });
}

void KSPayPlug::setAlipayResultDic(const ge::ValueMap& result) {
    alipayResultDic = result;
    // A missing key and a null value both read as absent.
    auto field = [&result](const char* key) -> std::optional<ge::Value> {
        auto found = result.find(key);
        if (found == result.end() || found->second.isNull()) return std::nullopt;
        return found->second;
    };
    const std::string status = field("resultStatus") ? ks_reply::text(*field("resultStatus")) : "";
    ge::ValueMap userInfo;
    if (auto memo = field("memo")) userInfo["ErrorInfo"] = *memo;
    std::string message;
    std::optional<KSPayError> error;
    if (status == "9000") {
        message = "充值成功";
    } else if (status == "6001") {
        message = "取消充值";
        error = KSPayError{"支付失败,用户取消支付", 6001, userInfo};
    } else {
        message = "充值失败";
        // A result without a status ends here too: the text is empty, so the code is 0 and the
        // message is the plain failure.
        error = KSPayError{"支付失败", status.empty() ? 0 : ks_reply::integer(ge::Value(status)), userInfo};
    }
    // One result per payment: the block goes before it runs (it may start a
    // new payment), so a replayed result URL reaches nobody.
    if (Block current = std::move(block)) {
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly.
        block = nullptr;
        current(payWay, message, error);
    } else {
        // The status comes from a URL any app can open: only a short number is logged.
        const bool numeric = !status.empty() && status.size() <= 6 &&
                             status.find_first_not_of("0123456789") == std::string::npos;
        sdk_log::warning("channel: payment app result %s with no payment waiting for it", numeric ? status.c_str() : "(other)");
    }
}

void KSPayPlug::processResultURL(const std::string& url) {
    platform::PaymentApp::shared().processOrderWithPaymentResult(
        url, [this](const ge::ValueMap& result) { setAlipayResultDic(result); });
}

void KSPayPlug::reset() {
    payWay = 0;
    alipayInfo.reset();
    alipayResultDic.clear();
    block = nullptr;
}
