#pragma once
// The login notice: a read-only text with a close button, shown by the
// login screen over itself after a login when the server has a notice. It
// never removes itself: closing calls `noticeHiddenBlock`, and the
// presenter takes it away.
#include <functional>

#include "views/Controls.h"
#include "views/ViewController.h"

class KSNoticeVC : public platform::ui::ViewController {
public:
    static ge::RefPtr<KSNoticeVC> create() { return platform::ui::make<KSNoticeVC>(); }
    const char* className() const override { return "KSNoticeVC"; }
    void viewDidLoad() override;

    // The notice text (read-only: no field takes it as input).
    platform::ui::Label* textView() const { return _textView.get(); }
    std::function<void(KSNoticeVC* notice)> noticeHiddenBlock;
    // The close button: hands the notice to `noticeHiddenBlock`, if set.
    void doCloseBtnClick();

private:
    ge::RefPtr<platform::ui::Label> _textView;
};
