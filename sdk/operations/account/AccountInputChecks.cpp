/*
 * Checks what a player types into the account forms and runs the countdown on a code button. The
 * number checks settle length and digits first, and only then read fixed positions. SmsCountdown
 * borrows one button at a time: start() takes it, each tick rewrites its title, and cancel() hands
 * it back.
 */
#include "operations/account/AccountInputChecks.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace account_input {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool digitsIn(const std::string& text, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        if (!isDigit(text[i])) return false;
    }
    return true;
}

int numberAt(const std::string& text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

// The checks read the text by hand: a player's text reaches no pattern
// engine, which would recurse per character.
bool valiMobile(const std::string& text) {
    // Only the plain space is dropped, so "134 0000 0000" passes, while a tab or a dash fails the
    // digit test.
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != ' '; });
    if (digits.size() != 11 || !digitsIn(digits, 0, digits.size())) return false;
    // The three operators' prefixes.
    static const char* const kPrefixes[] = {
        "134", "135", "136", "137", "138", "139", "147", "150", "151", "152", "157", "158", "159", "178",
        "182", "183", "184", "187", "188", "130", "131", "132", "145", "155", "156", "176", "185", "186",
        "133", "153", "177", "180", "181", "189", "1705", "1709",
    };
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&](const char* prefix) { return digits.compare(0, std::strlen(prefix), prefix) == 0; });
}

bool cly_verifyIDCardString(const std::string& text) {
    // Area (not starting with 0), year 1800 to 3999, month, day 01 to 31,
    // sequence, check character.
    if (text.size() != 18 || text[0] == '0' || !digitsIn(text, 0, 17)) return false;
    if (!isDigit(text[17]) && text[17] != 'X' && text[17] != 'x') return false;
    // The first two digits of the year are enough for the range: 18 to 39 covers 1800 to 3999.
    const int century = numberAt(text, 6);
    if (century < 18 || century > 39) return false;
    const int month = numberAt(text, 10);
    const int day = numberAt(text, 12);
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    // Each digit times its weight is summed, and the sum modulo 11 picks the check character: a
    // sum of 189 leaves 2, which is X.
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
    // sizeof counts the closing null, so the last valid index is 37 - 2 = 35, which is z.
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(alphabet[pick(engine)]);
    return out;
}

void SmsCountdown::start(ui::Button* button) {
    // Gives back the button of an earlier run before taking the new one.
    cancel();
    if (!button) return;
    _button = button;
    _remaining = kSeconds;
    show();
    _timer = ui::Timer::scheduled(1.0, true, [this](ui::Timer*) {
        --_remaining;
        // The 58th tick shows 1; the 59th reaches 0 and cancels.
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
    // A second cancel finds no button and does nothing.
    if (_button) {
        _button->setTitle(_idleTitle);
        _button->setUserInteractionEnabled(true);
        _button = nullptr;
    }
}

}  // namespace account_input
