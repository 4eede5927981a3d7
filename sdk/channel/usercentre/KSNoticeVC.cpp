/*
 * Lays out a centred white card once, from the size the view has at load: a heading, the notice
 * text and a close button. The text label is made in viewDidLoad, so textView() is null before
 * then and the view has to be loaded before a presenter fills in the text.
 */
#include "channel/usercentre/KSNoticeVC.h"

#include "channel/account/KSFormParts.h"
#include "views/Window.h"

namespace ui = platform::ui;

void KSNoticeVC::viewDidLoad() {
    const ui::Rect screen = view()->bounds();
    // Leaves at least 20 points at each side and 40 above and below: a 320 by 568 screen gives a
    // card of 280 by 360.
    const double width = std::min(320.0, screen.width - 40), height = std::min(360.0, screen.height - 80);
    auto card = ui::View::create({(screen.width - width) / 2, (screen.height - height) / 2, width, height});
    card->setBackgroundColor(ui::Color::white(1));
    card->layer().cornerRadius = 8;
    card->setAccessibilityId("noticeCard");
    view()->addSubview(card.get());

    auto title = ui::Label::create({0, 12, width, 24});
    title->setText("公告");
    title->setTextAlignment(ui::TextAlignment::Center);
    card->addSubview(title.get());

    _textView = ui::Label::create({16, 44, width - 32, height - 110});
    _textView->setNumberOfLines(0);
    _textView->setFont(ui::Font::system(14));
    _textView->setAccessibilityId("textView");
    card->addSubview(_textView.get());

    auto close = ks_form::mainButton({16, height - 56, width - 32, 40}, "我知道了", "noticeCloseBtn");
    close->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doCloseBtnClick(); });
    card->addSubview(close.get());
}

void KSNoticeVC::doCloseBtnClick() {
    // The block removes the notice; keep it alive until the call returns.
    ge::RefPtr<KSNoticeVC> self(this);
    if (noticeHiddenBlock) noticeHiddenBlock(this);
}
