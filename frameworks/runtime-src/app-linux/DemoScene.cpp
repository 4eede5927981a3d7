#include "DemoScene.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "core/Director.h"
#include "scene/Sprite.h"

namespace {

// One full turn of the colour wheel takes this long.
constexpr float kCycleSeconds = 6.0f;

// The sprites: images made by tools/make_demo_sprites.py, taken in turn.
const char* const kSpriteImages[] = {"res/sprites/ball.png", "res/sprites/star.png", "res/sprites/gem.png"};
constexpr int kSpriteCount = 9;
// One lap of the orbit takes this long (the inner sprites run faster).
constexpr float kOrbitSeconds = 8.0f;
// Sprite size and orbit radii as parts of the visible area; together they
// stay inside the middle of the screen, leaving the corners to the colours.
constexpr float kSpriteSizeShare = 0.16f;
constexpr float kOrbitShare = 0.3f;
constexpr float kPi = 3.14159265f;

// A fully saturated colour for a hue in [0, 1).
void hueToRgb(float hue, float* r, float* g, float* b) {
    auto channel = [hue](float offset) {
        float k = std::fmod(hue * 6.0f + offset, 6.0f);
        return 1.0f - std::fmax(0.0f, std::fmin(std::fmin(k, 4.0f - k), 1.0f));
    };
    *r = channel(5.0f);
    *g = channel(3.0f);
    *b = channel(1.0f);
}

}  // namespace

DemoScene* DemoScene::create() {
    auto* scene = new DemoScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool DemoScene::init() {
    if (!ge::Scene::init()) return false;
    // A resource folder without the images shows the colours alone.
    for (int i = 0; i < kSpriteCount; ++i) {
        ge::Sprite* sprite = ge::Sprite::create(kSpriteImages[i % 3]);
        if (!sprite) continue;
        sprite->setFlippedX(i % 2 == 1);
        addChild(sprite, i);
        _sprites.push_back(sprite);
    }
    moveSprites();
    scheduleUpdate();
    return true;
}

void DemoScene::moveSprites() {
    ge::Director* director = ge::Director::getInstance();
    const ge::Size visible = director->getVisibleSize();
    const ge::Vec2 centre = director->getVisibleOrigin() + ge::Vec2(visible.width / 2, visible.height / 2);
    const float shortSide = std::fmin(visible.width, visible.height);
    for (size_t i = 0; i < _sprites.size(); ++i) {
        ge::Sprite* sprite = _sprites[i];
        const float ring = 1.0f - 0.3f * static_cast<float>(i % 3);  // three rings, outer first
        const float phase = 2 * kPi * static_cast<float>(i) / static_cast<float>(_sprites.size());
        const float angle = phase + 2 * kPi * _elapsed / (kOrbitSeconds * ring);
        sprite->setPosition(centre.x + std::cos(angle) * visible.width * kOrbitShare * ring,
                            centre.y + std::sin(angle) * visible.height * kOrbitShare * ring);
        const float width = sprite->getContentSize().width;
        if (width > 0) sprite->setScale(shortSide * kSpriteSizeShare / width);
        sprite->setRotation((i % 2 ? -90.0f : 90.0f) * _elapsed);
    }
}

void DemoScene::update(float delta) {
    _elapsed += delta;
    float r = 0, g = 0, b = 0;
    hueToRgb(std::fmod(_elapsed / kCycleSeconds, 1.0f), &r, &g, &b);
    // The Director clears with this colour right after the update.
    glClearColor(r, g, b, 1.0f);
    moveSprites();
}
