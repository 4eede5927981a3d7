#pragma once
// The user-centre panel over the game: the logged-in account's name and
// bound mobile number, the section "常用功能" with the real-name row, and
// the account's real-name state fetched from the SDK server
// ("/api/Apply/membersInfo?"). The change-password row and the
// customer-service icon are built and wired but hidden. A touch on the
// dimmed backdrop closes the panel.
#include <cstdint>
#include <optional>

#include "operations/core/UserInfoModel.h"
#include "views/Controls.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SDKManagementView : public ui::ViewController {
public:
    const char* className() const override { return "SDKManagementView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    void getDataManagement();
    void bingdinIhone(ui::GestureRecognizer* recognizer);
    void findpass(ui::GestureRecognizer* recognizer);
    void onClickImage();
    void touchesEnded(const ui::Touch& touch) override;
    void showAlertControllerWithMessage(const std::string& message);

    // Whether a member-information reply has been read (its real-name
    // state then decides the real-name row).
    bool hasMemberInfo() const { return _memberInfo; }

    ge::RefPtr<ui::Image> root_image;
    std::optional<UserInfoModel> outModel;
    int32_t isTrue_name = 0;
    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::ImageView> appIconImg;
    ge::RefPtr<ui::Label> manage_userid;
    ge::RefPtr<ui::Label> manage_userName;
    ge::RefPtr<ui::Label> manage_title;
    ge::RefPtr<ui::View> manage_change_pass_view;
    ge::RefPtr<ui::ImageView> manage_change_pass_img;
    ge::RefPtr<ui::Label> manage_change_pass_title;
    ge::RefPtr<ui::ImageView> manage_change_pass_img_jt;
    ge::RefPtr<ui::Label> manage_isreal;
    ge::RefPtr<ui::View> manage_change_rename_view;
    ge::RefPtr<ui::ImageView> manage_change_re_img;
    ge::RefPtr<ui::ImageView> manage_change_re_img_jt;
    ge::RefPtr<ui::Label> manage_re_title;
    ge::RefPtr<ui::ImageView> kf_img;

private:
    void readMemberInfo(const ge::Value& reply);
    bool _memberInfo = false;
};
