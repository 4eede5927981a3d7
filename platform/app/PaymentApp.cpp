#include "app/PaymentApp.h"

#include <cctype>
#include <cstdio>

namespace platform {

namespace {

std::string percentEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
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
        while (start <= fields.size()) {
            size_t end = fields.find('&', start);
            if (end == std::string::npos) end = fields.size();
            std::string pair = fields.substr(start, end - start);
            size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                std::string key = percentDecode(pair.substr(0, equals));
                if (key == "resultStatus" || key == "memo" || key == "result") {
                    result[key] = ge::Value(percentDecode(pair.substr(equals + 1)));
                }
            }
            start = end + 1;
        }
    }
    if (callback) callback(result);
    return true;
}

std::string PaymentApp::resultURL(const std::string& scheme, const std::string& resultStatus, const std::string& memo,
                                  const std::string& result) {
    return scheme + "://safepay/?resultStatus=" + percentEncode(resultStatus) + "&memo=" + percentEncode(memo) +
           "&result=" + percentEncode(result);
}

}  // namespace platform
