#pragma once
// The one object through which the SDK pays an order string with the
// payment app and maps the app's result to a message. The result comes
// back as a "safepay" URL that the entry class hands to `processResultURL`;
// it reaches the block of the last `doPay` once: the block is cleared before
// it runs, so a replayed result URL is only logged.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "channel/net/KSResponses.h"
#include "core/Value.h"

// What a failed payment reports: the error's domain, code and memo.
struct KSPayError {
    std::string domain;
    long long code = 0;
    ge::ValueMap userInfo;  // {"ErrorInfo": memo} when the result had one
};

class KSPayPlug {
public:
    using Block = std::function<void(unsigned long payWay, const std::string& message,
                                     const std::optional<KSPayError>& error)>;

    static KSPayPlug* sharedInstance();

    // 0 = the payment app; no other value starts anything.
    unsigned long payWay = 0;
    std::shared_ptr<AlipayInfo> alipayInfo;
    ge::ValueMap alipayResultDic;
    Block block;

    // Stores the block, then pays with the payment app when `payWay` is 0.
    void doPay(Block result);
    void Alipay();
    // Stores the result and reports it to the block.
    void setAlipayResultDic(const ge::ValueMap& result);
    // A "safepay" URL from the payment app: read and reported.
    void processResultURL(const std::string& url);
    // Back to a fresh process's state (tests).
    void reset();
};
