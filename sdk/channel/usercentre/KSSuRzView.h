#pragma once
// The user centre's real-name panel: a legal name and an identity-card
// number sent to the server's real-name check. With a login's reply set
// (`loginData`) the panel cannot be closed, and the check's outcome is
// copied into that reply. On success `rzBlock` runs once and the panel
// closes; closing it without a cover also reports through `rzBlock`.
#include <functional>
#include <memory>

#include "app/TextInputControl.h"
#include "channel/net/KSResponses.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSSuRzView : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 250;

    static ge::RefPtr<KSSuRzView> create();
    KSSuRzView();
    ~KSSuRzView() override;

    platform::ui::TextField* nameF() const { return _name.get(); }
    platform::ui::TextField* codeF() const { return _code.get(); }
    platform::ui::Button* closeBtn() const { return _close.get(); }

    const std::shared_ptr<LoginResult>& loginData() const { return _loginData; }
    // Also hides the close button.
    void setLoginData(std::shared_ptr<LoginResult> loginData);

    std::function<void()> rzBlock;
    bool isShowCover = false;

    bool isOK();
    void doCommit();
    void doClose();

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    // The request the commit button sent, until its reply.
    platform::ui::InFlightGuard _sending;
    // Empties the fields, removes the cover (when on one) or, without one,
    // reports through `rzBlock` when asked, and removes the panel.
    void leave(bool reportWithoutCover);
    ge::RefPtr<platform::ui::TextField> _name, _code;
    ge::RefPtr<platform::ui::Button> _close;
    std::shared_ptr<LoginResult> _loginData;
};
