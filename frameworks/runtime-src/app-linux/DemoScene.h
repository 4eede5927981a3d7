#pragma once
// The scene the client shows when no script engine runs a game: the screen
// cycles slowly through the colours of the rainbow while sprites of the
// demo's images (res/sprites in the resource folder) circle the centre.
#include <vector>

#include "scene/Scene.h"

namespace ge {
class Sprite;
}

class DemoScene : public ge::Scene {
public:
    static DemoScene* create();

    bool init() override;
    void update(float delta) override;

private:
    // Places and turns the sprites for the time since the start.
    void moveSprites();

    float _elapsed = 0;
    std::vector<ge::Sprite*> _sprites;  // children of the scene
};
