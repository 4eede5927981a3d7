#pragma once
// One guard for every entry point of a frame's work. A frame runs in
// stages, each inside the one before: the main loop, the drawing of the
// scene, then the scheduler's update and the renderer's render. Scripts run
// inside a frame (scheduled functions, node updates, actions' callbacks,
// listeners), and a script that calls a frame entry again would run the
// frame inside itself: the inner main loop purges the Director or drains the
// autorelease pool under the outer frame, the inner scheduler update frees
// the entry the outer walk reads next. So each entry point opens a
// FrameScope first and returns at once when it is refused: a stage is
// entered only when every open stage comes before it.
//
//   void Scheduler::update(float dt) {
//       FrameScope scope(FrameStage::Update, "Scheduler::update");
//       if (!scope.entered()) return;
//       ...
//   }
//
// Events from outside reach scripts through entries of their own: input
// (keys, touches, mouse buttons, acceleration: the event sink's one entry;
// what a user does to a native text control, whose edit box callbacks run
// scripts: the platform's touch and keyboard producers open the input stage
// before they reach it) and the application's life-cycle handlers. They arrive between frames or
// inside one (the draw polls for input), so they are never refused; while
// one is delivered the frame counts as drawing at least, so a script that
// asks for a frame from its listener is refused as from the draw, and the
// Director's end it asks waits for the next main loop.
//
// tools/check_frame_entries.py keeps every entry on it: the stages below
// name their entry points, whose definitions open the scope first, input
// reaches the dispatcher only through its entry, and a text control is
// acted on as its user only inside the input stage.
//
// Main thread only, as the frame is.

namespace ge {

enum class FrameStage : int {
    None = 0,
    Loop = 1,    // Director::mainLoop
    Draw = 2,    // Director::drawScene
    Update = 3,  // Scheduler::update
    Render = 4,  // Renderer::render
    // Events from outside: never refused (above).
    Input = 5,       // EventSink::deliverInput
    Background = 6,  // Application::applicationDidEnterBackground
    Foreground = 7,  // Application::applicationWillEnterForeground
};

class FrameScope {
public:
    // Refused (one log line naming `entry`) when a stage at or after `stage`
    // is open; an event's stage never is.
    FrameScope(FrameStage stage, const char* entry);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    bool entered() const { return _entered; }
    // Entered with no other stage open: the frame's work ends with this scope.
    bool outermost() const { return _entered && _previous == FrameStage::None; }

    // Ends the scope before its block does (what must run once the frame's
    // work is over); nothing when it was refused or closed.
    void close();

    // Whether an entry of `stage` would be refused now (nothing logged).
    static bool refuses(FrameStage stage);
    // True while any frame work runs: what is asked then (the Director's end
    // and purge) waits until the frame is over.
    static bool inFrame();

private:
    FrameStage _previous = FrameStage::None;
    bool _entered = false;
};

}  // namespace ge
