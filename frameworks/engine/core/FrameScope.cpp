/*
 * One static holds the innermost open stage; each entered scope saves the value it replaces and
 * restores it on close, so scopes must close in reverse order of opening.
 */
#include "core/FrameScope.h"

#include "core/Log.h"

namespace ge {
namespace {

// The innermost open stage (an event's counts as the draw).
FrameStage s_current = FrameStage::None;

bool isEvent(FrameStage stage) { return static_cast<int>(stage) > static_cast<int>(FrameStage::Render); }

}  // namespace

FrameScope::FrameScope(FrameStage stage, const char* entry) {
    if (refuses(stage)) {
        log("ge: %s: called inside a frame's work; refused", entry);
        return;
    }
    _previous = s_current;
    if (!isEvent(stage)) {
        // An event between frames raises None to Draw (2), so Loop and Draw are refused while
        // Update (3) may still enter; inside Update the stage stays 3.
        s_current = stage;
    } else if (static_cast<int>(s_current) < static_cast<int>(FrameStage::Draw)) {
        s_current = FrameStage::Draw;
    }
    _entered = true;
}

FrameScope::~FrameScope() { close(); }

void FrameScope::close() {
    if (!_entered) return;
    s_current = _previous;
    _entered = false;
}

bool FrameScope::refuses(FrameStage stage) {
    return !isEvent(stage) && static_cast<int>(s_current) >= static_cast<int>(stage);
}

bool FrameScope::inFrame() { return s_current != FrameStage::None; }

}  // namespace ge
