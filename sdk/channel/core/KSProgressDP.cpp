/*
 * Shows a pulsing ring and, on request, a caption animated by a repeating timer. show() only sets
 * the pulsing state, showWithTitle() adds the caption and starts the timer, and dismiss() takes
 * everything down. The timer drives changeLable(), which keeps its place in the cycle in the
 * label's tag.
 */
#include "channel/core/KSProgressDP.h"

namespace ui = platform::ui;

ge::RefPtr<KSProgressDP> KSProgressDP::create(const ui::Rect& frame) { return ui::make<KSProgressDP>(frame); }

KSProgressDP::KSProgressDP(const ui::Rect& frame) {
    setFrame(frame);
    setAccessibilityId("KSProgressDP");
    _ring = ui::View::create(bounds());
    _dot = ui::View::create({0, 0, 13, 13});
    // Half of the 13-point side, which makes the square view a circle.
    _dot->layer().cornerRadius = 6.5;
    _dot->setClipsToBounds(true);
    _dot->setBackgroundColor(ui::Color::white(0.5));
    _dot->setCenter({frame.width / 2, 10});
    _ring->addSubview(_dot.get());
    addSubview(_ring.get());
}

KSProgressDP::~KSProgressDP() {
    // The timer's block holds a bare this, so it must not fire once the object is gone.
    if (_timer) _timer->invalidate();
}

void KSProgressDP::show() {
    // After dismiss the ring is gone: nothing pulses.
    _pulsing = _ring && _ring->superview() == this;
}

void KSProgressDP::showWithTitle(const std::string& text) {
    title = text;
    show();
    _label = ui::Label::create();
    _label->setTextColor(ui::Color::white(0.5));
    _label->setFont(ui::Font::system(15));
    _label->setText(text + "...");
    // Measured with all three dots, the longest form, so the shorter captions fit the same frame
    // and the label never resizes.
    ui::Size size = ui::measureText(_label->text(), _label->font(), 0, 1);
    double top = _ring->frame().maxY() + 8;
    // Centred under the ring: a ring 100 wide and a caption 60 wide give x = 20.
    _label->setFrame({_ring->frame().width / 2 - size.width / 2, top, size.width, size.height});
    _label->setTag(0);
    addSubview(_label.get());
    if (_timer) _timer->invalidate();
    _timer = ui::Timer::scheduled(0.2, true, [this](ui::Timer*) { changeLable(); });
}

void KSProgressDP::dismiss() {
    _pulsing = false;
    if (_ring) _ring->removeFromSuperview();
    if (_label) _label->removeFromSuperview();
    if (_timer) _timer->invalidate();
    _timer = nullptr;
}

// The tag names the next text to show. It starts at 0 with "..." already set, so the first tick
// writes the same text again, and the first change is seen after 0.4 seconds.
void KSProgressDP::changeLable() {
    if (!_label) return;
    const std::string base = title.value_or("");
    switch (_label->tag()) {
        case 0:
            _label->setText(base + "...");
            _label->setTag(1);
            break;
        case 1:
            _label->setText(base + "..");
            _label->setTag(2);
            break;
        case 2:
            _label->setText(base + ".");
            _label->setTag(0);
            break;
        default:
            break;
    }
}
