#pragma once
// One web page inside the user centre: a title, a back button that walks
// the page's history first, an optional button that opens the starting
// address in the browser, and one link rule: a link whose address contains
// "kestro://rw" opens the platform's box app instead of loading.
// Back with no history left pops a pushed page; a tab's own page closes the
// user centre through the tab bar's back path (the user centre always goes
// with its window).
#include <string>

#include "views/Controls.h"
#include "views/ViewController.h"

class KSSuWebVC : public platform::ui::ViewController {
public:
    const char* className() const override { return "KSSuWebVC"; }
    void viewDidLoad() override;

    std::string name;
    std::string url;
    bool isShowSuperVc = false;
    bool isShowMore = false;

    platform::ui::WebView* webView();
    platform::ui::Button* backBtn();
    platform::ui::Button* moreBtn();

    void goBack();
    void goToSafari();
    // Whether the page may load the address (the link rule).
    bool shouldStartLoad(const std::string& address);

private:
    ge::RefPtr<platform::ui::WebView> _webView;
    ge::RefPtr<platform::ui::Button> _backBtn;
    ge::RefPtr<platform::ui::Button> _moreBtn;
};

// Opens an address outside the game, as the system's opening policy allows
// (platform/app/URLOpenPolicy.h).
bool ksOpenOutside(const std::string& address);
