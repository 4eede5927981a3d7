#pragma once
// The customer-service page: a web view over the whole screen showing the
// page "index.html" of the app's resources, which may read that file only,
// and a close button (the page offers no way back of its own).
#include <optional>
#include <string>

#include "views/Controls.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class SDKKFView : public ui::ViewController {
public:
    const char* className() const override { return "SDKKFView"; }
    void viewDidLoad() override { createView(); }
    // Builds the page; false (logged) when the resources hold no page.
    bool createView();
    void close();

    ge::RefPtr<ui::WebView> sdkwebview;
    ge::RefPtr<ui::Button> closeButton;
    // The customer-service address the presenter hands over; kept for the
    // page, which the screen does not pass it to.
    std::optional<std::string> kf_Url;
};
