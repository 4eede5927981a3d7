#pragma once
// The phone-unbinding panel of the user home: an SMS code sent to the bound
// phone (type "7", asked by the account's name) and "Sdkhome/jiebang". Once
// the server has unbound the phone the host is told and the panel closes
// with its cover; a refusal keeps the panel and its input.
#include <functional>

#include "app/TextInputControl.h"
#include "channel/account/KSCodeButton.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSSuJieView : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 210;
    static constexpr const char* kPath = "Sdkhome/jiebang";

    static ge::RefPtr<KSSuJieView> create();
    KSSuJieView();
    ~KSSuJieView() override;

    platform::ui::TextField* codeF() const { return _code.get(); }
    KSCodeButton* codeButton() const { return _codeButton.get(); }

    // Runs after the server unbound the phone.
    std::function<void()> backBlock;

    void doGetCode();
    void doCommit();
    // Empties the field and removes the cover and the panel.
    void doClose();

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    // The request the commit button sent, until its reply.
    platform::ui::InFlightGuard _sending;
    ge::RefPtr<platform::ui::TextField> _code;
    ge::RefPtr<KSCodeButton> _codeButton;
};
