#pragma once
// The armature the armature benchmarks play: a chain-like tree of bones each
// showing one sprite frame, with a looping walk that moves and turns them.
#include <string>

#include "armature/ArmatureDataManager.h"

namespace ge::bench {

// Registers armature and animation `name`: bone i under bone i / 2, 3 points
// out, each showing the sprite frame `frameName`; "walk" (30 frames, looping)
// moves and turns every bone through key frames 0, 15 and 29.
inline void registerWalkingArmature(const std::string& name, const std::string& frameName, int bones) {
    auto* armature = ::studio::ArmatureData::create();
    armature->name = name;
    armature->version = 0.3f;
    auto* walk = ::studio::MovementData::create();
    walk->name = "walk";
    walk->duration = 30;
    walk->loop = true;
    for (int i = 0; i < bones; ++i) {
        auto* bone = ::studio::BoneData::create();
        bone->name = "b" + std::to_string(i);
        bone->parentName = i ? "b" + std::to_string(i / 2) : "";
        bone->x = i ? 3.0f : 0.0f;
        bone->zOrder = i;
        auto* display = ::studio::SpriteDisplayData::create();
        display->displayName = frameName;
        bone->addDisplayData(display);
        armature->addBoneData(bone);
        auto* track = ::studio::MovementBoneData::create();
        track->name = bone->name;
        for (int frame : {0, 15, 29}) {
            auto* key = ::studio::FrameData::create();
            key->frameIndex = frame;
            key->x = frame == 15 ? 2.0f : 0.0f;
            key->skewX = key->skewY = frame == 15 ? 0.3f : 0.0f;
            track->addFrameData(key);
        }
        walk->addMovementBoneData(track);
    }
    auto* animation = ::studio::AnimationData::create();
    animation->name = name;
    animation->addMovement(walk);
    auto* manager = ::studio::ArmatureDataManager::getInstance();
    manager->addArmatureData(name, armature);
    manager->addAnimationData(name, animation);
}

}  // namespace ge::bench
