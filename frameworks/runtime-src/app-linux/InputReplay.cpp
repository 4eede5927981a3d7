/*
 * Plays touches, keys and mouse actions from a text script into the running client, each at its
 * frame. load reads the file and parse turns it into a list in frame order; deliverUpTo, called
 * with the current frame, walks that list with _next and sends what is due along the paths a
 * user's input takes. Nothing goes out until something is on the screen. Events that reached no
 * listener are logged as they are sent, and finish logs those that were never sent.
 */
#include "InputReplay.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SdkViewOverlay.h"
#include "app/TextInputControl.h"
#include "core/Director.h"
#include "core/LogLevel.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLView.h"
#include "platform-linux/KeyboardInput.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "transitions/TransitionScene.h"

namespace {

// Both limits fit an int, so the casts to int after readWhole lose nothing.
constexpr long kMaxFrame = 1L << 30;
constexpr long kMaxWhole = 2147483647L;

// Takes a token only when the whole of it is a decimal number in range: "12" passes, "12x" stops
// at the x and is refused. errno is cleared first because strtol sets it on overflow but never
// resets it. On refusal the value is left as it was.
bool readWhole(const std::string& token, long min, long max, long* value) {
    if (token.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(token.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
    *value = parsed;
    return true;
}

// Takes fractions and exponents, so "1.5" and "1e3" pass. The finite check refuses "nan" and
// "inf", and also a number too large for a float, which strtof returns as infinity.
bool readNumber(const std::string& token, float* value) {
    if (token.empty()) return false;
    char* end = nullptr;
    const float parsed = std::strtof(token.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

using Kind = InputReplay::Event::Kind;

// An unknown word leaves the kind untouched and returns false, so the caller can name the word in
// its reason.
bool touchPhase(const std::string& word, Kind* kind) {
    if (word == "began") *kind = Kind::TOUCH_BEGAN;
    else if (word == "moved") *kind = Kind::TOUCH_MOVED;
    else if (word == "ended") *kind = Kind::TOUCH_ENDED;
    else if (word == "cancelled") *kind = Kind::TOUCH_CANCELLED;
    else return false;
    return true;
}

bool keyPhase(const std::string& word, Kind* kind) {
    if (word == "pressed") *kind = Kind::KEY_PRESSED;
    else if (word == "released") *kind = Kind::KEY_RELEASED;
    else return false;
    return true;
}

bool parseMouse(const std::vector<std::string>& words, InputReplay::Event* event, std::string* reason) {
    const std::string phase = words.size() > 2 ? words[2] : "";
    const bool press = phase == "down" || phase == "up";
    // Button lines carry one word more: "5 mouse move 10 20" has five words, "5 mouse down 0 10
    // 20" has six. The exact count is what makes the fixed indices below valid.
    const size_t wanted = press ? 6 : 5;
    if ((phase != "move" && phase != "scroll" && !press) || words.size() != wanted) {
        *reason = "a mouse line is FRAME mouse move X Y, FRAME mouse down|up BUTTON X Y or FRAME mouse scroll "
                  "STEPS_X STEPS_Y";
        return false;
    }
    event->kind = phase == "move" ? Kind::MOUSE_MOVE
                  : phase == "scroll" ? Kind::MOUSE_SCROLL
                  : phase == "down" ? Kind::MOUSE_DOWN
                                    : Kind::MOUSE_UP;
    // Index of the first coordinate, which moves from 3 to 4 when a BUTTON stands before it. For a
    // scroll the same two fields hold the steps instead of a place.
    size_t at = 3;
    if (press) {
        long button = 0;
        if (!readWhole(words[3], 0, 30, &button)) {
            *reason = "a mouse BUTTON is a whole number from 0 to 30";
            return false;
        }
        event->code = static_cast<int>(button);
        at = 4;
    }
    if (!readNumber(words[at], &event->x) || !readNumber(words[at + 1], &event->y)) {
        *reason = phase == "scroll" ? "a scroll's steps are finite numbers" : "a mouse X and Y are finite numbers";
        return false;
    }
    return true;
}

// One line's event, or the reason it is refused.
bool parseLine(const std::vector<std::string>& words, InputReplay::Event* event, std::string* reason) {
    // The caller passes at least one word, so words[0] exists. The event may be half filled when a
    // line is refused; parse then drops it.
    long frame = 0;
    if (!readWhole(words[0], 1, kMaxFrame, &frame)) {
        *reason = "the frame \"" + words[0] + "\" is not a whole number from 1";
        return false;
    }
    event->frame = static_cast<int>(frame);
    if (words.size() < 2) {
        *reason = "a frame needs \"touch\", \"key\" or \"mouse\" after it";
        return false;
    }
    if (words[1] == "touch") {
        if (words.size() < 5 || words.size() > 6) {
            *reason = "a touch is FRAME touch began|moved|ended|cancelled X Y [ID]";
            return false;
        }
        if (!touchPhase(words[2], &event->kind)) {
            *reason = "\"" + words[2] + "\" is no touch phase (began, moved, ended, cancelled)";
            return false;
        }
        if (!readNumber(words[3], &event->x) || !readNumber(words[4], &event->y)) {
            *reason = "a touch's X and Y are finite numbers";
            return false;
        }
        // The ID is optional: a line of five words keeps the id the event was created with.
        if (words.size() == 6 && !readWhole(words[5], 0, kMaxWhole, &event->id)) {
            *reason = "a touch's ID is a whole number from 0";
            return false;
        }
        return true;
    }
    if (words[1] == "key") {
        if (words.size() != 4) {
            *reason = "a key is FRAME key pressed|released CODE";
            return false;
        }
        if (!keyPhase(words[2], &event->kind)) {
            *reason = "\"" + words[2] + "\" is no key phase (pressed, released)";
            return false;
        }
        long code = 0;
        if (!readWhole(words[3], 0, kMaxWhole, &code)) {
            *reason = "a key's CODE is a whole number from 0";
            return false;
        }
        event->code = static_cast<int>(code);
        return true;
    }
    if (words[1] == "mouse") return parseMouse(words, event, reason);
    *reason = "\"" + words[1] + "\" is not \"touch\", \"key\" or \"mouse\"";
    return false;
}

}  // namespace

// All or nothing: events gather in a local list, and the first refused line returns false with the
// replay's earlier list and position unchanged.
bool InputReplay::parse(const std::string& text, std::string* error) {
    std::vector<Event> events;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Files with Windows line ends leave a carriage return here; without this it would end up
        // in the text quoted by the messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) words.push_back(word);
        // Blank lines and comments are skipped only after they were counted, so the reported
        // numbers match those in an editor.
        if (words.empty() || words[0][0] == '#') continue;
        Event event;
        event.line = number;
        event.text = line;
        std::string reason;
        if (parseLine(words, &event, &reason)) {
            // Equal frames are allowed and keep their file order. A smaller frame is refused
            // because deliverUpTo stops at the first event that is not yet due, and an earlier one
            // behind it would be late.
            if (!events.empty() && event.frame < events.back().frame) {
                reason = "frame " + std::to_string(event.frame) + " comes after frame " +
                         std::to_string(events.back().frame) + ": lines go in frame order";
            } else {
                events.push_back(event);
                continue;
            }
        }
        if (error) *error = "line " + std::to_string(number) + ": " + reason + " (\"" + line + "\")";
        return false;
    }
    // Only a script that parsed to its end replaces the list, and delivery starts again from its
    // first event.
    _events = std::move(events);
    _next = 0;
    return true;
}

bool InputReplay::load(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // An empty file gives an empty text, which parses as a script without events and succeeds.
    return parse(text.str(), error);
}

bool InputReplay::somethingShown() {
    ge::Director* director = ge::Director::getInstance();
    if (!director) return false;
    ge::Scene* scene = director->getRunningScene();
    // The Director can hold a scene that has not entered yet, so having one is not enough. An SDK
    // window counts as well, since it can be up with no scene running.
    if (scene && scene->isRunning()) return true;
    const ge::SdkViewOverlay* overlay = ge::SdkViewOverlay::current();
    return overlay && overlay->showsViews();
}

void InputReplay::deliverUpTo(int frame) {
    // Before anything is shown (during frame 2 a scene the entry script runs
    // at once enters) a player has nothing to touch: what is due waits and
    // goes, in file order, before the first frame after something was.
    if (!_shown) {
        // Once true this is not asked again, so a later gap between scenes does not hold input
        // back. If something first shows before frame 3, events of frames 1 and 2 go out together
        // in the call for frame 3.
        _shown = somethingShown();
        if (!_shown) return;
    }
    for (; _next < _events.size() && _events[_next].frame <= frame; ++_next) {
        const Event& event = _events[_next];
        if (!deliver(event)) reportUnheard(event, frame);
    }
}

// Sends one event and answers whether anything took it. It notes the dispatcher's count of taken
// events and the edited text control beforehand and compares both afterwards, because the touch
// and mouse calls used here give no answer of their own.
bool InputReplay::deliver(const Event& event) {
    ge::Director* director = ge::Director::getInstance();
    if (!director) return false;
    ge::EventDispatcher* dispatcher = director->getEventDispatcher();
    const uint64_t takenBefore = dispatcher ? dispatcher->inputEventsTaken() : 0;
    // A touch outside the native control being edited, and the back key,
    // end the editing: that is what they reached.
    const platform::TextInputControl* editedBefore = platform::TextInputControl::firstResponder();
    // Compares pointers only and never reads through the old one, so it does not matter whether
    // that control still exists. Editing that moved on to another control counts as ended too.
    const auto endedEditing = [editedBefore] {
        return editedBefore && platform::TextInputControl::firstResponder() != editedBefore;
    };
    // The dispatcher is fetched again, and its count is read only if it is still the same one; a
    // listener may have changed what the Director holds, and the count of another dispatcher would
    // not compare.
    const auto reached = [&] {
        return endedEditing() || (dispatcher && dispatcher == director->getEventDispatcher() &&
                                  dispatcher->inputEventsTaken() != takenBefore);
    };
    switch (event.kind) {
        case Event::Kind::KEY_PRESSED:
        case Event::Kind::KEY_RELEASED: {
            // Where a user's key goes: typed into the text being edited
            // (Return and Escape end it, the back key too), else to the
            // listeners.
            const bool tookIt = ge::keyboard::sendCodedKey(_view, event.code, event.kind == Event::Kind::KEY_PRESSED);
            // A key typed into edited text need not change the dispatcher's count, so the answer
            // of sendCodedKey counts as well.
            return reached() || tookIt;
        }
        case Event::Kind::MOUSE_MOVE: _mouse.moved(event.x, event.y); return reached();
        case Event::Kind::MOUSE_DOWN:
        case Event::Kind::MOUSE_UP:
            // A button line has a place of its own, so the pointer goes there first, as a real
            // mouse would. A listener that takes just this move already makes the line count as
            // reached.
            if (event.x != _mouse.x() || event.y != _mouse.y()) _mouse.moved(event.x, event.y);
            _mouse.button(event.code, event.kind == Event::Kind::MOUSE_DOWN);
            return reached();
        case Event::Kind::MOUSE_SCROLL: _mouse.scrolled(event.x, event.y); return reached();
        default: break;
    }
    if (_view) {
        // Through the platform view, as the window's and the phone's
        // touches go (a touch outside an edited text control ends it).
        const float c = _view->getContentScaleFactor();
        // The script's coordinates are divided by the view's scale: with a factor of 2, an X of
        // 300 goes in as 150.
        const std::vector<ge::EglView::TouchPoint> touches{
            {static_cast<intptr_t>(event.id), event.x / c, event.y / c}};
        switch (event.kind) {
            case Event::Kind::TOUCH_BEGAN: _view->touchesBegan(touches); break;
            case Event::Kind::TOUCH_MOVED: _view->touchesMoved(touches); break;
            case Event::Kind::TOUCH_ENDED: _view->touchesEnded(touches); break;
            // Keys and mouse actions have returned above, so a cancelled touch is the one kind
            // left for the default.
            default: _view->touchesCancelled(touches); break;
        }
        return reached();
    }
    // Without a platform view the touch goes straight to the engine's GL view, as arrays of one
    // and with the coordinates undivided.
    ge::GLView* view = director->getOpenGLView();
    if (!view) return false;
    intptr_t ids[1] = {static_cast<intptr_t>(event.id)};
    float xs[1] = {event.x};
    float ys[1] = {event.y};
    switch (event.kind) {
        case Event::Kind::TOUCH_BEGAN: view->handleTouchesBegin(1, ids, xs, ys); break;
        case Event::Kind::TOUCH_MOVED: view->handleTouchesMove(1, ids, xs, ys); break;
        case Event::Kind::TOUCH_ENDED: view->handleTouchesEnd(1, ids, xs, ys); break;
        default: view->handleTouchesCancel(1, ids, xs, ys); break;
    }
    return reached();
}

// Logs a warning with the script's name and the line as written, so that a replay that misses its
// target can be traced to its line. It changes nothing, and the replay goes on.
void InputReplay::reportUnheard(const Event& event, int frame) const {
    ge::Director* director = ge::Director::getInstance();
    const ge::EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    const char* why = "";
    // The transition is looked at first, so it is the reason given when the dispatcher is off as
    // well. A null scene simply fails the cast.
    if (director && dynamic_cast<ge::TransitionScene*>(director->getRunningScene())) {
        why = " (input is off while a scene transition runs)";
    } else if (dispatcher && !dispatcher->isEnabled()) {
        why = " (the event dispatcher is off)";
    }
    // Says so when an event went out later than its own frame: one for frame 1 sent before frame 3
    // reads "held until frame 3".
    const std::string held =
        frame > event.frame ? ", held until frame " + std::to_string(frame) + ", the first after something was shown"
                            : "";
    ge::logWarning("ge-client: --input %s: line %d (frame %d%s) reached no listener%s: \"%s\"", _name.c_str(),
                   event.line, event.frame, held.c_str(), why, event.text.c_str());
}

// Called after the run. Everything from _next on was not sent, so with five events and _next at 3
// the warning speaks of 2 lines and names the first of them. Whether something was ever shown
// decides which of the two causes is given.
void InputReplay::finish(int framesRun) {
    if (_next >= _events.size()) return;
    const Event& first = _events[_next];
    const size_t left = _events.size() - _next;
    if (!_shown) {
        ge::logWarning("ge-client: --input %s: %zu line%s from line %d (frame %d) never delivered: nothing was shown "
                       "(no scene entered and no SDK window was drawn)",
                       _name.c_str(), left, left == 1 ? "" : "s", first.line, first.frame);
    } else {
        ge::logWarning("ge-client: --input %s: %zu line%s from line %d (frame %d) never delivered: the run ended "
                       "after frame %d",
                       _name.c_str(), left, left == 1 ? "" : "s", first.line, first.frame, framesRun);
    }
}
