#pragma once
// The SDK's floating button: a small square over everything in the key
// window that follows the finger, snaps to a side edge when released (by
// its type: 0 the nearer edge, 1 left, 2 right, others stay) and runs the
// tap action its presenter gave it. One per process: the first show call
// makes it (later calls keep its frame, type and action) and every show
// puts it back on screen; `remove` takes it off. `SDKFloating` is a plain
// red variant with the same rules.
#include <functional>

#include "views/Controls.h"

namespace ui = platform::ui;

// The drag and snap rules both floating buttons share.
class FloatingButtonBase : public ui::View {
public:
    using TapBlock = std::function<void()>;

    const TapBlock& tapBlock() const { return _tapBlock; }
    void setTapBlock(TapBlock block) { _tapBlock = std::move(block); }
    unsigned type() const { return _type; }
    void setType(unsigned type) { _type = type; }

    void tap(ui::GestureRecognizer* recognizer);
    void pan(ui::GestureRecognizer* recognizer);

protected:
    // Adds the tap and pan recognisers.
    void addRecognizers();
    // Before each drag event (the image button restores its image).
    virtual void willDrag() {}

private:
    ui::Point _originalPoint;
    TapBlock _tapBlock;
    unsigned _type = 0;
};

class WQSuspendView : public FloatingButtonBase {
public:
    // Makes the shared button (once: x 0, y 200, 70 × 70 with the type and
    // action) and puts it on the key window, in front.
    static void showWithType(unsigned type, TapBlock tapBlock);
    // Makes the shared button when there is none (x 0, y 200, 100 × 100,
    // red, no action) and puts it on screen.
    static void showWithType(unsigned type);
    static void show() { showWithType(0); }
    static void remove();
    // The shared button, or null before the first show.
    static WQSuspendView* shared();
    // Forgets the shared button (tests; a process keeps it to its end).
    static void destroyShared();

    WQSuspendView(const ui::Rect& frame, unsigned type, TapBlock tapBlock);
    const char* kindName() const override { return "WQSuspendView"; }
    ui::Image* image() const { return _image.get(); }
    void setImage(ui::Image* image);
    // Shows the pull image until the next drag event.
    void run();

private:
    void configurationUI();
    void willDrag() override;
    ge::RefPtr<ui::Image> _image;
};

class SDKFloating : public FloatingButtonBase {
public:
    static void showWithType(unsigned type, TapBlock tapBlock);
    static void showWithType(unsigned type);
    static void show() { showWithType(0); }
    static void remove();
    static SDKFloating* shared();
    static void destroyShared();

    SDKFloating(const ui::Rect& frame, unsigned type, TapBlock tapBlock);
    const char* kindName() const override { return "SDKFloating"; }
};
