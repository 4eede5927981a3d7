#pragma once
// Account registration: an account name and a password, both drawn at
// random and shown in plain text, which the player may change; "注册" sends
// the name and the password's MD5 digest ("/account/register?") and logs
// the new account in. Links hand over to the account login and to the
// phone registration screens.
#include "operations/account/SdkAccountScreen.h"

class SDKOnRigsterView : public SdkAccountScreen {
public:
    const char* className() const override { return "SDKOnRigsterView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    static std::string getRandStringWithLength(int length);
    void touchesBegan(const ui::Touch& touch) override;
    void RegisterOnclick();
    // Asks the server for a prepared account ("/api/Apply/regMemberInfo?")
    // and fills the fields with it.
    void getReigterAccount();
    void reg_sdk_test_iphone(ui::GestureRecognizer* recognizer);
    void regsdkoneregiter(ui::GestureRecognizer* recognizer);

    ge::RefPtr<ui::Image> root_image;
    ge::RefPtr<ui::Label> reg_sdl_login_title;
    ge::RefPtr<ui::View> reg_login_link_view;
    ge::RefPtr<ui::View> reg_login_input_bg;
    ge::RefPtr<ui::ImageView> reg_userNameImg;
    ge::RefPtr<ui::TextField> reg_UsernameField;
    ge::RefPtr<ui::View> reg_login_input_passw_bg;
    ge::RefPtr<ui::ImageView> reg_userPasswImg;
    ge::RefPtr<ui::TextField> reg_PasswrodField;
    ge::RefPtr<ui::Button> reg_BtnLogin;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _registerSending;
    ge::RefPtr<ui::Label> reg_sdk_test_iphone_link;
    ge::RefPtr<ui::Label> reg_sdk_one_regiter_link;
};
