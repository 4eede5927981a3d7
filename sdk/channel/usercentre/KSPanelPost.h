#pragma once
// The form post of an account security panel (password reset, phone binding
// and unbinding): the reply's "a" is 1 when the server accepted and "b" is
// its message. A lost reply, one that does not decode or one that is not a
// dictionary shows "服务器错误" on the panel and reaches no one, so the
// panel stays open with its input.
#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"
#include "views/InFlight.h"
#include "views/View.h"

namespace ks_panel {

struct Answer {
    bool accepted = false;
    std::optional<std::string> message;  // the server's "b", when it sent one
};

// Posts through the scrambled transport; `done` runs on the main queue while
// the panel is held. One post per intent: nothing is sent while the panel's
// `sending` guard holds an earlier one (its buttons are off until the reply
// or the failure, which releases it before `done` runs).
void post(const std::string& path, const ge::ValueMap& parameters, platform::ui::View* panel,
          platform::ui::InFlightGuard& sending, std::function<void(const Answer& answer)> done);

// What a refusal shows: the server's message, or "服务器错误" when it sent
// none (a refusal is never silent).
std::string refusalText(const Answer& answer);

// The phone as the host shows it once bound: its first three characters,
// four asterisks and everything from the eighth on (UTF-16 units, as the
// panels count a phone's length).
std::string maskedPhone(const std::u16string& phone);

}  // namespace ks_panel
