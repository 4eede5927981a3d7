#pragma once
// The scene the client shows when no script engine runs a game: the screen
// cycles slowly through the colours of the rainbow.
#include "scene/Scene.h"

class DemoScene : public ge::Scene {
public:
    static DemoScene* create();

    bool init() override;
    void update(float delta) override;

private:
    float _elapsed = 0;
};
