#pragma once
// A mouse over the platform view, as the window's mouse and a replayed one
// share it: buttons, moves and wheel steps reach the mouse listeners at the
// cursor's place in points from the top left, a move names the lowest
// button held (-1 for none), and the left button is also one touch
// (kTouchId), so a game made for touches plays with the mouse.
#include <cstdint>

namespace ge {

class EglView;

class MouseInput {
public:
    // The touch id the left mouse button stands for.
    static constexpr intptr_t kTouchId = 1;
    static constexpr int kLeftButton = 0;

    // The view may be null (then nothing is delivered); it is not retained.
    void setView(EglView* view) { _view = view; }

    void moved(float x, float y);
    // A button (0 left, 1 right, 2 middle, ...) pressed or released at the cursor.
    void button(int button, bool down);
    // Wheel steps (up and right positive) at the cursor.
    void scrolled(float stepsX, float stepsY);

    float x() const { return _x; }
    float y() const { return _y; }

private:
    EglView* _view = nullptr;
    float _x = 0.0f, _y = 0.0f;  // the cursor, in the view's points from the top left
    int _buttonsDown = 0;        // bit b: button b is down
    bool _touching = false;      // the left button's touch has begun
};

}  // namespace ge
