/*
 * Actions that swap a sprite's frame, play a sound effect, turn a node to an absolute angle, or
 * jump an interval action straight to its end. The frame and sound actions do their work in update
 * and ignore the progress passed in. The three rotations share one start and update path in
 * SBRotateTo, and the X and Y variants replace just the angle accessors. A rotation needs
 * startWithTarget before update, because that call fixes the angles update interpolates between.
 */
#include "scenebuilder/SBSequence.h"

#include "audio/SimpleAudioEngine.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace scenebuilder {

SBSetSpriteFrame* SBSetSpriteFrame::create(ge::SpriteFrame* spriteFrame) {
    return ge::createWith<SBSetSpriteFrame>([&](SBSetSpriteFrame* action) {
        action->_spriteFrame = spriteFrame;
        return true;
    });
}

// A target that is not a sprite, or a null frame, makes this do nothing.
void SBSetSpriteFrame::update(float /*time*/) {
    auto* sprite = dynamic_cast<ge::Sprite*>(_target.get());
    if (sprite && _spriteFrame) sprite->setSpriteFrame(_spriteFrame.get());
}

SBSetSpriteFrame* SBSetSpriteFrame::clone() const { return create(_spriteFrame.get()); }
// The frame being replaced is not recorded, so reversing sets the same frame again.
SBSetSpriteFrame* SBSetSpriteFrame::reverse() const { return clone(); }

SBSoundEffect* SBSoundEffect::create(const std::string& soundFile, float pitch, float pan, float gain) {
    return ge::createWith<SBSoundEffect>([&](SBSoundEffect* action) {
        action->_soundFile = soundFile;
        action->_pitch = pitch;
        action->_pan = pan;
        action->_gain = gain;
        return true;
    });
}

void SBSoundEffect::update(float /*time*/) {
    simpleaudio::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, 1.0f, 0.0f, 1.0f);
}

SBSoundEffect* SBSoundEffect::clone() const { return create(_soundFile, _pitch, _pan, _gain); }
SBSoundEffect* SBSoundEffect::reverse() const { return clone(); }

template <typename T>
T* SBRotateTo::createRotation(float duration, float angle) {
    return ge::createWith<T>([&](T* action) {
        action->_dstAngle = angle;
        return action->initWithDuration(duration);
    });
}

SBRotateTo* SBRotateTo::create(float duration, float angle) { return createRotation<SBRotateTo>(duration, angle); }
SBRotateXTo* SBRotateXTo::create(float duration, float angle) { return createRotation<SBRotateXTo>(duration, angle); }
SBRotateYTo* SBRotateYTo::create(float duration, float angle) { return createRotation<SBRotateYTo>(duration, angle); }

void SBRotateTo::startWithTarget(ge::Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start rather than at creation, so the turn begins from wherever the node then
    // stands.
    _startAngle = target ? getAngle(target) : 0.0f;
    // The difference is not wrapped to the shorter way round: from 350 to 10 it is -340, so
    // halfway the angle is 180.
    _diffAngle = _dstAngle - _startAngle;
}

void SBRotateTo::update(float time) {
    if (_target) setAngle(_target, _startAngle + _diffAngle * time);
}

// The start angle is left out, since the copy reads its own when it starts.
SBRotateTo* SBRotateTo::clone() const { return create(_duration, _dstAngle); }
SBRotateXTo* SBRotateXTo::clone() const { return create(_duration, _dstAngle); }
SBRotateYTo* SBRotateYTo::clone() const { return create(_duration, _dstAngle); }

float SBRotateTo::getAngle(ge::Node* node) const { return node->getRotation(); }
void SBRotateTo::setAngle(ge::Node* node, float angle) const { node->setRotation(angle); }
float SBRotateXTo::getAngle(ge::Node* node) const { return node->getRotationSkewX(); }
void SBRotateXTo::setAngle(ge::Node* node, float angle) const { node->setRotationSkewX(angle); }
float SBRotateYTo::getAngle(ge::Node* node) const { return node->getRotationSkewY(); }
void SBRotateYTo::setAngle(ge::Node* node, float angle) const { node->setRotationSkewY(angle); }

SBEaseInstant* SBEaseInstant::create(ge::ActionInterval* action) {
    if (!action) return nullptr;
    return ge::createWith<SBEaseInstant>(&SBEaseInstant::initWithAction, action);
}

void SBEaseInstant::update(float time) {
    // Even time 0 gives the inner action progress 1, so its end state shows from the first update;
    // a negative time gives 0.
    if (_inner) updateHeld(_inner.get(), time < 0.0f ? 0.0f : 1.0f);
}

SBEaseInstant* SBEaseInstant::clone() const { return create(_inner.get()); }

SBEaseInstant* SBEaseInstant::reverse() const {
    if (!_inner) return nullptr;
    return create(_inner->reverse());
}

}  // namespace scenebuilder
