#pragma once
// Replays touches, keys and the mouse from a text file at fixed frames, so
// that a stepped run with input renders the same frames every time.
//
// One event per line; blank lines and lines starting with '#' are skipped:
//   FRAME touch began|moved|ended|cancelled X Y [ID]
//   FRAME key pressed|released CODE
//   FRAME mouse move X Y
//   FRAME mouse down|up BUTTON X Y
//   FRAME mouse scroll STEPS_X STEPS_Y
// FRAME (from 1) is the frame before which the event is delivered; lines
// come in frame order. Each goes the way a real touch, key or mouse event
// then goes, to whatever it reaches then: the SDK's windows drawn over the
// game, the scene, nothing while a scene transition has input off. Only
// lines due before anything is shown (before the first scene has entered or
// an SDK window is drawn: frames 1 and 2 when the entry script runs a scene
// at once) wait, and go together once something is, before the next frame.
// A line that reached no listener is logged with its number and frame, and
// so are the lines the run ended before. X and Y are screen points from the top left; ID
// tells fingers apart (default 0). CODE is the key code the scripts see;
// while a text is edited a key that types (KEY_A "a", KEY_CAPITAL_A "A",
// ...) types into it and Return and Escape end its editing.
// BUTTON is 0 left, 1 right, 2 middle (the cursor moves to X Y first; the
// left button is also a touch, as in a window); a scroll happens where the
// cursor is, in wheel steps (up and right positive).
#include <cstddef>
#include <string>
#include <vector>

#include "platform-linux/MouseInput.h"

class InputReplay {
public:
    struct Event {
        enum class Kind {
            TOUCH_BEGAN,
            TOUCH_MOVED,
            TOUCH_ENDED,
            TOUCH_CANCELLED,
            KEY_PRESSED,
            KEY_RELEASED,
            MOUSE_MOVE,
            MOUSE_DOWN,
            MOUSE_UP,
            MOUSE_SCROLL
        };
        int frame = 0;
        Kind kind = Kind::TOUCH_BEGAN;
        float x = 0.0f;  // a scroll's steps across
        float y = 0.0f;  // a scroll's steps up
        long id = 0;     // the finger of a touch
        int code = 0;    // the code of a key, the button of a mouse press
        int line = 0;    // its line in the file (from 1)
        std::string text;  // the line as written
    };

    // Reads the events of a whole text; false with `error` naming the line
    // ("line 3: ...") when a line is not one of the forms above.
    bool parse(const std::string& text, std::string* error);
    // Reads the file; false with `error` when it cannot be read or parsed.
    bool load(const std::string& path, std::string* error);

    // The platform view the touches and the mouse go to (not retained).
    void setView(ge::EglView* view) {
        _view = view;
        _mouse.setView(view);
    }

    // The name the log lines give the file.
    void setName(const std::string& name) { _name = name; }

    // Hands the running engine every event due before `frame` runs (those
    // of earlier frames not yet delivered too): touches and the mouse to the
    // platform view (one surface pixel per point), keys as a user's go
    // (platform-linux/KeyboardInput.h, sendCodedKey: into the text being
    // edited, which Return, Escape and the back key end, else to the event
    // dispatcher). Nothing while nothing is shown; each line that reached
    // no listener is logged.
    void deliverUpTo(int frame);
    // After the run of `framesRun` frames: logs the lines never delivered.
    void finish(int framesRun);

    const std::vector<Event>& events() const { return _events; }

private:
    // Whether the running engine shows anything a touch could be aimed at.
    static bool somethingShown();
    // Delivers one event; whether it reached a listener (or ended an editing,
    // as a touch outside an edited control and the back key do).
    bool deliver(const Event& event);
    void reportUnheard(const Event& event, int frame) const;

    std::vector<Event> _events;
    std::size_t _next = 0;
    std::string _name;
    ge::EglView* _view = nullptr;
    ge::MouseInput _mouse;
    bool _shown = false;
};
