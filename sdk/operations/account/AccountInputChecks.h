#pragma once
// What the account screens check and draw before they talk to the SDK
// server: mobile numbers, resident identity numbers, random account names,
// and the resend countdown of the "send code" buttons.
#include <cstdint>
#include <string>

#include "views/Clock.h"
#include "views/Controls.h"

namespace account_input {

namespace ui = platform::ui;

// A mainland mobile number: spaces are ignored, then 11 digits with one of
// the operators' prefixes.
bool valiMobile(const std::string& text);
// An 18-character resident identity number: its form (area, birth date,
// sequence) and its check character (ISO 7064 MOD 11-2; "x" reads "X").
bool cly_verifyIDCardString(const std::string& text);
// `length` characters drawn from the digits and lower-case letters (empty
// for 0 or less).
std::string getRandStringWithLength(int length);

// The resend countdown of a "send code" button: "59S后发送" at once, one
// second less each second, then `idleTitle` and taps again after 59 s.
// One per screen: starting again restarts it; it stops when cancelled or
// destroyed, so a closed screen leaves no timer behind.
class SmsCountdown {
public:
    static constexpr int kSeconds = 59;

    explicit SmsCountdown(std::string idleTitle) : _idleTitle(std::move(idleTitle)) {}
    ~SmsCountdown() { cancel(); }
    SmsCountdown(const SmsCountdown&) = delete;
    SmsCountdown& operator=(const SmsCountdown&) = delete;

    void start(ui::Button* button);
    // Stops it and gives the button back its idle title and taps.
    void cancel();
    bool running() const { return _timer != nullptr; }

private:
    void show();
    std::string _idleTitle;
    ge::RefPtr<ui::Button> _button;
    ge::RefPtr<ui::Timer> _timer;
    int64_t _remaining = 0;
};

}  // namespace account_input
