/*
 * Gives each test a fresh headless stage with a running scene and two sprite frames cut from one
 * texture, and builds skeletons and movements straight from code. Keys go into tracks, tracks into
 * movements, and bones and movements into an armature and an animation record that are registered
 * under one shared name. Armature::create looks that name up, so registering has to come first.
 * The records live in a singleton that outlasts the fixture object and is therefore destroyed
 * after each test.
 */
#pragma once
// Armatures built from records made in code, drawn on a 64 x 64 headless
// surface. The sheet is one 8 x 8 texture: its left half red ("body.png"),
// its right half blue ("arm.png").
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/Director.h"
#include "core/Log.h"
#include "renderer/PixelFormat.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge::test {

// One key frame: position, skews (radians), display, z order, easing, event.
struct Key {
    // Not explicit, so tracks can be written as nested braces: {{0}, {9, 90}} is a key at frame 0
    // with x 0 and a key at frame 9 with x 90.
    Key(int frame, float x = 0, float y = 0, float skew = 0, int display = 0, int easing = 0, std::string event = {},
        std::string movement = {})
        : frame(frame), x(x), y(y), skew(skew), display(display), easing(easing), event(std::move(event)),
          movement(std::move(movement)) {}
    int frame;
    // The single skew is written to both skewX and skewY by track(); a test that needs a pair with
    // opposite signs has to change the frames afterwards.
    float x, y, skew;
    // Index into the display list given to bone(): 0 is its first entry.
    int display;
    int easing;
    std::string event;
    // Name of a movement that the bone's nested armature starts at this key frame; empty starts
    // none.
    std::string movement;
};

class ArmatureNodeTest : public ::testing::Test {
protected:
    // A failed ASSERT here, or in makeSheet, keeps gtest from running the test body, so tests can
    // use the stage and scene unchecked.
    void SetUp() override {
        ge::setLogToStdout(false);
        ASSERT_TRUE(stage.ok()) << stage.error();
        // The same interval as the default dt of step(), so a drawn frame and a manual update
        // advance a movement equally.
        stage.director->setAnimationInterval(1.0 / 60.0);
        scene = stage.runScene();
        makeSheet();
    }
    // Several tests register the same names, such as "hero"; without this a record could be found
    // by a later test that never made it.
    void TearDown() override { studio::ArmatureDataManager::destroyInstance(); }

    void makeSheet() {
        std::vector<uint8_t> pixels(8 * 8 * 4);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Four bytes a pixel, rows of eight: x 5, y 2 starts at byte (2 * 8 + 5) * 4 = 84.
                uint8_t* p = &pixels[static_cast<size_t>((y * 8 + x) * 4)];
                p[0] = x < 4 ? 255 : 0;
                p[1] = 0;
                p[2] = x < 4 ? 0 : 255;
                p[3] = 255;
            }
        }
        auto* texture = new ge::Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), ge::PixelFormat::RGBA8888,
                                          8, 8, ge::Size(8, 8)));
        auto* cache = ge::SpriteFrameCache::getInstance();
        cache->addSpriteFrame(ge::SpriteFrame::createWithTexture(texture, ge::Rect(0, 0, 4, 8)), "body.png");
        cache->addSpriteFrame(ge::SpriteFrame::createWithTexture(texture, ge::Rect(4, 0, 4, 8)), "arm.png");
        // Gives up the reference held since new; from here on the texture lives through the sprite
        // frames cut from it.
        texture->release();
    }

    static studio::BoneData* bone(const std::string& name, const std::string& parent, float x, float y, int z,
                                  const std::vector<std::string>& displays) {
        auto* record = studio::BoneData::create();
        record->name = name;
        record->parentName = parent;
        record->x = x;
        record->y = y;
        record->zOrder = z;
        for (const std::string& display : displays) {
            studio::DisplayData* data = nullptr;
            // rfind with position 0 can match only at the start, so this is a prefix test; the
            // prefix is 9 characters long, and "armature:sword" leaves "sword".
            if (display.rfind("armature:", 0) == 0) {
                data = studio::ArmatureDisplayData::create();
                data->displayName = display.substr(9);
            } else {
                data = studio::SpriteDisplayData::create();
                data->displayName = display;
            }
            record->addDisplayData(data);
        }
        return record;
    }

    // The track finds its bone by name. The delay is a share of the track, not a frame count: 0.5
    // starts halfway through.
    static studio::MovementBoneData* track(const std::string& boneName, const std::vector<Key>& keys, float delay = 0) {
        auto* t = studio::MovementBoneData::create();
        t->name = boneName;
        t->delay = delay;
        for (const Key& key : keys) {
            auto* frame = studio::FrameData::create();
            frame->frameIndex = key.frame;
            frame->x = key.x;
            frame->y = key.y;
            frame->skewX = key.skew;
            frame->skewY = key.skew;
            frame->displayIndex = key.display;
            frame->easing = key.easing;
            frame->eventName = key.event;
            frame->movementName = key.movement;
            t->addFrameData(frame);
        }
        return t;
    }

    static studio::MovementData* movement(const std::string& name, int duration, int transition, bool loop,
                                          const std::vector<studio::MovementBoneData*>& tracks) {
        auto* m = studio::MovementData::create();
        m->name = name;
        m->duration = duration;
        m->transitionFrames = transition;
        m->loop = loop;
        for (auto* t : tracks) m->addMovementBoneData(t);
        return m;
    }

    // Registers an armature (version 0.3: frames are offsets from the rest
    // values) and its movements, the first one first.
    static void registerArmature(const std::string& name, const std::vector<studio::BoneData*>& bones,
                                 const std::vector<studio::MovementData*>& movements, float version = 0.3f) {
        auto* armature = studio::ArmatureData::create();
        armature->name = name;
        armature->version = version;
        for (auto* b : bones) armature->addBoneData(b);
        auto* animation = studio::AnimationData::create();
        animation->name = name;
        for (auto* m : movements) animation->addMovement(m);
        auto* manager = studio::ArmatureDataManager::getInstance();
        // Both records share the name because Armature::create is given just one.
        manager->addArmatureData(name, armature);
        manager->addAnimationData(name, animation);
    }

    static void registerTexture(const std::string& name, float width, float height) {
        auto* texture = studio::TextureData::create();
        texture->name = name;
        texture->width = width;
        texture->height = height;
        studio::ArmatureDataManager::getInstance()->addTextureData(name, texture);
    }

    // "hero": root "body" (red, z 0) and its child "arm" (blue, z 1) at rest
    // 4 points right of it; "walk": 10 frames, 5 of transition, no loop, the
    // body moving from x 0 to 90 while the arm stays.
    static void registerHero() {
        registerTexture("body", 4, 8);
        registerTexture("arm", 4, 8);
        registerArmature("hero", {bone("body", "", 0, 0, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                         {movement("walk", 10, 5, false,
                                   {track("body", {{0, 0, 0}, {9, 90, 0}}), track("arm", {{0}, {9}})})});
    }

    // n updates of one frame each.
    static void step(studio::Armature* armature, int n, float dt = 1.0f / 60.0f) {
        // Updates the armature directly, so it need not be in the scene.
        for (int i = 0; i < n; ++i) armature->update(dt);
    }

    ge::test::WindowStage stage{64, 64};
    // Borrowed from the stage; nothing here releases it.
    ge::Scene* scene = nullptr;
};

}  // namespace ge::test
