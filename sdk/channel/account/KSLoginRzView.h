#pragma once
// The real-name form: a legal name and an identity-card number sent to the
// server. Closing is allowed only when the login did not make real-name
// mandatory. Hosts: the login screen's panel, and the user home on a cover
// of its own. And a small in-place web page (title, back button, and an
// optional button that opens the page in the system browser) for the
// anti-addiction details and the real-name reward page.
#include <functional>
#include <memory>
#include <string>

#include "app/TextInputControl.h"
#include "channel/net/KSResponses.h"
#include "views/Controls.h"
#include "views/InFlight.h"

// What the SDK's two real-name forms share.
namespace ks_realname {
// The checks in order, a name then an identity number; the first failure
// shows on the panel.
bool fieldsOK(platform::ui::TextField* name, platform::ui::TextField* idNumber, platform::ui::View* panel);
// Sends the check. On success the session keeps the new status, the
// outcome is copied into the login reply `loginData` gives at that moment
// (when there is one) and `accepted` runs; a refusal shows on the panel.
// Nothing is sent while the panel's `sending` guard holds an earlier check;
// the reply or the failure releases it.
void submit(const std::string& name, const std::string& idNumber, platform::ui::View* panel,
            platform::ui::InFlightGuard& sending, std::function<std::shared_ptr<LoginResult>()> loginData, std::function<void()> accepted);
}  // namespace ks_realname

class KSLoginRzView : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 310;
    // Leading place of the submit button without and with the close button.
    static constexpr double kSubmitAloneLeft = 15, kSubmitBesideCloseLeft = 157.5;

    static ge::RefPtr<KSLoginRzView> create();
    KSLoginRzView();
    ~KSLoginRzView() override;

    platform::ui::TextField* nameF() const { return _name.get(); }
    platform::ui::TextField* codeF() const { return _code.get(); }
    platform::ui::Button* closeBtn() const { return _close.get(); }
    platform::ui::Button* commitBtn() const { return _commit.get(); }
    // The submit button's leading constant.
    double rzBtnLeft() const { return _commit->frame().x; }

    const std::shared_ptr<LoginResult>& loginData() const { return _loginData; }
    // Also sets the close rule from the reply's mandatory flag.
    void setLoginData(std::shared_ptr<LoginResult> loginData);

    std::function<void()> rzBlock;
    bool isShowCover = false;
    std::function<void()> goToDetail;
    std::function<void(const std::string& url)> goToReceive;

    bool isOK();
    void doCommit();
    void doClose();
    void showDetail();
    // Opens the session's box-app address outside the SDK.
    void doReceive();

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    // Removes the cover (when on one) and the form.
    void leave();
    ge::RefPtr<platform::ui::TextField> _name, _code;
    ge::RefPtr<platform::ui::Button> _close, _commit;
    // The check the submit button sent, until its reply.
    platform::ui::InFlightGuard _sending;
    std::shared_ptr<LoginResult> _loginData;
};

class KSLoginWebView : public platform::ui::View {
public:
    static ge::RefPtr<KSLoginWebView> create();
    KSLoginWebView();

    platform::ui::WebView* webView() const { return _web.get(); }
    platform::ui::Button* moreBtn() const { return _more.get(); }
    platform::ui::Label* titleL() const { return _title.get(); }

    const std::string& name() const { return _name; }
    void setName(const std::string& name);
    const std::string& url() const { return _url; }
    // Loads the page (a new address replaces the page shown).
    void setUrl(const std::string& url);
    bool isShowMore() const { return _showMore; }
    void setIsShowMore(bool show);

    // Shown over `host`: the anti-addiction details at the server's page, or
    // the real-name reward page at `url` (with the browser button).
    void showDetailsOver(platform::ui::View* host);
    void showRewardOver(platform::ui::View* host, const std::string& url);

    // The back button: the page removes itself.
    void goBack();
    // Opens the address in the system browser when it is a web address.
    void doMoreBtnClick();

private:
    ge::RefPtr<platform::ui::WebView> _web;
    ge::RefPtr<platform::ui::Button> _more;
    ge::RefPtr<platform::ui::Label> _title;
    std::string _name, _url;
    bool _showMore = false;
};
