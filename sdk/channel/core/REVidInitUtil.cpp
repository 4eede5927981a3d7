/*
 * Asks the server for start-up information at launch, keeps the update address it names and puts a
 * notice on the top window when that is a web address. The login entry point reads the same
 * updateUrl and can show the notice again, and the notice's button reads it once more when tapped.
 */
#include "channel/core/REVidInitUtil.h"

#include "app/SystemApplication.h"
#include "channel/core/URLEncode.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/net/KSPayAPI.h"
#include "channel/net/KSResponses.h"
#include "foundation/SdkLog.h"

namespace ui = platform::ui;

REVidInitUtil* REVidInitUtil::sharedInstance() {
    static REVidInitUtil instance;
    return &instance;
}

void REVidInitUtil::initDidFinishLaunchingWithOptions() {
    // The sizes are 4 MiB (4 << 20 = 4194304 bytes) and 32 MiB. The old generation is read before
    // the assignment replaces it, so the first launch step gives 1.
    _cache = {size_t{4} << 20, size_t{32} << 20, "nsurlcache", _cache.generation + 1};
    // Capturing this is sound however late the reply comes, since the instance is a static that
    // lives until the process exits.
    KSPayAPI::doGetSdkInfo(
        [this](const ge::Value& data) {
            ge::Value url = ks_reply::field(data, "url");
            // A null url clears an address left by an earlier launch step; a failed request leaves
            // it as it was.
            updateUrl = url.isNull() ? std::nullopt : std::optional<std::string>(ks_reply::text(url));
            if (updateUrl && URLEncode::isURL(*updateUrl)) showAlterView();
        },
        [](const std::optional<std::string>& message) {
            sdk_log::warning("errorStr = %s", message.value_or("(null)").c_str());
        });
}

void REVidInitUtil::showAlterView() {
    ui::Window* window = ZOQWindowManager::topVisibleWindow();
    if (!window) return;
    ge::RefPtr<KSUpdateView> notice = KSUpdateView::create();
    ui::Rect screen = ui::Application::shared().mainScreenBounds();
    notice->setCenter({screen.width / 2, screen.height / 2});
    window->addSubview(notice.get());
}

ge::RefPtr<KSUpdateView> KSUpdateView::create() { return ui::make<KSUpdateView>(); }

KSUpdateView::KSUpdateView() {
    setFrame({0, 0, 280, 160});
    setBackgroundColor(ui::Color::white(1.0));
    layer().cornerRadius = 8;
    setAccessibilityId("KSUpdateView");
    _message = ui::Label::create({20, 20, 240, 60});
    _message->setText("发现新版本，请更新后再登录");
    _message->setNumberOfLines(0);
    _message->setTextAlignment(ui::TextAlignment::Center);
    addSubview(_message.get());
    _button = ui::Button::create({70, 100, 140, 40});
    _button->setTitle("立即更新");
    _button->setAccessibilityId("goToUrl");
    // The action holds a plain pointer: this view owns the button, and a counted reference back to
    // the view would form a cycle that keeps both alive.
    _button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { goToUrl(); });
    addSubview(_button.get());
}

void KSUpdateView::goToUrl() {
    const std::optional<std::string>& url = REVidInitUtil::sharedInstance()->updateUrl;
    // The server's text: the system's opener refuses what its policy does
    // not allow.
    if (url) platform::SystemApplication::shared().openURL(*url);
}
