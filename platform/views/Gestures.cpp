/*
 * Turns touch calls into recogniser states and runs the actions for the states worth reporting.
 * touchesBegan must come first for each touch, as it records the start point and returns the state
 * to Possible; later calls store the touch before anything else, so actions read the current
 * location. Setting a state runs nothing by itself, which is why a failed gesture stays silent.
 */
#include "views/Gestures.h"

#include <cmath>

#include "views/View.h"  // make<T>

namespace platform::ui {
namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void GestureRecognizer::setState(GestureState state) { _state = state; }

void GestureRecognizer::fire() {
    // Keeps the recogniser alive until the loop is done, even if an action releases the last other
    // reference to it.
    ge::RefPtr<GestureRecognizer> keep(this);
    auto actions = _actions;  // an action may add or remove others
    for (auto& action : actions)
        if (action) action(this);
}

bool GestureRecognizer::touchesBegan(const Touch& touch) {
    _touch = touch;
    _start = touch.location;
    _state = GestureState::Possible;
    return false;
}

bool GestureRecognizer::touchesMoved(const Touch& touch) {
    _touch = touch;
    return false;
}

bool GestureRecognizer::touchesEnded(const Touch& touch) {
    _touch = touch;
    return false;
}

void GestureRecognizer::touchesCancelled(const Touch& touch) {
    _touch = touch;
    // Only a gesture already reported as begun is reported as cancelled; otherwise it fails
    // without running the actions.
    if (_state == GestureState::Began || _state == GestureState::Changed) {
        setState(GestureState::Cancelled);
        fire();
    } else {
        setState(GestureState::Failed);
    }
}

ge::RefPtr<TapGestureRecognizer> TapGestureRecognizer::create(Action action) {
    auto recognizer = make<TapGestureRecognizer>();
    recognizer->addAction(std::move(action));
    return recognizer;
}

bool TapGestureRecognizer::touchesMoved(const Touch& touch) {
    _touch = touch;
    // Failure lasts for the rest of the touch: a finger that moves 12 points away and comes back
    // to 3 is no tap.
    if (_state == GestureState::Possible && distance(touch.location, _start) > kMovementThreshold)
        setState(GestureState::Failed);
    return false;
}

bool TapGestureRecognizer::touchesEnded(const Touch& touch) {
    _touch = touch;
    if (_state != GestureState::Possible || !isEnabled()) return false;
    // The end point may lie farther out than the last reported move, so the distance is checked
    // again.
    if (distance(touch.location, _start) > kMovementThreshold) {
        setState(GestureState::Failed);
        return false;
    }
    setState(GestureState::Ended);
    fire();
    return cancelsTouchesInView();
}

ge::RefPtr<PanGestureRecognizer> PanGestureRecognizer::create(Action action) {
    auto recognizer = make<PanGestureRecognizer>();
    recognizer->addAction(std::move(action));
    return recognizer;
}

bool PanGestureRecognizer::touchesMoved(const Touch& touch) {
    _touch = touch;
    if (!isEnabled()) return false;
    if (_state == GestureState::Possible) {
        // A move of 8 points is ignored, while one of 11 begins the pan. _start stays put, so the
        // first translation reported is already longer than the threshold. Only this crossing move
        // can return true; later ones just report the change.
        if (distance(touch.location, _start) <= kMovementThreshold) return false;
        setState(GestureState::Began);
        fire();
        return cancelsTouchesInView();
    }
    if (_state == GestureState::Began || _state == GestureState::Changed) {
        setState(GestureState::Changed);
        fire();
    }
    return false;
}

bool PanGestureRecognizer::touchesEnded(const Touch& touch) {
    _touch = touch;
    if (_state == GestureState::Began || _state == GestureState::Changed) {
        setState(GestureState::Ended);
        fire();
    } else {
        setState(GestureState::Failed);
    }
    return false;
}

void PanGestureRecognizer::touchesCancelled(const Touch& touch) { GestureRecognizer::touchesCancelled(touch); }

}  // namespace platform::ui
