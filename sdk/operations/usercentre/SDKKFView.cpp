/*
 * Puts a close button over a web view, then loads a local page into it. viewDidLoad ignores the
 * result of createView, so when the page fails to load the failure shows only in the log, and the
 * screen stays up with its button.
 */
#include "operations/usercentre/SDKKFView.h"

#include "core/FileUtils.h"
#include "foundation/SdkLog.h"
#include "operations/widgets/SdkPresentation.h"

using namespace sdk_screens;

bool SDKKFView::createView() {
    sdkwebview = ui::WebView::create();
    view()->addSubview(sdkwebview.get());
    ui::constrain(sdkwebview.get()).width(screenWidth()).height(screenHeight()).center(view());
    // Pages stay away from other local files: the preference that would
    // open them is left off.
    sdkwebview->setPreference("allowFileAccessFromFileURLs", false);

    closeButton = ui::Button::create();
    closeButton->setTitle("关闭");
    closeButton->setAccessibilityId("kfClose");
    closeButton->setBackgroundColor(ui::Color::white(0, 0.6));
    closeButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { close(); });
    // Added after the web view, so that it lies above it.
    view()->addSubview(closeButton.get());
    ui::constrain(closeButton.get()).size(60, 34).top(view(), 20).right(view(), -15);

    ge::FileUtils* files = ge::FileUtils::getInstance();
    std::string page = files ? files->fullPathForFilename("index.html") : std::string();
    // A null FileUtils also ends as an empty path, which is caught before loadFileURL runs.
    if (page.empty() || !sdkwebview->loadFileURL(page, page)) {
        sdk_log::warning("SDKKFView: the resources hold no customer-service page");
        return false;
    }
    return true;
}

void SDKKFView::close() { dismissViewController(true); }
