#pragma once
// The rules view: one card explaining the limits minors face after the
// real-name check (play time and payments), with the button "确认", which
// closes the card and opens a fresh real-name form.
#include "views/Controls.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SDKDetailedView : public ui::ViewController {
public:
    const char* className() const override { return "SDKDetailedView"; }
    void viewDidLoad() override { createView(); }
    void createView();
    void RealOnclick();

    ge::RefPtr<ui::Image> root_image;
    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::Label> detailed_title;
    ge::RefPtr<ui::Label> assistant_title;
    ge::RefPtr<ui::Label> tagging_title;
    ge::RefPtr<ui::Label> tagging_detailed_title;
    ge::RefPtr<ui::Label> tagging_tow_title;
    ge::RefPtr<ui::Label> tagging_tow_detailed_title;
    ge::RefPtr<ui::Button> BtnRealDateiled;
};
