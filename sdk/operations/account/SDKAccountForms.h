#pragma once
// The account forms the user centre opens: the real-name form
// (`SDKRralView`) and the password-change form (`SDKChangePasswordView`),
// in their plain first versions: the real-name form sends a name and an identity number
// and records a verified account; the password form closes on a touch.
#include <cstdint>

#include "views/Controls.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SDKRralView : public ui::ViewController {
public:
    const char* className() const override { return "SDKRralView"; }
    void viewDidLoad() override;

    // Sends the typed name and number ("/account/bindIdCard?"); a reply
    // with status "1" stores "has_id_card" = "1" and closes the form.
    void submit();
    // Closes the form, then shows the rules view.
    void RealDateiledOnclik(ui::GestureRecognizer* recognizer);

    ui::TextField* nameField() const { return _nameField.get(); }
    ui::TextField* idField() const { return _idField.get(); }

private:
    ge::RefPtr<ui::View> _card;
    ge::RefPtr<ui::TextField> _nameField;
    ge::RefPtr<ui::TextField> _idField;
    ge::RefPtr<ui::Button> _submit;
    ge::RefPtr<ui::Label> _details;
    bool _sending = false;
};

class SDKChangePasswordView : public ui::ViewController {
public:
    const char* className() const override { return "SDKChangePasswordView"; }
    int32_t isLogin() const { return _isLogin; }
    void setIsLogin(int32_t isLogin) { _isLogin = isLogin; }
    // A touch that reaches the form's own view closes it; unless `isLogin`
    // is 1 the login view follows.
    void touchesEnded(const ui::Touch& touch) override;

private:
    int32_t _isLogin = 0;
};

