#pragma once
// One request per intent. A form's button that sends a request takes a hold
// from its guard before sending: while the hold lives the guard refuses
// another, and the guard's buttons are off, so however often the player
// taps (or the return key fires), one request goes until its reply or
// failure releases the hold. A hold may be kept past the reply (a code
// button keeps it through its resend countdown).
//
// The hold is shared: a request's success and failure blocks both carry it,
// and releasing either releases it; when the last copy goes without a
// release (a request whose blocks were dropped unrun) it releases itself,
// so a button is never left off for good. Main thread only.
#include <initializer_list>
#include <memory>
#include <vector>

#include "views/Controls.h"

namespace platform::ui {

class InFlightGuard {
public:
    class Hold {
    public:
        ~Hold() { end(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Ends the request's hold: the guard takes the next one and its
        // buttons come back as they were (once; later calls do nothing).
        void end();

    private:
        friend class InFlightGuard;
        struct State;
        explicit Hold(std::shared_ptr<State> state) : _state(std::move(state)) {}
        std::shared_ptr<State> _state;
        bool _released = false;
    };
    using HoldPtr = std::shared_ptr<Hold>;

    // The buttons turned off while a request is in flight.
    explicit InFlightGuard(std::initializer_list<Control*> buttons = {});
    ~InFlightGuard();
    InFlightGuard(const InFlightGuard&) = delete;
    InFlightGuard& operator=(const InFlightGuard&) = delete;

    // Adds a button the guard turns off (one made after the guard).
    void addButton(Control* button);
    // Null while a request is in flight; else the new request's hold, the
    // buttons turned off.
    HoldPtr begin();
    bool isBusy() const;

private:
    std::shared_ptr<Hold::State> _state;
};

}  // namespace platform::ui
