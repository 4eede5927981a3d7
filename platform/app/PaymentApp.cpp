/*
 * Records payment orders and handles result URLs in both directions: resultURL builds one from
 * plain texts, and processOrderWithPaymentResult takes one apart and hands the recognised fields
 * to the callback. That callback runs before the call returns.
 */
#include "app/PaymentApp.h"

#include "core/StringUtils.h"

namespace platform {

namespace {
// What a result URL's values keep unescaped.
const char kUnreserved[] = "-_.~";

std::string formDecoded(const std::string& text) {
    return ge::StringUtils::percentDecoded(text, ge::StringUtils::PlusSign::Space);
}
}  // namespace

PaymentApp& PaymentApp::shared() {
    static PaymentApp app;
    return app;
}

void PaymentApp::payOrder(const std::string& orderString, const std::string& fromScheme, ResultCallback) {
    _orders.push_back({orderString, fromScheme});
}

bool PaymentApp::processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    std::string rest = url.substr(scheme + 3);
    size_t hostEnd = rest.find_first_of("/?#");
    if (rest.substr(0, hostEnd) != "safepay") return false;
    ge::ValueMap result;
    size_t query = rest.find('?');
    if (query != std::string::npos) {
        std::string fields = rest.substr(query + 1);
        fields = fields.substr(0, fields.find('#'));
        size_t start = 0;
        // For "a=1&b=2" start goes 0, 4, 8 and the loop ends past size 7. A trailing '&' gives one
        // last empty pair, which is skipped for having no '='.
        while (start <= fields.size()) {
            size_t end = fields.find('&', start);
            if (end == std::string::npos) end = fields.size();
            std::string pair = fields.substr(start, end - start);
            size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                // Decoding comes after the splitting, so an encoded '&' or '=' inside a value
                // stays part of its text. When a key is repeated, the last value wins.
                std::string key = formDecoded(pair.substr(0, equals));
                if (key == "resultStatus" || key == "memo" || key == "result") {
                    result[key] = ge::Value(formDecoded(pair.substr(equals + 1)));
                }
            }
            start = end + 1;
        }
    }
    // A URL with the right host but no query still calls back, with an empty dictionary.
    if (callback) callback(result);
    return true;
}

std::string PaymentApp::resultURL(const std::string& scheme, const std::string& resultStatus, const std::string& memo,
                                  const std::string& result) {
    using ge::StringUtils::percentEncoded;
    return scheme + "://safepay/?resultStatus=" + percentEncoded(resultStatus, kUnreserved) +
           "&memo=" + percentEncoded(memo, kUnreserved) + "&result=" + percentEncoded(result, kUnreserved);
}

}  // namespace platform
