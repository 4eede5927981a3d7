/*
 * Sends a panel's form and sorts the outcome: a dictionary becomes an Answer for the caller, and
 * any other outcome ends here with a message on the panel. The caller checks accepted and can use
 * refusalText() for what to show when it is false.
 */
#include "channel/usercentre/KSPanelPost.h"

#include "app/TextInputControl.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSResponses.h"
#include "channel/net/NetWorkManager.h"

namespace ks_panel {

namespace {
constexpr const char* kServerError = "服务器错误";

// A text or a number; anything else is no message.
std::optional<std::string> messageOf(const ge::Value& value) {
    switch (value.getType()) {
        case ge::Value::Type::STRING:
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::DOUBLE:
        case ge::Value::Type::FLOAT: return ks_reply::text(value);
        default: return std::nullopt;
    }
}
}  // namespace

void post(const std::string& path, const ge::ValueMap& parameters, platform::ui::View* panel,
          platform::ui::InFlightGuard& sending, std::function<void(const Answer& answer)> done) {
    // Both callbacks share the hold, so whichever runs can end it. A null hold means an earlier
    // post is still open.
    platform::ui::InFlightGuard::HoldPtr hold = sending.begin();
    if (!hold) return;
    // Keeps the panel alive until the callbacks are released, even if it is closed meanwhile.
    ge::RefPtr<platform::ui::View> held(panel);
    NetWorkManager::sharedInstance()->PostCouponURL(
        path, parameters,
        [held, done, hold](const std::optional<ge::Value>& reply) {
            hold->end();
            if (!reply || reply->getType() != ge::Value::Type::MAP) {
                ZOQMessage::showMessage(std::string(kServerError), held.get());
                return;
            }
            Answer answer;
            answer.accepted = ks_reply::integer(ks_reply::field(*reply, "a")) == 1;
            answer.message = messageOf(ks_reply::field(*reply, "b"));
            if (done) done(answer);
        },
        [held, hold](const std::string&) {
            hold->end();
            ZOQMessage::showMessage(std::string(kServerError), held.get());
        });
}

std::string refusalText(const Answer& answer) {
    return answer.message && !answer.message->empty() ? *answer.message : std::string(kServerError);
}

std::string maskedPhone(const std::u16string& phone) {
    const std::u16string head = phone.substr(0, 3);
    // The length check matters because substr(7) throws on a shorter text. "12345678901" becomes
    // "123****8901", and "12345" becomes "123****".
    const std::u16string tail = phone.size() > 7 ? phone.substr(7) : std::u16string();
    return platform::utf16ToUtf8(head) + "****" + platform::utf16ToUtf8(tail);
}

}  // namespace ks_panel
