/*
 * Turns the key frames of UI animations into interval actions. Each kind builds the action for its
 * own value and passes it through getEasingAction, which wraps it in the curve chosen by the
 * easing type. A caller that knows the preceding frame uses the two-argument getAction. Only
 * rotation makes use of that frame; the other kinds reach their one-argument form through the base
 * class.
 */
#include "studio/ActionFrame.h"

#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"
#include "core/Log.h"

namespace studio {

using ge::ActionInterval;

// Runs for a kind that doesn't override it, so a caller holding a plain ActionFrame has to expect
// null.
ActionInterval* ActionFrame::getAction(float) {
    ge::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Drops the preceding frame and dispatches virtually. Subclasses that override just the
// one-argument form hide this overload, so call it through an ActionFrame pointer.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

// Replaces the whole list and accepts any length; the count is checked when the curve is built.
void ActionFrame::setEasingParameter(const std::vector<float>& parameters) { _parameters = parameters; }

// Null in gives null out, so the getAction methods can pass on the result of create unchecked.
ActionInterval* ActionFrame::getEasingAction(ActionInterval* action) {
    if (!action) return nullptr;
    using namespace ge;
    switch (_easingType) {
        case -1: {
            // The curve needs four control values; a frame with fewer is linear.
            if (_parameters.size() < 4) return action;
            // Values beyond the fourth are ignored. If the wrapper can't be made the result is
            // null, not the linear action.
            EaseBezierAction* bezier = EaseBezierAction::create(action);
            if (bezier) bezier->setBezierParamer(_parameters[0], _parameters[1], _parameters[2], _parameters[3]);
            return bezier;
        }
        case 1: return EaseSineIn::create(action);
        case 2: return EaseSineOut::create(action);
        case 3: return EaseSineInOut::create(action);
        case 4: return EaseQuadraticActionIn::create(action);
        case 5: return EaseQuadraticActionOut::create(action);
        case 6: return EaseQuadraticActionInOut::create(action);
        case 7: return EaseCubicActionIn::create(action);
        case 8: return EaseCubicActionOut::create(action);
        case 9: return EaseCubicActionInOut::create(action);
        case 10: return EaseQuarticActionIn::create(action);
        case 11: return EaseQuarticActionOut::create(action);
        case 12: return EaseQuarticActionInOut::create(action);
        case 13: return EaseQuinticActionIn::create(action);
        case 14: return EaseQuinticActionOut::create(action);
        case 15: return EaseQuinticActionInOut::create(action);
        case 16: return EaseExponentialIn::create(action);
        case 17: return EaseExponentialOut::create(action);
        case 18: return EaseExponentialInOut::create(action);
        case 19: return EaseCircleActionIn::create(action);
        case 20: return EaseCircleActionOut::create(action);
        case 21: return EaseCircleActionInOut::create(action);
        case 22: return EaseElasticIn::create(action, 0.3f);
        case 23: return EaseElasticOut::create(action, 0.3f);
        case 24: return EaseElasticInOut::create(action, 0.3f);
        case 25: return EaseBackIn::create(action);
        case 26: return EaseBackOut::create(action);
        case 27: return EaseBackInOut::create(action);
        case 28: return EaseBounceIn::create(action);
        case 29: return EaseBounceOut::create(action);
        case 30: return EaseBounceInOut::create(action);
        // Type 0 and unlisted codes hand back the same action unwrapped.
        default: return action;
    }
}

ActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(ge::MoveTo::create(duration, _position));
}

ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(ge::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(ge::RotateTo::create(duration, _rotation));
}

// Turns by the difference of the two values, so going from 30 to 390 is a full turn of 360. It
// ends on this frame's rotation only if the node starts at the previous one. With null or a frame
// of another kind the cast fails and the absolute form is used.
ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* from) {
    auto* previous = dynamic_cast<ActionRotationFrame*>(from);
    if (!previous) return getAction(duration);
    return getEasingAction(ge::RotateBy::create(duration, _rotation - previous->getRotation()));
}

ActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(ge::TintTo::create(duration, _color.r, _color.g, _color.b));
}

// Opacity has to lie in 0 to 255: the step through int drops fractions, and uint8_t then keeps the
// low eight bits, so 260 would become 4.
ActionInterval* ActionFadeFrame::getAction(float duration) {
    return getEasingAction(ge::FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(_opacity))));
}

}  // namespace studio
