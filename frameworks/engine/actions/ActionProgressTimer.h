#pragma once
// Actions that drive a progress timer's percentage. On a target that is not
// a progress timer they do nothing but log.
#include "actions/ActionInterval.h"

namespace ge {

class ProgressTimer;

// From the timer's percentage at start to an end percentage.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);

    ProgressTo* clone() const override;
    // An absolute change has no reverse.
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    float _to = 0.0f;
    float _from = 0.0f;
    WeakRef<ProgressTimer> _timer;  // the target as a timer; null once it ends
};

// From one percentage to another.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // The same run from the end back to the start.
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    float _from = 0.0f;
    float _to = 0.0f;
    WeakRef<ProgressTimer> _timer;
};

}  // namespace ge
