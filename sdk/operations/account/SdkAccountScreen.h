#pragma once
// What the account screens share: the card they build on, the alert, the
// floating user-centre button they put up, and the login completion that
// runs when the SDK server accepts a login or a registration.
#include <optional>
#include <string>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SdkAccountScreen : public ui::ViewController {
public:
    // The alert "提示" with the message and the one button "取消".
    void showAlertControllerWithMessage(const std::string& message);
    // False, after the alert "用户名不能为空" or "密码不能为空", when
    // either text is empty.
    bool checkFilledIn(const std::string& username, const std::string& password);
    // Puts up the floating button; its tap closes this screen and opens the
    // user-centre panel.
    void showfloation();

    // What a screen hands the login completion besides the reply.
    struct LoginForm {
        const char* messageKey = "msg";             // the reply's field shown on a refusal
        std::optional<std::string> username;        // the account name for the record (reply's "uname" when unset)
        std::optional<std::string> password;        // kept in the keychain for prefill and automatic login
    };
    // Status "1" with a user id and a token: "loginCallBack" once, the
    // account record, the session's token and "has_id_card" saved, the
    // screens closed, the real-name form and the floating button as
    // "buoy_switch" says. Any other reply: the alert with its message, nothing saved. False then.
    bool loginCompletion(const ge::Value& reply, const LoginForm& form);

    ui::View* card() const { return _card.get(); }

    // The screens' colours: the accent (203, 73, 136) and the light grey
    // (242, 242, 242).
    static ui::Color accent();
    static ui::Color lightGrey();
    // A reply field as the alerts show it: absent reads "(null)".
    static std::string replyText(const ge::Value& value);

protected:
    // A link label under the form: Helvetica-Bold 14 in the accent colour,
    // taking taps.
    static ge::RefPtr<ui::Label> makeLink(const char* text, ui::TextAlignment alignment);
    // An input row: light grey, rounded 5 and clipping; the 35-point icon 5
    // from its left, centred; the field 40 high, 10 after the icon, its
    // right edge `fieldRight` from the row's (or 10 before `fieldEnd`).
    static void layOutInputRow(ui::View* row, ui::View* icon, ui::TextField* field, double fieldRight = -20,
                               ui::View* fieldEnd = nullptr);
    // Text in the accent colour, system font 13, with a placeholder.
    static void styleField(ui::TextField* field, const char* placeholder);
    // The white-titled accent button of the forms.
    static void styleButton(ui::Button* button, const char* title, double fontSize, double cornerRadius);
    // Closes this screen, then shows `next` from the top of the chain or
    // from the root.
    void handOver(ui::ViewController* next, bool fromTop);
    // The centred card: 0.5 of the screen's width in landscape, 0.9 in
    // portrait, painted with "tk_login_bg.png" unless `painted` is false.
    ui::View* makeCard(double landscapeHeight, double portraitHeight, bool painted = true);

private:
    ge::RefPtr<ui::View> _card;
};

// The password of the last account, kept in the keychain (0600) only: for
// the login form's prefill and the automatic login. Never in the account
// record or a temporary file.
namespace account_password {
bool save(const std::string& username, const std::string& password);
std::optional<std::string> load(const std::string& username);
}  // namespace account_password
