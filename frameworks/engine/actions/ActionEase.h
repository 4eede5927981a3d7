/*
 * Declares the easing curves as plain functions and as actions that wrap another interval action.
 * ActionEase holds the inner action and forwards start, stop and update to it, and a derived class
 * supplies its curve by overriding ease. Two intermediate bases add a parameter, a rate or a
 * period, that the curve reads on each step. The macros declare the concrete classes, whose bodies
 * come from matching macros in the source file, so a new curve needs an entry in both places.
 */
#pragma once
// Easing: wrappers that run an inner interval action along a curve of its
// progress instead of linearly. The curves are the usual ones of animation
// tools (docs/actions.md lists them); easingCurveValue exposes them directly.
#include "actions/ActionInterval.h"
#include "core/RefPtr.h"

namespace ge {

// The curve kinds of easingCurveValue.
enum class EasingKind : int {
    // Set apart from the numbered curves, as it is the one kind that reads params.
    CUSTOM = -1,
    // The kinds after this count up from 0 in the order listed, from SINE_IN = 1 to BOUNCE_IN_OUT
    // = 30. Callers pass these as plain ints, so inserting or moving an entry changes the curve
    // that an existing number selects.
    LINEAR = 0,
    SINE_IN, SINE_OUT, SINE_IN_OUT,
    QUAD_IN, QUAD_OUT, QUAD_IN_OUT,
    CUBIC_IN, CUBIC_OUT, CUBIC_IN_OUT,
    QUART_IN, QUART_OUT, QUART_IN_OUT,
    QUINT_IN, QUINT_OUT, QUINT_IN_OUT,
    EXPO_IN, EXPO_OUT, EXPO_IN_OUT,
    CIRC_IN, CIRC_OUT, CIRC_IN_OUT,
    ELASTIC_IN, ELASTIC_OUT, ELASTIC_IN_OUT,
    BACK_IN, BACK_OUT, BACK_IN_OUT,
    BOUNCE_IN, BOUNCE_OUT, BOUNCE_IN_OUT,
};

// The eased progress for a kind (an int as above; unknown kinds ease sine
// in-out). CUSTOM reads four cubic control values from params and returns
// the progress unchanged when params is null.
float easingCurveValue(int kind, const float* params, float time);

namespace easing {
// These functions expect progress in 0..1 and go from 0 to 1, within float rounding. The in-out
// forms join two halves at 0.5.
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float powerIn(float t, float power);
float powerOut(float t, float power);
float powerInOut(float t, float power);
float expoIn(float t);
float expoOut(float t);
float expoInOut(float t);
float circIn(float t);
float circOut(float t);
float circInOut(float t);
// The period is the length of one swing in progress units, so a smaller one swings more often;
// zero or less counts as 0.3.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
// The back curves, like the elastic ones, leave the range 0..1 on the way.
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// Starts at p0 and ends at p3, whatever these are, so it runs from 0 to 1 only if they are 0 and
// 1.
float bezier(float t, float p0, float p1, float p2, float p3);
}  // namespace easing

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // Takes the inner action's duration and retains it; false for null.
    bool initWithAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    // The wrapper keeps its reference; the returned pointer is null until initWithAction has
    // succeeded.
    virtual ActionInterval* getInnerAction();

protected:
    // Protected, so that wrappers are made through the create functions of the derived classes.
    ActionEase() = default;
    // The eased progress; the base is linear.
    virtual float ease(float time) const { return time; }
    // Hands out a borrowed pointer without retaining it.
    void collectInnerActions(std::vector<const Action*>& out) const override { out.push_back(_inner.get()); }

    RefPtr<ActionInterval> _inner;
};

// Eases by a power (the rate).
class EaseRateAction : public ActionEase {
public:
    // Read on each step, so a change during the run takes effect at the next update and can make
    // the target jump.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    // Stores the rate before the base checks the action, so it is set even when this returns
    // false.
    bool initWithAction(ActionInterval* action, float rate);
    float _rate = 2.0f;
};

// Holds the period for the elastic curves. getPeriod returns the value as set, even if the curve
// replaces a zero or negative one with its default.
class EaseElastic : public ActionEase {
public:
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    bool initWithAction(ActionInterval* action, float period);
    float _period = 0.3f;
};

// Adds nothing to ActionEase; it gives the bounce classes a common type.
class EaseBounce : public ActionEase {};

// reverse returns ActionEase because the reversed action may be of another class: EaseIn gives an
// EaseOut. clone keeps the exact type.
#define GE_EASE_RATE(Name)                                          \
    class Name : public EaseRateAction {                            \
    public:                                                         \
        static Name* create(ActionInterval* action, float rate);    \
        Name* clone() const override;                               \
        ActionEase* reverse() const override;                       \
                                                                    \
    protected:                                                      \
        float ease(float time) const override;                      \
    };
GE_EASE_RATE(EaseIn)
GE_EASE_RATE(EaseOut)
GE_EASE_RATE(EaseInOut)
#undef GE_EASE_RATE

#define GE_EASE_ELASTIC(Name)                                       \
    class Name : public EaseElastic {                               \
    public:                                                         \
        static Name* create(ActionInterval* action, float period);  \
        static Name* create(ActionInterval* action);                \
        Name* clone() const override;                               \
        ActionEase* reverse() const override;                       \
                                                                    \
    protected:                                                      \
        float ease(float time) const override;                      \
    };
GE_EASE_ELASTIC(EaseElasticIn)
GE_EASE_ELASTIC(EaseElasticOut)
GE_EASE_ELASTIC(EaseElasticInOut)
#undef GE_EASE_ELASTIC

#define GE_EASE(Name, Base)                                         \
    class Name : public Base {                                      \
    public:                                                         \
        static Name* create(ActionInterval* action);                \
        Name* clone() const override;                               \
        ActionEase* reverse() const override;                       \
                                                                    \
    protected:                                                      \
        float ease(float time) const override;                      \
    };
GE_EASE(EaseExponentialIn, ActionEase)
GE_EASE(EaseExponentialOut, ActionEase)
GE_EASE(EaseExponentialInOut, ActionEase)
GE_EASE(EaseSineIn, ActionEase)
GE_EASE(EaseSineOut, ActionEase)
GE_EASE(EaseSineInOut, ActionEase)
GE_EASE(EaseBackIn, ActionEase)
GE_EASE(EaseBackOut, ActionEase)
GE_EASE(EaseBackInOut, ActionEase)
GE_EASE(EaseBounceIn, EaseBounce)
GE_EASE(EaseBounceOut, EaseBounce)
GE_EASE(EaseBounceInOut, EaseBounce)
GE_EASE(EaseQuadraticActionIn, ActionEase)
GE_EASE(EaseQuadraticActionOut, ActionEase)
GE_EASE(EaseQuadraticActionInOut, ActionEase)
GE_EASE(EaseCubicActionIn, ActionEase)
GE_EASE(EaseCubicActionOut, ActionEase)
GE_EASE(EaseCubicActionInOut, ActionEase)
GE_EASE(EaseQuarticActionIn, ActionEase)
GE_EASE(EaseQuarticActionOut, ActionEase)
GE_EASE(EaseQuarticActionInOut, ActionEase)
GE_EASE(EaseQuinticActionIn, ActionEase)
GE_EASE(EaseQuinticActionOut, ActionEase)
GE_EASE(EaseQuinticActionInOut, ActionEase)
GE_EASE(EaseCircleActionIn, ActionEase)
GE_EASE(EaseCircleActionOut, ActionEase)
GE_EASE(EaseCircleActionInOut, ActionEase)
#undef GE_EASE

// A cubic curve of progress through four control values (the first and
// last are usually 0 and 1).
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    // Has to be called after create for the action to progress: with the initial four zeros the
    // curve is 0 throughout, and the inner action stays at its start.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    // Can return its own type, unlike the macro classes, because the mirror of a cubic curve is
    // again one with four control values.
    EaseBezierAction* reverse() const override;

protected:
    float ease(float time) const override;

private:
    float _p0 = 0.0f, _p1 = 0.0f, _p2 = 0.0f, _p3 = 0.0f;
};

}  // namespace ge
