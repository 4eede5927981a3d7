#pragma once
// Actions that run over a duration: each step advances the elapsed time and
// calls update with the progress (0 on the first step, 1 at the end).
#include "actions/Action.h"

namespace ge {

class ActionInterval : public FiniteTimeAction {
public:
    // A zero duration becomes the float epsilon, so progress never divides by 0.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    // Kept for scripts; an interval action has no amplitude.
    float getAmplitudeRate() { return 0.0f; }
    void setAmplitudeRate(float) {}

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace ge
