#pragma once
// The prize-odds pop of the turntables: every prize's name and its odds
// over a picture. A tap anywhere closes the pop.
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/ViewController.h"

namespace pavilion {

namespace ui = platform::ui;

class PizViewController : public ui::ViewController {
public:
    const char* className() const override { return "PizViewController"; }
    void viewDidLoad() override;
    void tapGesture();
    // "name       odds \n" per prize, in order.
    static std::string oddsText(const std::vector<ge::ValueMap>& prizes);

    // Set by the opener before the view is loaded.
    std::vector<ge::ValueMap> piz_start;
    ge::RefPtr<ui::ImageView> rootView_bg_img;
    ge::RefPtr<ui::View> rootView;
    ge::RefPtr<ui::Label> piz_title, piz_info;

private:
    bool _closing = false;
};

}  // namespace pavilion
