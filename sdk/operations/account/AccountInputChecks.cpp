#include "operations/account/AccountInputChecks.h"

#include <algorithm>
#include <random>
#include <regex>

namespace account_input {

bool valiMobile(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != ' '; });
    if (digits.size() != 11) return false;
    // The three operators' prefixes.
    static const std::regex operators[] = {
        std::regex("^1(3[4-9]|4[7]|5[0-27-9]|7[8]|8[2-478])\\d{8}$|^1705\\d{7}$"),
        std::regex("^1(3[0-2]|4[5]|5[56]|7[6]|8[56])\\d{8}$|^1709\\d{7}$"),
        std::regex("^1(33|53|77|8[019])\\d{8}$"),
    };
    return std::any_of(std::begin(operators), std::end(operators),
                       [&](const std::regex& pattern) { return std::regex_match(digits, pattern); });
}

bool cly_verifyIDCardString(const std::string& text) {
    static const std::regex form(
        "^[1-9]\\d{5}(18|19|([23]\\d))\\d{2}((0[1-9])|(10|11|12))(([0-2][1-9])|10|20|30|31)\\d{3}[0-9Xx]$");
    if (!std::regex_match(text, form)) return false;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[11] = {'1', '0', 'X', '9', '8', '7', '6', '5', '4', '3', '2'};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (text[size_t(i)] - '0') * weights[i];
    char last = text[17] == 'x' ? 'X' : text[17];
    return last == checks[sum % 11];
}

std::string getRandStringWithLength(int length) {
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(alphabet[pick(engine)]);
    return out;
}

void SmsCountdown::start(ui::Button* button) {
    cancel();
    if (!button) return;
    _button = button;
    _remaining = kSeconds;
    show();
    _timer = ui::Timer::scheduled(1.0, true, [this](ui::Timer*) {
        --_remaining;
        if (_remaining > 0) show();
        else cancel();
    });
}

void SmsCountdown::show() {
    _button->setTitle(std::to_string(_remaining % 60) + "S后发送");
    _button->setUserInteractionEnabled(false);
}

void SmsCountdown::cancel() {
    if (_timer) {
        // Invalidating drops the block, and with it this call's closure.
        ge::RefPtr<ui::Timer> timer = std::move(_timer);
        timer->invalidate();
    }
    if (_button) {
        _button->setTitle(_idleTitle);
        _button->setUserInteractionEnabled(true);
        _button = nullptr;
    }
}

}  // namespace account_input
