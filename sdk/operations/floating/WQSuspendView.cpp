/*
 * Keeps two process-wide floating buttons, each in its own static slot, and gives them one shared
 * set of tap and drag rules. A show call fills an empty slot and then attaches the button to the
 * key window. From there the gesture recognisers drive it: a tap runs the stored action, while a
 * pan moves the button and, on release, animates it to a side. Taking a button off the screen
 * leaves it in its slot, so its place, type and action last until the slot is cleared.
 */
#include "operations/floating/WQSuspendView.h"

#include "views/Window.h"

namespace {

ge::RefPtr<WQSuspendView>& suspendSlot() {
    static ge::RefPtr<WQSuspendView> slot;
    return slot;
}

ge::RefPtr<SDKFloating>& floatingSlot() {
    static ge::RefPtr<SDKFloating> slot;
    return slot;
}

// Puts the button on the key window, in front, unless it is on screen.
void attachToKeyWindow(ui::View* button) {
    // A button that already has a superview is left where it is, and is not brought to the front
    // again. Without a key window nothing is attached, and a later show tries again.
    if (!button || button->superview()) return;
    ui::Window* key = ui::Application::shared().keyWindow();
    if (!key) return;
    key->addSubview(button);
    key->bringSubviewToFront(button);
}

}  // namespace

void FloatingButtonBase::addRecognizers() {
    addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { tap(g); }).get());
    addGestureRecognizer(ui::PanGestureRecognizer::create([this](ui::GestureRecognizer* g) { pan(g); }).get());
}

void FloatingButtonBase::tap(ui::GestureRecognizer*) {
    // A button made without an action has an empty block, and calling an empty std::function would
    // throw.
    if (_tapBlock) {
        TapBlock block = _tapBlock;  // the action may replace it
        block();
    }
}

void FloatingButtonBase::pan(ui::GestureRecognizer* recognizer) {
    willDrag();
    // Measured in the button's own coordinates, which move with it. If it is grabbed at x 10 and
    // the finger reaches x 25, the centre moves by 15 and the finger is over x 10 again. That is
    // why _originalPoint is set once, at Began, and not on each change.
    ui::Point location = recognizer->locationInView(this);
    ui::View* parent = superview();
    switch (recognizer->state()) {
        case ui::GestureState::Began: _originalPoint = location; break;
        case ui::GestureState::Changed: {
            double dx = location.x - _originalPoint.x;
            double dy = location.y - _originalPoint.y;
            ui::Point drag{center().x + dx, center().y + dy};
            setCenter(drag);
            if (!parent) break;
            double W = parent->frame().width, H = parent->frame().height;
            ui::Rect f = frame();
            // Sideways the button may hang partly over the right edge, and is brought back once
            // its left side passes W. On the left, a 70 wide button at x -5 gets its centre at 35,
            // so its side lies on the edge.
            if (f.x > W) setCenter({W - f.width / 2, drag.y});
            else if (f.x < 0) setCenter({f.width * 0.5, drag.y});
            // At the top, a 70 high button gets its centre at 49, which leaves a gap of 14. At the
            // bottom, the limit is 64 above the parent's end: with H 480, a top of 420 is past 416
            // and is set back to 410.
            if (f.y <= 0) setCenter({drag.x, f.height * 0.7});
            else if (f.y > H - 64) setCenter({drag.x, H - f.height * 0.5});
            break;
        }
        case ui::GestureState::Ended: {
            if (!parent) break;
            // The reference keeps the button alive for as long as the animation block is held. The
            // parent is looked up again inside the block, since the button may have been removed
            // by then.
            ge::RefPtr<ui::View> self(this);
            unsigned type = _type;
            ui::View::animate(0.5, [self, type] {
                ui::View* parent = self->superview();
                if (!parent) return;
                ui::Rect f = self->frame();
                double W = parent->frame().width;
                // With W 320 and a 70 wide button of type 0, a centre at 150 is left of 160 and
                // goes to x 0, while one at 200 goes to x 250. Just x changes, so the height at
                // which it was released stays.
                if (type == 0) f.x = self->center().x < W / 2 ? 0 : W - f.width;
                else if (type == 1) f.x = 0;
                else if (type == 2) f.x = W - f.width;
                self->setFrame(f);
            });
            break;
        }
        default: break;
    }
}

// --- WQSuspendView ---------------------------------------------------------------

WQSuspendView::WQSuspendView(const ui::Rect& frame, unsigned type, TapBlock tapBlock) {
    setFrame(frame);
    setType(type);
    setTapBlock(std::move(tapBlock));
    configurationUI();
}

void WQSuspendView::configurationUI() {
    setImage(ui::Image::named("tk_sdk_fload_main.png").get());
    addRecognizers();
}

void WQSuspendView::setImage(ui::Image* image) {
    _image = image;
    layer().contents = image;
}

void WQSuspendView::run() { setImage(ui::Image::named("tk_brin_sdk_pull_right.png").get()); }

void WQSuspendView::willDrag() { setImage(ui::Image::named("tk_sdk_fload_main.png").get()); }

void WQSuspendView::showWithType(unsigned type, TapBlock tapBlock) {
    if (!suspendSlot()) suspendSlot() = ui::make<WQSuspendView>(ui::Rect{0, 200, 70, 70}, type, std::move(tapBlock));
    attachToKeyWindow(suspendSlot().get());
}

void WQSuspendView::showWithType(unsigned type) {
    if (!suspendSlot()) {
        suspendSlot() = ui::make<WQSuspendView>(ui::Rect{0, 200, 100, 100}, type, nullptr);
        suspendSlot()->setBackgroundColor(ui::Color::red());
    }
    attachToKeyWindow(suspendSlot().get());
}

void WQSuspendView::remove() {
    // The slot still owns the button, so the next show brings back the same one at the place where
    // it was left.
    if (suspendSlot()) suspendSlot()->removeFromSuperview();
}

WQSuspendView* WQSuspendView::shared() { return suspendSlot().get(); }

void WQSuspendView::destroyShared() {
    // Must come before the slot is cleared, because remove finds the button through the slot; in
    // the other order it would stay on the window.
    remove();
    suspendSlot() = nullptr;
}

// --- SDKFloating ---------------------------------------------------------------

SDKFloating::SDKFloating(const ui::Rect& frame, unsigned type, TapBlock tapBlock) {
    setFrame(frame);
    setType(type);
    setTapBlock(std::move(tapBlock));
    setBackgroundColor(ui::Color::red());
    addRecognizers();
}

void SDKFloating::showWithType(unsigned type, TapBlock tapBlock) {
    if (!floatingSlot()) floatingSlot() = ui::make<SDKFloating>(ui::Rect{100, 200, 50, 50}, type, std::move(tapBlock));
    attachToKeyWindow(floatingSlot().get());
}

void SDKFloating::showWithType(unsigned type) {
    if (!floatingSlot()) floatingSlot() = ui::make<SDKFloating>(ui::Rect{100, 200, 1000, 100}, type, nullptr);
    attachToKeyWindow(floatingSlot().get());
}

void SDKFloating::remove() {
    if (floatingSlot()) floatingSlot()->removeFromSuperview();
}

SDKFloating* SDKFloating::shared() { return floatingSlot().get(); }

void SDKFloating::destroyShared() {
    remove();
    floatingSlot() = nullptr;
}
