/*
 * Creates, copies and links the armature records and works out the distances a tween covers. A
 * tween record is filled by subtracting one record from another, so its fields then hold
 * differences and not a pose. An overriding copy runs its base's copy first and adds its own
 * fields when the source has the matching type. Bones, tracks and movements are stored under the
 * name they carry at that moment, so the name must be set before the record is added to its
 * parent.
 */
#include "armature/ArmatureData.h"

#include <algorithm>

namespace studio {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr float kTwoPiF = 6.2831855f;

// A skew brought into (-pi, pi]: one full turn at most each way.
float limitSkew(float skew) {
    // The second test also sees the result of the first. A skew of 4.0 becomes about -2.283. The
    // float nearest pi lies just above the double kPi, so it drops to -3.1415927, falls below -kPi
    // and is brought back to +3.1415927.
    if (static_cast<double>(skew) > kPi) skew += -kTwoPiF;
    if (static_cast<double>(skew) < -kPi) skew += kTwoPiF;
    return skew;
}
}  // namespace

BaseData* BaseData::create() { return ge::createWith<BaseData>(); }

void BaseData::copy(const BaseData* other) {
    if (!other) return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotation = other->tweenRotation;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::computeDifference(const BaseData* from, const BaseData* to, bool limit) {
    if (!from || !to) return;
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // The record's own flag counts too: once a reused tween record has had a colour, it goes on
    // computing channel differences. These can be negative, for example 55 - 255 = -200.
    if (hasColor || from->hasColor || to->hasColor) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    if (limit) {
        skewX = limitSkew(skewX);
        skewY = limitSkew(skewY);
    }

    // Added after the limit, which would otherwise take a full turn away again. The two skews move
    // in opposite directions: a tweenRotation of 1 adds about 6.283 to skewX and takes as much
    // from skewY.
    if (to->tweenRotation != 0.0f) {
        const double turn = static_cast<double>(to->tweenRotation) * kPi * 2.0;
        skewX = static_cast<float>(skewX + turn);
        skewY = static_cast<float>(skewY - turn);
    }
}

void BaseData::setColor(const ge::Color4B& color) {
    a = color.a;
    r = color.r;
    g = color.g;
    b = color.b;
}

ge::Color4B BaseData::getColor() const {
    // The casts keep the low eight bits, so channels must be within 0 to 255 to come back
    // unchanged; 300 would give 44.
    return ge::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                       static_cast<uint8_t>(a));
}

DisplayData* DisplayData::create() { return ge::createWith<DisplayData>(); }

std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
    const size_t dot = displayName.rfind('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(const DisplayData* other) {
    if (!other) return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return ge::createWith<SpriteDisplayData>(); }

void SpriteDisplayData::copy(const DisplayData* other) {
    DisplayData::copy(other);
    // A source of another display type still passes on its name and type, while the skin here
    // stays as it was. A null source changes nothing.
    if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(other)) skin.copy(&sprite->skin);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return ge::createWith<ArmatureDisplayData>(); }

ParticleDisplayData* ParticleDisplayData::create() { return ge::createWith<ParticleDisplayData>(); }

BoneData* BoneData::create() { return ge::createWith<BoneData>(&BoneData::init); }

void BoneData::addDisplayData(DisplayData* display) { displays.pushBack(display); }

DisplayData* BoneData::getDisplayData(int index) const {
    // The sign is tested before the cast, because -1 as a size_t would be a huge index.
    return index < 0 ? nullptr : displays.at(static_cast<size_t>(index));
}

ArmatureData* ArmatureData::create() { return ge::createWith<ArmatureData>(&ArmatureData::init); }

void ArmatureData::addBoneData(BoneData* bone) {
    if (bone) bones.insert(bone->name, bone);
}

FrameData* FrameData::create() { return ge::createWith<FrameData>(); }

void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame) return;
    displayIndex = frame->displayIndex;
    duration = frame->duration;
    easing = frame->easing;
    easingParamCount = frame->easingParamCount;
    easingParams.reset();
    // The parameters are copied into an array of this frame's own. A source with a count but no
    // array ends up with count 0, so a positive count means there is an array to read.
    if (easingParamCount > 0 && frame->easingParams) {
        easingParams = std::make_unique<float[]>(easingParamCount);
        std::copy_n(frame->easingParams.get(), easingParamCount, easingParams.get());
    } else {
        easingParamCount = 0;
    }
    blendFunc = frame->blendFunc;
    tweened = frame->tweened;
}

MovementBoneData* MovementBoneData::create() { return ge::createWith<MovementBoneData>(&MovementBoneData::init); }

void MovementBoneData::addFrameData(FrameData* frame) { frames.pushBack(frame); }

FrameData* MovementBoneData::getFrameData(int index) const {
    return index < 0 ? nullptr : frames.at(static_cast<size_t>(index));
}

MovementData* MovementData::create() { return ge::createWith<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* track) {
    if (track) boneMovements.insert(track->name, track);
}

AnimationData* AnimationData::create() { return ge::createWith<AnimationData>(); }

void AnimationData::addMovement(MovementData* movement) {
    if (!movement) return;
    movements.insert(movement->name, movement);
    // The list keeps the order of addition and grows on each call, so a name added twice appears
    // twice here but once in the map.
    movementNames.push_back(movement->name);
}

ContourData* ContourData::create() { return ge::createWith<ContourData>(&ContourData::init); }

TextureData* TextureData::create() { return ge::createWith<TextureData>(&TextureData::init); }

void TextureData::addContourData(ContourData* contour) { contours.pushBack(contour); }

ContourData* TextureData::getContourData(int index) const {
    return index < 0 ? nullptr : contours.at(static_cast<size_t>(index));
}

}  // namespace studio
