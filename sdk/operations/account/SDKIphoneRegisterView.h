#pragma once
// Phone registration and login: the player types a mobile number, asks
// for an SMS code ("/account/verifyMobile?"), types the code and taps
// "注册"; the server logs the number in ("/account/login?"), registering it
// when it is new. Links hand over to the account login and to the account
// registration screens.
#include <optional>

#include "operations/account/AccountInputChecks.h"
#include "operations/account/SdkAccountScreen.h"

class SDKIphoneRegisterView : public SdkAccountScreen {
public:
    // The password the account record keeps for a phone account: the
    // automatic login sends it with the number.
    static constexpr const char* kPhonePassword = "手机";

    const char* className() const override { return "SDKIphoneRegisterView"; }
    void viewDidLoad() override { createView(); }
    void viewDidDisappear(bool animated) override;
    void createView();
    void touchesBegan(const ui::Touch& touch) override;
    void SendOnclick();
    void IpRegOnclick();
    void sentPhoneCodeTimeMethod();
    static bool valiMobile(const std::string& text) { return account_input::valiMobile(text); }
    void sdkPasswordeye(ui::GestureRecognizer* recognizer);
    void ip_reg_sdk_test_iphone(ui::GestureRecognizer* recognizer);
    void sdk_one_regiter(ui::GestureRecognizer* recognizer);

    ge::RefPtr<ui::Image> root_image;
    ge::RefPtr<ui::Label> ip_reg_sdl_login_title;
    ge::RefPtr<ui::View> ip_reg_login_link_view;
    ge::RefPtr<ui::View> ip_reg_login_input_bg;
    ge::RefPtr<ui::ImageView> ip_reg_userNameImg;
    ge::RefPtr<ui::TextField> ip_reg_UsernameField;
    ge::RefPtr<ui::View> ip_reg_sdk_change_code_bg;
    ge::RefPtr<ui::ImageView> ip_reg_sdk_change_icon_send;
    ge::RefPtr<ui::TextField> ip_reg_sdk_change_code_field;
    ge::RefPtr<ui::Button> ip_reg_sdk_change_get_code;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _codeSending;
    ge::RefPtr<ui::View> ip_reg_login_input_passw_bg;
    ge::RefPtr<ui::ImageView> ip_reg_userPasswImg;
    ge::RefPtr<ui::TextField> ip_reg_PasswrodField;
    ge::RefPtr<ui::ImageView> ip_PasswImg_eye;
    ge::RefPtr<ui::Button> ip_reg_BtnLogin;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _loginSending;
    ge::RefPtr<ui::Label> ip_reg_sdk_test_iphone_link;
    ge::RefPtr<ui::Label> ip_reg_sdk_one_regiter_link;
    int iseYe = 0;
    // An extra login parameter ("verify"), sent when set.
    std::optional<std::string> verify;

private:
    account_input::SmsCountdown _countdown{"发送验证码"};
};
