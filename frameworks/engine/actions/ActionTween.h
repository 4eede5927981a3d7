#pragma once
// Changes any named property of a target that knows how: the target
// implements ActionTweenDelegate and receives each new value with its key.
#include <string>

#include "actions/ActionInterval.h"

namespace ge {

class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

class ActionTween : public ActionInterval {
public:
    // The value moves linearly from `from` to `to` over the duration.
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    const std::string& getKey() const { return _key; }

    ActionTween* clone() const override;
    // From `to` back to `from`.
    ActionTween* reverse() const override;
    // A target that is no tween delegate is left alone (and logged).
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    ActionTweenDelegate* _delegate = nullptr;
};

}  // namespace ge
