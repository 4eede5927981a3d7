#pragma once
// The phone-binding panel of the user home: a phone number and its SMS code
// (type "4") sent to "Sdkhome/bdtel". Once the server has bound the phone
// the host gets the number masked ("138****5678") and the panel closes with
// its cover; a refusal keeps the panel and its input.
#include <functional>
#include <string>

#include "app/TextInputControl.h"
#include "channel/account/KSCodeButton.h"
#include "views/Controls.h"
#include "views/InFlight.h"

class KSSuBangView : public platform::ui::View, public platform::TextInputControlDelegate {
public:
    static constexpr double kWidth = 300, kHeight = 260;
    static constexpr const char* kPath = "Sdkhome/bdtel";

    static ge::RefPtr<KSSuBangView> create();
    KSSuBangView();
    ~KSSuBangView() override;

    platform::ui::TextField* numF() const { return _num.get(); }
    platform::ui::TextField* codeF() const { return _code.get(); }
    KSCodeButton* codeButton() const { return _codeButton.get(); }

    // Runs after the server bound the phone, with the masked number.
    std::function<void(const std::string& maskedPhone)> backBlock;

    bool isOK();
    void doSendCode();
    void doCommit();
    // Empties the fields and removes the cover and the panel.
    void doClose();

    bool shouldReturn(platform::TextInputControl* control) override;
    void touchesBegan(const platform::ui::Touch& touch) override;

private:
    // The request the commit button sent, until its reply.
    platform::ui::InFlightGuard _sending;
    ge::RefPtr<platform::ui::TextField> _num, _code;
    ge::RefPtr<KSCodeButton> _codeButton;
};
