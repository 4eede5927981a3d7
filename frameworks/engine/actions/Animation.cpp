/*
 * Keeps a list of frames with its timing and loop count, plus a running total of delay units. The
 * total must match the list, so whatever changes _frames has to change _totalDelayUnits too.
 * Frames from files, textures or sprite frame lists all pass through addSpriteFrame, which wraps
 * each in an AnimationFrame of one unit.
 */
#include "actions/Animation.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"

namespace ge {

// --- AnimationFrame ---

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    return createWith<AnimationFrame>([&](AnimationFrame* frame) {
        frame->setSpriteFrame(spriteFrame);
        frame->_delayUnits = delayUnits;
        frame->_userInfo = userInfo;
        return true;
    });
}

AnimationFrame::~AnimationFrame() = default;

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) { _spriteFrame = frame; }

// The sprite frame is cloned as well, so the copy can be given changes of its own; a missing one
// stays missing.
AnimationFrame* AnimationFrame::clone() const {
    return create(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
}

// --- Animation ---

Animation* Animation::create() {
    return createWith<Animation>(&Animation::init);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    return createWith<Animation>(&Animation::initWithAnimationFrames, frames, delayPerUnit, loops);
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    return createWith<Animation>(&Animation::initWithSpriteFrames, frames, delay, loops);
}

// An empty animation with no delay and one loop, ready for frames to be added.
bool Animation::init() { return initWithSpriteFrames(Vector<SpriteFrame*>(), 0.0f, 1); }

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // Starts from zero so that a second initialisation doesn't add to the old total. Units of 1, 2
    // and 1 give 4.
    _totalDelayUnits = 0.0f;
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    _frames.clear();
    _totalDelayUnits = 0.0f;
    // Null entries are logged and left out, so the animation can hold fewer frames than the list.
    for (SpriteFrame* frame : frames) addSpriteFrame(frame);
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("ge: Animation::addSpriteFrame: no sprite frame");
        return;
    }
    _frames.pushBack(AnimationFrame::create(frame, 1.0f, ValueMap()));
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture) {
        log("ge: Animation: cannot load the frame image '%s'", filename.c_str());
        return;
    }
    // The rectangle starts at the origin and has the texture's content size, so the frame shows
    // the whole image.
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    if (!texture) {
        log("ge: Animation::addSpriteFrameWithTexture: no texture");
        return;
    }
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const {
    return createWith<Animation>([this](Animation* copy) {
        // Hands over the same AnimationFrame pointers without cloning them, so a change to one of
        // those frames shows in both animations. The total is summed again there.
        const bool made = copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
        // The initialiser doesn't take this flag, so it's copied on its own.
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
        return made;
    });
}

}  // namespace ge
