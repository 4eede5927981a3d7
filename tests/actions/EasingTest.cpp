// The easing curves against values computed independently in double
// precision by tools/fixtures/easing_values.py, and the ease actions that
// drive an inner action along them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "actions/ActionEase.h"

namespace {

using namespace ge;

// Checks the easing curves against a table of reference values, then uses the curve function
// itself as the reference for the ease actions. Both parts sample progress at these points. In the
// second part an ease wraps a Probe, which stores the progress it is handed, so the stored number
// can be compared with the curve directly. The last test covers the eases that take parameters,
// where clone and reverse must carry the settings along.
const float kPoints[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

// The expected values of one curve. The test pairs values[i] with kPoints[i], so adding or moving
// a point means recomputing every row of the table.
struct Curve {
    EasingKind kind;
    std::vector<double> values;  // at kPoints
};

// The points lie symmetrically around 0.5, so the rows can be checked against each other: OUT at t
// is 1 minus IN at 1 - t, for example QUAD_OUT(0.1) = 1 - 0.81 = 0.19. IN_OUT runs IN at double
// pace and half height first: QUAD_IN_OUT(0.25) = 0.5 * 0.5 / 2 = 0.125. ELASTIC and BACK leave
// the range 0 to 1 on purpose, so results must not be clamped. The ends are exactly 0 and 1, even
// for EXPO_IN, whose power of two never reaches 0.
const std::vector<Curve> kCurves = {
    {EasingKind::LINEAR, {0, 0.1, 0.25, 0.5, 0.75, 0.9, 1}},
    {EasingKind::SINE_IN, {0, 0.0123116594, 0.0761204675, 0.292893219, 0.617316568, 0.843565535, 1}},
    {EasingKind::SINE_OUT, {0, 0.156434465, 0.382683432, 0.707106781, 0.923879533, 0.987688341, 1}},
    {EasingKind::SINE_IN_OUT, {0, 0.0244717419, 0.146446609, 0.5, 0.853553391, 0.975528258, 1}},
    {EasingKind::QUAD_IN, {0, 0.01, 0.0625, 0.25, 0.5625, 0.81, 1}},
    {EasingKind::QUAD_OUT, {0, 0.19, 0.4375, 0.75, 0.9375, 0.99, 1}},
    {EasingKind::QUAD_IN_OUT, {0, 0.02, 0.125, 0.5, 0.875, 0.98, 1}},
    {EasingKind::CUBIC_IN, {0, 0.001, 0.015625, 0.125, 0.421875, 0.729, 1}},
    {EasingKind::CUBIC_OUT, {0, 0.271, 0.578125, 0.875, 0.984375, 0.999, 1}},
    {EasingKind::CUBIC_IN_OUT, {0, 0.004, 0.0625, 0.5, 0.9375, 0.996, 1}},
    {EasingKind::QUART_IN, {0, 0.0001, 0.00390625, 0.0625, 0.31640625, 0.6561, 1}},
    {EasingKind::QUART_OUT, {0, 0.3439, 0.68359375, 0.9375, 0.99609375, 0.9999, 1}},
    {EasingKind::QUART_IN_OUT, {0, 0.0008, 0.03125, 0.5, 0.96875, 0.9992, 1}},
    {EasingKind::QUINT_IN, {0, 1e-05, 0.0009765625, 0.03125, 0.237304688, 0.59049, 1}},
    {EasingKind::QUINT_OUT, {0, 0.40951, 0.762695312, 0.96875, 0.999023438, 0.99999, 1}},
    {EasingKind::QUINT_IN_OUT, {0, 0.00016, 0.015625, 0.5, 0.984375, 0.99984, 1}},
    {EasingKind::EXPO_IN, {0, 0.001953125, 0.00552427173, 0.03125, 0.176776695, 0.5, 1}},
    {EasingKind::EXPO_OUT, {0, 0.5, 0.823223305, 0.96875, 0.994475728, 0.998046875, 1}},
    {EasingKind::EXPO_IN_OUT, {0, 0.001953125, 0.015625, 0.5, 0.984375, 0.998046875, 1}},
    {EasingKind::CIRC_IN, {0, 0.00501256289, 0.0317541634, 0.133974596, 0.338562172, 0.564110106, 1}},
    {EasingKind::CIRC_OUT, {0, 0.435889894, 0.661437828, 0.866025404, 0.968245837, 0.994987437, 1}},
    {EasingKind::CIRC_IN_OUT, {0, 0.0101020514, 0.0669872981, 0.5, 0.933012702, 0.989897949, 1}},
    {EasingKind::ELASTIC_IN, {0, 0.001953125, -0.00552427173, -0.015625, 0.0883883476, -0.25, 1}},
    {EasingKind::ELASTIC_OUT, {0, 1.25, 0.911611652, 1.015625, 1.00552427, 0.998046875, 1}},
    {EasingKind::ELASTIC_IN_OUT, {0, -0.0009765625, -0.0078125, 0.5, 1.0078125, 1.00097656, 1}},
    {EasingKind::BACK_IN, {0, -0.01431422, -0.0641365625, -0.0876975, 0.182590312, 0.59117202, 1}},
    {EasingKind::BACK_OUT, {0, 0.40882798, 0.817409688, 1.0876975, 1.06413656, 1.01431422, 1}},
    {EasingKind::BACK_IN_OUT, {0, -0.037518552, -0.0996818437, 0.5, 1.09968184, 1.03751855, 1}},
    {EasingKind::BOUNCE_IN, {0, 0.011875, 0.02734375, 0.234375, 0.52734375, 0.924375, 1}},
    {EasingKind::BOUNCE_OUT, {0, 0.075625, 0.47265625, 0.765625, 0.97265625, 0.988125, 1}},
    {EasingKind::BOUNCE_IN_OUT, {0, 0.03, 0.1171875, 0.5, 0.8828125, 0.97, 1}},
};

TEST(EasingCurves, MatchTheReferenceValues) {
    for (const Curve& curve : kCurves) {
        // A failure inside the loops would not say which curve it belongs to; the trace adds the
        // number of the kind.
        SCOPED_TRACE(static_cast<int>(curve.kind));
        for (size_t i = 0; i < curve.values.size(); ++i) {
            // The tolerance leaves room for single precision arithmetic against a table rounded to
            // nine digits.
            EXPECT_NEAR(easingCurveValue(static_cast<int>(curve.kind), nullptr, kPoints[i]), curve.values[i], 2e-6)
                << "at " << kPoints[i];
        }
    }
}

TEST(EasingCurves, CustomAndUnknownKinds) {
    // Four control values of a cubic Bezier curve. With 0, 0, 1, 1 the general form shrinks to
    // 3t^2 - 2t^3.
    const float params[] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Kind -1 takes its curve from the parameters; without any it returns the progress unchanged.
    EXPECT_FLOAT_EQ(easingCurveValue(-1, nullptr, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(easingCurveValue(-1, params, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(easingCurveValue(-1, params, 0.25f), 0.15625f);  // 3t^2 - 2t^3
    // 31 is the first number after the built-in kinds, and -2 shows that not every negative number
    // means a custom curve. At 0.25 the fallback gives about 0.146, which tells it apart from a
    // linear one.
    for (int unknown : {31, 99, -2}) {
        EXPECT_FLOAT_EQ(easingCurveValue(unknown, nullptr, 0.25f),
                        easingCurveValue(static_cast<int>(EasingKind::SINE_IN_OUT), nullptr, 0.25f));
    }
}

// Records the progress the ease gives it.
class Probe : public ActionInterval {
public:
    static Probe* create() {
        auto* probe = new Probe();
        probe->initWithDuration(1.0f);
        probe->autorelease();
        return probe;
    }
    // A new object each time, so that an ease and its clone never write to the same probe.
    Probe* clone() const override { return create(); }
    // The reversed probe still stores the plain progress and does not mirror it. What the test
    // reads after a reverse is thus the curve of the reversed ease alone.
    Probe* reverse() const override { return create(); }
    void update(float time) override { last = time; }
    // Stays at -1 until the first update.
    float last = -1.0f;
};

struct EaseRow {
    std::string name;
    std::function<ActionEase*(ActionInterval*)> make;
    EasingKind kind;
    // The curve expected from the reversed ease. Going back must retrace the same positions:
    // QUAD_IN is at 0.0625 for t = 0.25, and the way back is at the same spot for t = 0.75, where
    // QUAD_OUT has covered 0.9375 of it.
    EasingKind mirror;
};

template <typename T>
std::function<ActionEase*(ActionInterval*)> plain() {
    // The lambda turns the concrete pointer returned by T::create into an ActionEase pointer, so
    // every ease type fits the same column.
    return [](ActionInterval* inner) { return T::create(inner); };
}

TEST(EaseActions, DriveTheInnerActionAlongTheirCurve) {
    using K = EasingKind;
    // In and Out kinds name each other as mirror. An InOut curve is symmetric around its middle
    // and is its own mirror.
    const std::vector<EaseRow> rows = {
        {"SineIn", plain<EaseSineIn>(), K::SINE_IN, K::SINE_OUT},
        {"SineOut", plain<EaseSineOut>(), K::SINE_OUT, K::SINE_IN},
        {"SineInOut", plain<EaseSineInOut>(), K::SINE_IN_OUT, K::SINE_IN_OUT},
        {"QuadIn", plain<EaseQuadraticActionIn>(), K::QUAD_IN, K::QUAD_OUT},
        {"QuadOut", plain<EaseQuadraticActionOut>(), K::QUAD_OUT, K::QUAD_IN},
        {"QuadInOut", plain<EaseQuadraticActionInOut>(), K::QUAD_IN_OUT, K::QUAD_IN_OUT},
        {"CubicIn", plain<EaseCubicActionIn>(), K::CUBIC_IN, K::CUBIC_OUT},
        {"CubicOut", plain<EaseCubicActionOut>(), K::CUBIC_OUT, K::CUBIC_IN},
        {"CubicInOut", plain<EaseCubicActionInOut>(), K::CUBIC_IN_OUT, K::CUBIC_IN_OUT},
        {"QuartIn", plain<EaseQuarticActionIn>(), K::QUART_IN, K::QUART_OUT},
        {"QuartOut", plain<EaseQuarticActionOut>(), K::QUART_OUT, K::QUART_IN},
        {"QuartInOut", plain<EaseQuarticActionInOut>(), K::QUART_IN_OUT, K::QUART_IN_OUT},
        {"QuintIn", plain<EaseQuinticActionIn>(), K::QUINT_IN, K::QUINT_OUT},
        {"QuintOut", plain<EaseQuinticActionOut>(), K::QUINT_OUT, K::QUINT_IN},
        {"QuintInOut", plain<EaseQuinticActionInOut>(), K::QUINT_IN_OUT, K::QUINT_IN_OUT},
        {"ExpoIn", plain<EaseExponentialIn>(), K::EXPO_IN, K::EXPO_OUT},
        {"ExpoOut", plain<EaseExponentialOut>(), K::EXPO_OUT, K::EXPO_IN},
        {"ExpoInOut", plain<EaseExponentialInOut>(), K::EXPO_IN_OUT, K::EXPO_IN_OUT},
        {"CircIn", plain<EaseCircleActionIn>(), K::CIRC_IN, K::CIRC_OUT},
        {"CircOut", plain<EaseCircleActionOut>(), K::CIRC_OUT, K::CIRC_IN},
        {"CircInOut", plain<EaseCircleActionInOut>(), K::CIRC_IN_OUT, K::CIRC_IN_OUT},
        {"ElasticIn", plain<EaseElasticIn>(), K::ELASTIC_IN, K::ELASTIC_OUT},
        {"ElasticOut", plain<EaseElasticOut>(), K::ELASTIC_OUT, K::ELASTIC_IN},
        {"ElasticInOut", plain<EaseElasticInOut>(), K::ELASTIC_IN_OUT, K::ELASTIC_IN_OUT},
        {"BackIn", plain<EaseBackIn>(), K::BACK_IN, K::BACK_OUT},
        {"BackOut", plain<EaseBackOut>(), K::BACK_OUT, K::BACK_IN},
        {"BackInOut", plain<EaseBackInOut>(), K::BACK_IN_OUT, K::BACK_IN_OUT},
        {"BounceIn", plain<EaseBounceIn>(), K::BOUNCE_IN, K::BOUNCE_OUT},
        {"BounceOut", plain<EaseBounceOut>(), K::BOUNCE_OUT, K::BOUNCE_IN},
        {"BounceInOut", plain<EaseBounceInOut>(), K::BOUNCE_IN_OUT, K::BOUNCE_IN_OUT},
    };
    for (const EaseRow& row : rows) {
        SCOPED_TRACE(row.name);
        ActionEase* ease = row.make(Probe::create());
        ASSERT_NE(ease, nullptr);
        auto* back = static_cast<ActionEase*>(ease->reverse());
        auto* copy = static_cast<ActionEase*>(ease->clone());
        ASSERT_NE(back, nullptr);
        ASSERT_NE(copy, nullptr);
        // With a shared inner action the copy would overwrite the value stored for the original.
        EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
        for (float t : kPoints) {
            // The first entry spells out std::pair so that the element type of the list can be
            // deduced; the bare braces after it are then converted to that type.
            for (auto [action, kind] : {std::pair{ease, row.kind}, {copy, row.kind}, {back, row.mirror}}) {
                action->update(t);
                EXPECT_FLOAT_EQ(static_cast<Probe*>(action->getInnerAction())->last,
                                easingCurveValue(static_cast<int>(kind), nullptr, t))
                    << "at " << t;
            }
        }
    }
}

TEST(EaseActions, ParametersAreKeptByClones) {
    EaseIn* in = EaseIn::create(Probe::create(), 3.0f);
    in->update(0.5f);
    // The rate is the exponent: 0.5 to the power of 3 is 0.125.
    EXPECT_FLOAT_EQ(static_cast<Probe*>(in->getInnerAction())->last, 0.125f);
    EXPECT_FLOAT_EQ(in->clone()->getRate(), 3.0f);

    EaseElasticOut* elastic = EaseElasticOut::create(Probe::create());
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    // The clone is taken after a change from the default 0.3, so a clone that merely started from
    // the default would be noticed.
    elastic->setPeriod(0.6f);
    EXPECT_FLOAT_EQ(elastic->clone()->getPeriod(), 0.6f);
    elastic->setPeriod(0.0f);  // no division by zero
    elastic->update(0.5f);
    EXPECT_TRUE(std::isfinite(static_cast<Probe*>(elastic->getInnerAction())->last));

    EaseBezierAction* bezier = EaseBezierAction::create(Probe::create());
    bezier->setBezierParamer(0.0f, 0.5f, 0.8f, 1.0f);
    EaseBezierAction* copy = bezier->clone();
    EaseBezierAction* back = bezier->reverse();
    bezier->update(0.3f);
    copy->update(0.3f);
    // The reverse at 0.7 stands where the original stands at 0.3. One counts from the end and the
    // other from the start, so the two values add up to 1.
    back->update(0.7f);
    float forward = static_cast<Probe*>(bezier->getInnerAction())->last;
    EXPECT_FLOAT_EQ(static_cast<Probe*>(copy->getInnerAction())->last, forward);
    EXPECT_NEAR(static_cast<Probe*>(back->getInnerAction())->last, 1.0f - forward, 1e-6);
    // Frees the autoreleased actions and probes of this test, so none of the pointers above may be
    // used after this line.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
