#include "views/InFlight.h"

#include <algorithm>

namespace platform::ui {

// What the guard and its holds share. The buttons are not retained (a code
// button guards itself); the guard forgets them when it goes, so a hold
// released later touches none.
struct InFlightGuard::Hold::State {
    std::vector<Control*> buttons;
    std::vector<bool> wereEnabled;
    bool busy = false;
};

void InFlightGuard::Hold::end() {
    if (_released) return;
    _released = true;
    State& state = *_state;
    for (size_t i = 0; i < state.buttons.size(); ++i) state.buttons[i]->setEnabled(state.wereEnabled[i]);
    state.busy = false;
}

InFlightGuard::InFlightGuard(std::initializer_list<Control*> buttons) : _state(std::make_shared<Hold::State>()) {
    for (Control* button : buttons) addButton(button);
}

InFlightGuard::~InFlightGuard() { _state->buttons.clear(); }

void InFlightGuard::addButton(Control* button) {
    if (!button || std::find(_state->buttons.begin(), _state->buttons.end(), button) != _state->buttons.end()) return;
    _state->buttons.push_back(button);
    _state->wereEnabled.push_back(button->isEnabled());
}

InFlightGuard::HoldPtr InFlightGuard::begin() {
    Hold::State& state = *_state;
    if (state.busy) return nullptr;
    state.busy = true;
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        state.wereEnabled[i] = state.buttons[i]->isEnabled();
        state.buttons[i]->setEnabled(false);
    }
    return HoldPtr(new Hold(_state));
}

bool InFlightGuard::isBusy() const { return _state->busy; }

}  // namespace platform::ui
