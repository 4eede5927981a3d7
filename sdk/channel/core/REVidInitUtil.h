#pragma once
// The channel SDK's launch step: it asks the server for its start-up
// information, and when that names an update address the SDK is out of
// date: an update notice is shown, and every login is refused (code -10)
// until the process ends. It also holds the caller's login failure block
// between the login screen and the floating button.
#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"
#include "views/Controls.h"

class REVidInitUtil {
public:
    using FailedBlock = std::function<void(const std::optional<std::string>& message, const ge::Value& code)>;

    static REVidInitUtil* sharedInstance();

    // Sends the start-up query; a reply's data "url" becomes updateUrl, and
    // a web address there shows the notice.
    void initDidFinishLaunchingWithOptions();
    // Adds a new update notice, centred on the screen, to the top visible
    // window; nothing when there is none.
    void showAlterView();

    std::optional<std::string> updateUrl;
    FailedBlock failedBlock;

    // The URL cache the launch set up (bytes in memory and on disk, and its
    // folder); replaced on every launch step.
    struct URLCache {
        size_t memoryCapacity = 0;
        size_t diskCapacity = 0;
        std::string diskPath;
        int generation = 0;
    };
    const URLCache& sharedURLCache() const { return _cache; }

private:
    URLCache _cache;
};

// The update notice: its button opens the update address outside the game.
class KSUpdateView : public platform::ui::View {
public:
    static ge::RefPtr<KSUpdateView> create();
    KSUpdateView();
    void goToUrl();
    platform::ui::Button* button() const { return _button.get(); }

private:
    ge::RefPtr<platform::ui::Label> _message;
    ge::RefPtr<platform::ui::Button> _button;
};
