#pragma once
// Two controllers a host may present: `Login`, a plain login form
// ("/account/login?" with "username" and "passwd") that announces a
// success with "loginCallBack" and closes the whole modal chain; and
// `PageViewController`, a page of a random colour that shows its titles.
#include "operations/account/SdkAccountScreen.h"

class Login : public SdkAccountScreen {
public:
    const char* className() const override { return "Login"; }
    void viewDidLoad() override;
    void LoginBtnOnclick();

    ge::RefPtr<ui::TextField> UsernameField;
    ge::RefPtr<ui::TextField> PasswrodField;
    ge::RefPtr<ui::Button> BtnLogin;
    // One request per tap: off from the tap until the reply or failure.
    ui::InFlightGuard _loginSending;
};

class PageViewController : public ui::ViewController {
public:
    const char* className() const override { return "PageViewController"; }
    void viewDidLoad() override;
    // Adds one more white label with the text at (150, 300, 100, 50).
    void setTitle(const std::string& title);
};
