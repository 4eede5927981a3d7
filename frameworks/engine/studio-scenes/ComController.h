#pragma once
// The controller component of a scene object: it schedules its owner's
// per-frame update and receives input through InputDelegate (a script may
// extend it).
#include "scene/Component.h"
#include "studio-scenes/InputDelegate.h"

namespace studio {

class ComController : public ge::Component, public InputDelegate {
public:
    static ComController* create();
    static ge::Ref* createInstance();

    ComController();
    bool init() override { return true; }
    void onEnter() override;
    void onExit() override {}
    void update(float delta) override {}
    bool isEnabled() const override { return _enabled; }
    void setEnabled(bool enabled) override { _enabled = enabled; }
};

}  // namespace studio
