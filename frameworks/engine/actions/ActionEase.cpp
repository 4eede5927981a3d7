/*
 * Computes easing curves and wraps interval actions so that they run along them. The functions in
 * the easing namespace map progress to eased progress; easingCurveValue picks one by number, and
 * the wrapper classes call them from ease. On each step ActionEase::update passes ease(time) to
 * the inner action in place of time, while start and stop are forwarded to it. The macros generate
 * create, clone, reverse and ease for each wrapper, pairing it with the class that reverse builds.
 * A wrapper needs a successful initWithAction before anything else, as the inner action is used
 * without a null check.
 */
#include "actions/ActionEase.h"

#include <cmath>
#include <numbers>

#include "core/Log.h"

namespace ge {

namespace easing {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// With this value backIn dips to about -0.1 near t = 0.42, and backOut rises to about 1.1 near t =
// 0.58.
constexpr float kBackOvershoot = 1.70158f;
// The in-out back curve overshoots by the same fraction of each half.
constexpr float kBackOvershootInOut = kBackOvershoot * 1.525f;
}  // namespace

// A quarter of a cosine wave: flat at 0 and steepest at 1, with sineIn(0.5) about 0.293. sineOut
// is its mirror, and sineInOut uses half a wave so that both ends are flat.
float sineIn(float t) { return 1.0f - std::cos(t * kPi / 2.0f); }
float sineOut(float t) { return std::sin(t * kPi / 2.0f); }
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }

float powerIn(float t, float power) { return std::pow(t, power); }
// The mirror of powerIn, 1 - powerIn(1 - t). Progress should stay within 0..1, since pow of a
// negative base with a fractional power is NaN.
float powerOut(float t, float power) { return 1.0f - std::pow(1.0f - t, power); }
// Each half runs the curve at double speed and half height, and they meet at 0.5. With power 2, t
// = 0.25 gives 0.5 * 0.5 / 2 = 0.125 and t = 0.75 gives 0.875.
float powerInOut(float t, float power) {
    if (t < 0.5f) return std::pow(2.0f * t, power) / 2.0f;
    return 1.0f - std::pow(2.0f - 2.0f * t, power) / 2.0f;
}

// The exponential reaches only 2^-10, about 0.001, at t = 0, so the start is pinned to exactly 0.
// expoOut pins its end to 1 for the same reason.
float expoIn(float t) { return t <= 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)); }
float expoOut(float t) { return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }
float expoInOut(float t) {
    // Both ends are pinned, as neither half reaches 0 or 1 by itself. In between, t = 0.25 gives
    // 2^-5 / 2 = 0.015625, and the halves meet at 0.5.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    if (t < 0.5f) return std::exp2(20.0f * t - 10.0f) / 2.0f;
    return (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
}

// The max keeps the root's argument from going negative for t outside 0..1, which would give NaN.
// circIn(0.6) is 1 - 0.8 = 0.2.
float circIn(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
float circOut(float t) { return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f))); }
float circInOut(float t) {
    if (t < 0.5f) return circIn(2.0f * t) / 2.0f;
    return (circOut(2.0f * t - 1.0f) + 1.0f) / 2.0f;
}

// The period is the length of one oscillation in progress units; a zero or
// negative period would divide by zero, so it falls back to the default.
static float safePeriod(float period) { return period > 0.0f ? period : 0.3f; }

float elasticIn(float t, float period) {
    // Pins the ends, because at t = 0 the formula generally leaves a small remainder of up to
    // 2^-10.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    float p = safePeriod(period);
    // A quarter period of shift puts the sine at -1 when t = 1, so the curve arrives at exactly 1
    // without a jump.
    float s = p / 4.0f;
    return -std::exp2(10.0f * (t - 1.0f)) * std::sin((t - 1.0f - s) * 2.0f * kPi / p);
}

float elasticOut(float t, float period) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    float p = safePeriod(period);
    float s = p / 4.0f;
    // A decaying swing around 1 that leaves the range 0..1: with period 0.3, t = 0.15 gives 2^-1.5
    // * sin(pi / 2) + 1, about 1.35. The same quarter-period shift makes it start from 0.
    return std::exp2(-10.0f * t) * std::sin((t - s) * 2.0f * kPi / p) + 1.0f;
}

float elasticInOut(float t, float period) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // Each half runs a whole elastic curve in half the time, so the period is measured in the
    // half's own progress, not in the whole.
    if (t < 0.5f) return elasticIn(2.0f * t, period) / 2.0f;
    return (elasticOut(2.0f * t - 1.0f, period) + 1.0f) / 2.0f;
}

// Negative until t = 1.70158 / 2.70158, about 0.63, so the inner action first moves backwards.
float backIn(float t) { return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot); }
float backOut(float t) {
    float u = t - 1.0f;
    return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
}
// Halving each half would also halve its overshoot; the larger constant makes up for that, and the
// curve still dips to about -0.1 and rises to about 1.1.
float backInOut(float t) {
    const float s = kBackOvershootInOut;
    if (t < 0.5f) {
        float u = 2.0f * t;
        return u * u * ((s + 1.0f) * u - s) / 2.0f;
    }
    float u = 2.0f * t - 2.0f;
    return (u * u * ((s + 1.0f) * u + s) + 2.0f) / 2.0f;
}

// Four parabolas of the same steepness, each centred on its own low point. Since n equals d * d,
// they all reach 1 where they meet: at t = 1 / d the first gives 1, and the second gives 0.25 +
// 0.75. Changing n, d or an offset alone opens a gap between the pieces.
float bounceOut(float t) {
    const float n = 7.5625f;
    const float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
// bounceOut run backwards and upside down, so the small bounces come first.
float bounceIn(float t) { return 1.0f - bounceOut(1.0f - t); }
float bounceInOut(float t) {
    if (t < 0.5f) return (1.0f - bounceOut(1.0f - 2.0f * t)) / 2.0f;
    return (1.0f + bounceOut(2.0f * t - 1.0f)) / 2.0f;
}

float bezier(float t, float p0, float p1, float p2, float p3) {
    float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}

}  // namespace easing

float easingCurveValue(int kind, const float* params, float t) {
    using namespace easing;
    // The enum's underlying type is int, so casting any int is valid. There is no default case: a
    // number without an enumerator drops out of the switch to the sine curve below.
    switch (static_cast<EasingKind>(kind)) {
        // params must point to at least four floats here; the other kinds ignore it, so the
        // elastic ones always use period 0.3.
        case EasingKind::CUSTOM: return params ? bezier(t, params[0], params[1], params[2], params[3]) : t;
        case EasingKind::LINEAR: return t;
        case EasingKind::SINE_IN: return sineIn(t);
        case EasingKind::SINE_OUT: return sineOut(t);
        case EasingKind::SINE_IN_OUT: return sineInOut(t);
        case EasingKind::QUAD_IN: return powerIn(t, 2.0f);
        case EasingKind::QUAD_OUT: return powerOut(t, 2.0f);
        case EasingKind::QUAD_IN_OUT: return powerInOut(t, 2.0f);
        case EasingKind::CUBIC_IN: return powerIn(t, 3.0f);
        case EasingKind::CUBIC_OUT: return powerOut(t, 3.0f);
        case EasingKind::CUBIC_IN_OUT: return powerInOut(t, 3.0f);
        case EasingKind::QUART_IN: return powerIn(t, 4.0f);
        case EasingKind::QUART_OUT: return powerOut(t, 4.0f);
        case EasingKind::QUART_IN_OUT: return powerInOut(t, 4.0f);
        case EasingKind::QUINT_IN: return powerIn(t, 5.0f);
        case EasingKind::QUINT_OUT: return powerOut(t, 5.0f);
        case EasingKind::QUINT_IN_OUT: return powerInOut(t, 5.0f);
        case EasingKind::EXPO_IN: return expoIn(t);
        case EasingKind::EXPO_OUT: return expoOut(t);
        case EasingKind::EXPO_IN_OUT: return expoInOut(t);
        case EasingKind::CIRC_IN: return circIn(t);
        case EasingKind::CIRC_OUT: return circOut(t);
        case EasingKind::CIRC_IN_OUT: return circInOut(t);
        case EasingKind::ELASTIC_IN: return elasticIn(t, 0.3f);
        case EasingKind::ELASTIC_OUT: return elasticOut(t, 0.3f);
        case EasingKind::ELASTIC_IN_OUT: return elasticInOut(t, 0.3f);
        case EasingKind::BACK_IN: return backIn(t);
        case EasingKind::BACK_OUT: return backOut(t);
        case EasingKind::BACK_IN_OUT: return backInOut(t);
        case EasingKind::BOUNCE_IN: return bounceIn(t);
        case EasingKind::BOUNCE_OUT: return bounceOut(t);
        case EasingKind::BOUNCE_IN_OUT: return bounceInOut(t);
    }
    return sineInOut(t);
}

// --- ActionEase ---

ActionEase::~ActionEase() = default;

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("ge: ActionEase: the inner action must not be null");
        return false;
    }
    if (!holdInner(_inner, action, "ActionEase")) return false;
    // The duration is copied once, so a later change to the inner action's duration isn't
    // followed.
    ActionInterval::initWithDuration(action->getDuration());
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    // The wrapper starts first, then the inner action on the same target; stop goes in the
    // opposite order.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

// The eased value may lie below 0 or above 1 with the back and elastic curves, so the inner action
// has to cope with such progress.
void ActionEase::update(float time) { updateHeld(_inner.get(), ease(time)); }

ActionInterval* ActionEase::getInnerAction() { return _inner.get(); }

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    _rate = rate;
    return ActionEase::initWithAction(action);
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    _period = period;
    return ActionEase::initWithAction(action);
}

namespace {

// The inner action copied or reversed, wrapped again; null when that fails.
template <typename T, typename... Extra>
T* rewrap(ActionInterval* inner, Extra... extra) {
    // The inner action's clone or reverse may be null, as for a spline without points, and that
    // null is passed on instead of an empty wrapper.
    return inner ? T::create(inner, extra...) : nullptr;
}

}  // namespace

// reverse reverses the inner action and also swaps the curve for its counterpart: a motion that
// starts slowly must end slowly when played backwards. The rate is carried over unchanged.
#define GE_EASE_RATE_IMPL(Name, Mirror, Curve)                                                   \
    Name* Name::create(ActionInterval* action, float rate) {                                     \
        return createWith<Name>(&Name::initWithAction, action, rate);                            \
    }                                                                                            \
    Name* Name::clone() const { return rewrap<Name>(_inner->clone(), _rate); }                   \
    ActionEase* Name::reverse() const { return rewrap<Mirror>(_inner->reverse(), _rate); }       \
    float Name::ease(float t) const { return Curve; }

// EaseOut is the inverse function of EaseIn, not easing::powerOut: with rate 2, t = 0.25 gives
// 0.0625 for EaseIn and 0.5 for EaseOut. The rate must not be 0 for EaseOut, which divides by it.
GE_EASE_RATE_IMPL(EaseIn, EaseOut, std::pow(t, _rate))
GE_EASE_RATE_IMPL(EaseOut, EaseIn, std::pow(t, 1.0f / _rate))
GE_EASE_RATE_IMPL(EaseInOut, EaseInOut,
                  t < 0.5f ? std::pow(2.0f * t, _rate) / 2.0f : 1.0f - std::pow(2.0f - 2.0f * t, _rate) / 2.0f)

#define GE_EASE_ELASTIC_IMPL(Name, Mirror, Curve)                                                \
    Name* Name::create(ActionInterval* action, float period) {                                   \
        return createWith<Name>(&Name::initWithAction, action, period);                          \
    }                                                                                            \
    Name* Name::create(ActionInterval* action) { return create(action, 0.3f); }                  \
    Name* Name::clone() const { return rewrap<Name>(_inner->clone(), _period); }                 \
    ActionEase* Name::reverse() const { return rewrap<Mirror>(_inner->reverse(), _period); }     \
    float Name::ease(float t) const { return Curve; }

GE_EASE_ELASTIC_IMPL(EaseElasticIn, EaseElasticOut, easing::elasticIn(t, _period))
GE_EASE_ELASTIC_IMPL(EaseElasticOut, EaseElasticIn, easing::elasticOut(t, _period))
GE_EASE_ELASTIC_IMPL(EaseElasticInOut, EaseElasticInOut, easing::elasticInOut(t, _period))

#define GE_EASE_IMPL(Name, Mirror, Curve)                                                        \
    Name* Name::create(ActionInterval* action) {                                                 \
        return createWith<Name>(&Name::initWithAction, action);                                  \
    }                                                                                            \
    Name* Name::clone() const { return rewrap<Name>(_inner->clone()); }                          \
    ActionEase* Name::reverse() const { return rewrap<Mirror>(_inner->reverse()); }              \
    float Name::ease(float t) const { return Curve; }

GE_EASE_IMPL(EaseExponentialIn, EaseExponentialOut, easing::expoIn(t))
GE_EASE_IMPL(EaseExponentialOut, EaseExponentialIn, easing::expoOut(t))
GE_EASE_IMPL(EaseExponentialInOut, EaseExponentialInOut, easing::expoInOut(t))
GE_EASE_IMPL(EaseSineIn, EaseSineOut, easing::sineIn(t))
GE_EASE_IMPL(EaseSineOut, EaseSineIn, easing::sineOut(t))
GE_EASE_IMPL(EaseSineInOut, EaseSineInOut, easing::sineInOut(t))
GE_EASE_IMPL(EaseBackIn, EaseBackOut, easing::backIn(t))
GE_EASE_IMPL(EaseBackOut, EaseBackIn, easing::backOut(t))
GE_EASE_IMPL(EaseBackInOut, EaseBackInOut, easing::backInOut(t))
GE_EASE_IMPL(EaseBounceIn, EaseBounceOut, easing::bounceIn(t))
GE_EASE_IMPL(EaseBounceOut, EaseBounceIn, easing::bounceOut(t))
GE_EASE_IMPL(EaseBounceInOut, EaseBounceInOut, easing::bounceInOut(t))
GE_EASE_IMPL(EaseQuadraticActionIn, EaseQuadraticActionOut, easing::powerIn(t, 2.0f))
GE_EASE_IMPL(EaseQuadraticActionOut, EaseQuadraticActionIn, easing::powerOut(t, 2.0f))
GE_EASE_IMPL(EaseQuadraticActionInOut, EaseQuadraticActionInOut, easing::powerInOut(t, 2.0f))
GE_EASE_IMPL(EaseCubicActionIn, EaseCubicActionOut, easing::powerIn(t, 3.0f))
GE_EASE_IMPL(EaseCubicActionOut, EaseCubicActionIn, easing::powerOut(t, 3.0f))
GE_EASE_IMPL(EaseCubicActionInOut, EaseCubicActionInOut, easing::powerInOut(t, 3.0f))
GE_EASE_IMPL(EaseQuarticActionIn, EaseQuarticActionOut, easing::powerIn(t, 4.0f))
GE_EASE_IMPL(EaseQuarticActionOut, EaseQuarticActionIn, easing::powerOut(t, 4.0f))
GE_EASE_IMPL(EaseQuarticActionInOut, EaseQuarticActionInOut, easing::powerInOut(t, 4.0f))
GE_EASE_IMPL(EaseQuinticActionIn, EaseQuinticActionOut, easing::powerIn(t, 5.0f))
GE_EASE_IMPL(EaseQuinticActionOut, EaseQuinticActionIn, easing::powerOut(t, 5.0f))
GE_EASE_IMPL(EaseQuinticActionInOut, EaseQuinticActionInOut, easing::powerInOut(t, 5.0f))
GE_EASE_IMPL(EaseCircleActionIn, EaseCircleActionOut, easing::circIn(t))
GE_EASE_IMPL(EaseCircleActionOut, EaseCircleActionIn, easing::circOut(t))
GE_EASE_IMPL(EaseCircleActionInOut, EaseCircleActionInOut, easing::circInOut(t))

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return createWith<EaseBezierAction>(&EaseBezierAction::initWithAction, action);
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = rewrap<EaseBezierAction>(_inner->clone());
    // create takes no control values, so they have to be copied separately.
    if (copy) copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    // The mirrored curve: progress 1 - f(1 - t).
    EaseBezierAction* back = rewrap<EaseBezierAction>(_inner->reverse());
    // The values are reversed and each taken from 1: 0, 0.5, 1, 1 becomes 0, 0, 0.5, 1. Applying
    // it twice gives the first curve back.
    if (back) back->setBezierParamer(1.0f - _p3, 1.0f - _p2, 1.0f - _p1, 1.0f - _p0);
    return back;
}

float EaseBezierAction::ease(float t) const { return easing::bezier(t, _p0, _p1, _p2, _p3); }

}  // namespace ge
