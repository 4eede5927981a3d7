#pragma once
// Actions that finish in the step in which they start.
#include "actions/Action.h"

namespace ge {

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return true; }
    // The only step completes the action: update(1).
    void step(float dt) override;
    void update(float time) override {}

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

protected:
    ActionInstant() = default;
};

}  // namespace ge
