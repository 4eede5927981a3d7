#pragma once
// The account login view: a card with the account and password fields, the
// button "登陆" ("/account/login?") and the links to the phone and account
// registration screens; and the automatic login splash, which logs in
// again with the last account three seconds after it is built unless
// "切换账号 >" is tapped first.
#include "operations/account/SdkAccountScreen.h"
#include "operations/core/UserInfoModel.h"
#include "views/GifView.h"

class SDKLoginView : public SdkAccountScreen {
public:
    const char* className() const override { return "SDKLoginView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    void LoginOnclick();
    void sdk_test_iphone(ui::GestureRecognizer* recognizer);
    void sdk_one_regiter(ui::GestureRecognizer* recognizer);
    void sdkchangePassword(ui::GestureRecognizer* recognizer);
    void touchesBegan(const ui::Touch& touch) override;

    ge::RefPtr<ui::Image> root_image;
    ge::RefPtr<ui::Label> sdl_login_title;
    ge::RefPtr<ui::View> login_link_view;
    ge::RefPtr<ui::View> login_input_bg;
    ge::RefPtr<ui::ImageView> userNameImg;
    ge::RefPtr<ui::TextField> UsernameField;
    ge::RefPtr<ui::View> login_input_passw_bg;
    ge::RefPtr<ui::ImageView> userPasswImg;
    ge::RefPtr<ui::TextField> PasswrodField;
    ge::RefPtr<ui::Button> BtnLogin;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _loginSending;
    ge::RefPtr<ui::Label> sdk_test_iphone_link;
    ge::RefPtr<ui::Label> sdk_one_regiter_link;
    ge::RefPtr<ui::Label> sdk_forget_passw;
};

class SDKAutomaticLogin : public SdkAccountScreen {
public:
    static constexpr double kDelay = 3.0;

    const char* className() const override { return "SDKAutomaticLogin"; }
    void viewDidLoad() override { careateUIview(); }
    void careateUIview();
    // Sends the login with the last account.
    void printString();
    // Cancels the pending login and hands over to the account login view;
    // a reply that comes after is ignored.
    void sdkAutoSwitUser(ui::GestureRecognizer* recognizer);
    ~SDKAutomaticLogin() override;

    ge::RefPtr<ui::GifView> sdk_auto_loading_img;
    ge::RefPtr<ui::Label> sdl_auto_title;
    ge::RefPtr<ui::Label> sdk_auto_username;
    ge::RefPtr<ui::View> lsek_auto_link_view;
    ge::RefPtr<ui::Label> sek_auto_swit_user;
    std::optional<UserInfoModel> outModel;

private:
    bool _switched = false;
};
