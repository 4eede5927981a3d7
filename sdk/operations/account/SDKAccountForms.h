#pragma once
// The account forms the user centre and the login screens open: the
// real-name form (`SDKRralView`: full name and resident identity number,
// "/account/bindIdCard?") and the password reset (`SDKChangePasswordView`:
// mobile number, SMS code, new password, "/api/Apply/forgotPwdSub?").
#include <cstdint>

#include "operations/account/AccountInputChecks.h"
#include "operations/account/SdkAccountScreen.h"

class SDKRralView : public SdkAccountScreen {
public:
    const char* className() const override { return "SDKRralView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    // Checks the name and the number, then sends them with the account's
    // name (the request writer adds the session's token); status "1" stores "has_id_card" = "1" and closes the
    // form. Every reply's "info" is shown.
    void RealOnclick();
    static bool cly_verifyIDCardString(const std::string& text) { return account_input::cly_verifyIDCardString(text); }
    // Closes the form, then shows the rules page.
    void RealDateiledOnclik(ui::GestureRecognizer* recognizer);
    void touchesBegan(const ui::Touch& touch) override;

    ui::TextField* nameField() const { return UsernameField.get(); }
    ui::TextField* idField() const { return RealOnberField.get(); }

    ge::RefPtr<ui::Label> real_title;
    ge::RefPtr<ui::Label> real_root_title;
    ge::RefPtr<ui::Label> real_one_text;
    ge::RefPtr<ui::Label> real_tow_text;
    ge::RefPtr<ui::Label> real_datel_text;
    ge::RefPtr<ui::Button> BtnReal;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _realNameSending;
    ge::RefPtr<ui::TextField> UsernameField;
    ge::RefPtr<ui::TextField> RealOnberField;
    ge::RefPtr<ui::Image> root_image;
};

class SDKChangePasswordView : public SdkAccountScreen {
public:
    const char* className() const override { return "SDKChangePasswordView"; }
    void viewDidLoad() override { createUIview(); }
    void viewDidDisappear(bool animated) override;
    void createUIview();
    // Asks for the SMS code ("/api/Apply/sendSmsCode?").
    void SendCodeOnclick();
    void sentPhoneCodeTimeMethod();
    // Checks number, code and the new password twice typed, then resets.
    void PasswdOnclick();
    static bool valiMobile(const std::string& text) { return account_input::valiMobile(text); }
    // A touch that no control takes closes the form; unless `isLogin` is 1
    // a new login view follows.
    void touchesBegan(const ui::Touch& touch) override;

    int32_t isLogin() const { return _isLogin; }
    void setIsLogin(int32_t isLogin) { _isLogin = isLogin; }

    ge::RefPtr<ui::Label> sdl_change_pass_title;
    ge::RefPtr<ui::View> sdk_change_iphone_bg;
    ge::RefPtr<ui::View> sdk_change_link_view;
    ge::RefPtr<ui::ImageView> sdk_change_icon_iphone;
    ge::RefPtr<ui::TextField> sdk_change_iphone_field;
    ge::RefPtr<ui::View> sdk_change_code_bg;
    ge::RefPtr<ui::ImageView> sdk_change_icon_send;
    ge::RefPtr<ui::TextField> sdk_change_code_field;
    ge::RefPtr<ui::Button> sdk_change_get_code;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _codeSending;
    ge::RefPtr<ui::View> sdk_change_passw_bg;
    ge::RefPtr<ui::ImageView> sdk_change_icon_passw;
    ge::RefPtr<ui::TextField> sdk_change_passw_field;
    // The new password typed a second time.
    ge::RefPtr<ui::View> sdk_change_passw_again_bg;
    ge::RefPtr<ui::ImageView> sdk_change_icon_passw_again;
    ge::RefPtr<ui::TextField> sdk_change_passw_again_field;
    ge::RefPtr<ui::Button> sdk_change_btnSubit;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _resetSending;
    ge::RefPtr<ui::Image> root_image;

private:
    int32_t _isLogin = 0;
    account_input::SmsCountdown _countdown{"发送验证码"};
};
