/*
 * Key frames of an editor animation, each holding one value, or group of values, for the node it
 * is bound to. Entering a tweening kind writes its own value to the node and stores the difference
 * to the next key frame; apply then adds a share of that difference, so onEnter has to run before
 * apply. The other kinds that act on entry change the node, or raise an event, in one step. Clones
 * are built by create, then given the value and last the base properties.
 */
#include "studio-timeline/Frame.h"

#include <new>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio-timeline/ActionTimeline.h"
#include "studio-timeline/Timeline.h"

namespace studio::timeline {

namespace {

// Returns null when memory runs out, which is why the clone methods test the result. The frame
// comes back autoreleased, so whoever wants to keep it must retain it.
template <class T>
T* makeFrame() {
    T* frame = new (std::nothrow) T();
    if (frame) frame->autorelease();
    return frame;
}

// The next key frame when it is of the same class (a timeline may be given
// mixed frames by a script: those do not tween).
template <class T>
const T* nextOfSameKind(Frame* next) {
    // A null next frame also casts to null, so the last key of a timeline and a neighbour of
    // another kind end alike: the differences stay zero and the value holds.
    return dynamic_cast<const T*>(next);
}

}  // namespace

// The event climbs from frame to timeline to action, whose listener receives this frame. A frame
// outside a timeline, or in a timeline that no action holds, raises nothing.
void Frame::raiseEvent() {
    if (_timeline && _timeline->getActionTimeline()) _timeline->getActionTimeline()->raiseFrameEvent(this);
}

// The index is stored before the timeline is told, so the timeline already sees the new place.
// Moving to the same index tells it nothing.
void Frame::moveTo(unsigned int frameIndex) {
    if (frameIndex == _frameIndex) return;
    _frameIndex = frameIndex;
    if (_timeline) _timeline->frameIndexChanged();
}

// Goes through moveTo rather than writing the index, so that a frame already in a timeline reports
// its change of place. Node and timeline are not copied.
void Frame::copyBaseProperties(const Frame* other) {
    if (!other) return;
    moveTo(other->_frameIndex);
    _tween = other->_tween;
}

// ------------------------------------------------------------------ visible

VisibleFrame* VisibleFrame::create() { return makeFrame<VisibleFrame>(); }

void VisibleFrame::onEnter(Frame*, int) {
    if (_node) _node->setVisible(_visible);
}

Frame* VisibleFrame::clone() {
    VisibleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setVisible(_visible);
    frame->copyBaseProperties(this);
    return frame;
}

// ------------------------------------------------------------------ texture

TextureFrame* TextureFrame::create() { return makeFrame<TextureFrame>(); }

// The cast is made once per binding. A node that is not a sprite, or null, leaves _sprite null,
// and onEnter then does nothing.
void TextureFrame::setNode(ge::Node* node) {
    Frame::setNode(node);
    _sprite = dynamic_cast<ge::Sprite*>(node);
}

// Resolves the name now, so that a file is loaded here and not in the middle of playback. The
// sprite frame cache is asked first and the file system second, so at most one of _spriteFrame and
// _texture is set; both are cleared first, lest the image of the former name remain.
void TextureFrame::setTextureName(const std::string& textureName) {
    _textureName = textureName;
    _spriteFrame = nullptr;
    _texture = nullptr;
    if (textureName.empty()) return;
    ge::SpriteFrameCache* frames = ge::SpriteFrameCache::getInstance();
    if (ge::SpriteFrame* frame = frames ? frames->getSpriteFrameByName(textureName) : nullptr) {
        _spriteFrame = frame;
        return;
    }
    ge::FileUtils* files = ge::FileUtils::getInstance();
    ge::Director* director = ge::Director::getInstance();
    ge::TextureCache* textures = director ? director->getTextureCache() : nullptr;
    if (files && textures && files->isFileExist(textureName)) _texture = textures->addImage(textureName);
}

// The cache is asked again on each entry, so a sprite frame registered after the name was set is
// still found and wins over the held one. The held frame serves when the cache no longer has the
// name.
void TextureFrame::onEnter(Frame*, int) {
    if (!_sprite || _textureName.empty()) return;
    ge::SpriteFrameCache* cache = ge::SpriteFrameCache::getInstance();
    ge::SpriteFrame* frame = cache ? cache->getSpriteFrameByName(_textureName) : nullptr;
    if (!frame) frame = _spriteFrame.get();
    if (frame) {
        _sprite->setSpriteFrame(frame);
        return;
    }
    // A name that resolved to nothing shows nothing.
    ge::Texture2D* texture = _texture.get();
    _sprite->setTexture(texture);
    // An earlier key may have left the rect of a sprite frame, which would cut a wrong piece out
    // of this texture, so the rect is reset to the whole image.
    _sprite->setTextureRect(ge::Rect(ge::Vec2::ZERO, texture ? texture->getContentSize() : ge::Size::ZERO));
}

// Copies the resolved images directly; going through setTextureName would repeat the lookup and
// perhaps the load.
Frame* TextureFrame::clone() {
    TextureFrame* frame = create();
    if (!frame) return nullptr;
    frame->_textureName = _textureName;
    frame->_spriteFrame = _spriteFrame;
    frame->_texture = _texture;
    frame->copyBaseProperties(this);
    return frame;
}

// ----------------------------------------------------------------- rotation

RotationFrame* RotationFrame::create() { return makeFrame<RotationFrame>(); }

// The difference is cleared on each entry because the next key may have changed since the last
// one. It is a plain subtraction and takes no shorter way round: from 350 to 10 gives -340, so
// halfway the node stands at 180.
void RotationFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setRotation(_rotation);
    _betweenRotation = 0.0f;
    if (_tween) {
        if (const auto* next = nextOfSameKind<RotationFrame>(nextFrame)) _betweenRotation = next->_rotation - _rotation;
    }
}

// Starts from the key's own value, not from the node's present one, so repeated calls do not add
// up.
void RotationFrame::apply(float percent) {
    if (_node && _tween && _betweenRotation != 0.0f) _node->setRotation(_rotation + _betweenRotation * percent);
}

Frame* RotationFrame::clone() {
    RotationFrame* frame = create();
    if (!frame) return nullptr;
    frame->setRotation(_rotation);
    frame->copyBaseProperties(this);
    return frame;
}

// --------------------------------------------------------------------- skew

SkewFrame* SkewFrame::create() { return makeFrame<SkewFrame>(); }

// Uses _node unchecked; onEnter and apply test it first.
void SkewFrame::setOnNode(float x, float y) {
    _node->setSkewX(x);
    _node->setSkewY(y);
}

void SkewFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) return;
    setOnNode(_skewX, _skewY);
    _betweenSkewX = _betweenSkewY = 0.0f;
    if (_tween) {
        if (const auto* next = nextOfSameKind<SkewFrame>(nextFrame)) {
            _betweenSkewX = next->_skewX - _skewX;
            _betweenSkewY = next->_skewY - _skewY;
        }
    }
}

void SkewFrame::apply(float percent) {
    // Skipped only when both axes stand still; if one moves, both are written.
    if (!_node || !_tween || (_betweenSkewX == 0.0f && _betweenSkewY == 0.0f)) return;
    setOnNode(_skewX + _betweenSkewX * percent, _skewY + _betweenSkewY * percent);
}

Frame* SkewFrame::clone() {
    SkewFrame* frame = create();
    if (!frame) return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyBaseProperties(this);
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() { return makeFrame<RotationSkewFrame>(); }

// The values live in the skew fields but go to the node's rotation skew. The node must not be null
// here either.
void RotationSkewFrame::setOnNode(float x, float y) {
    _node->setRotationSkewX(x);
    _node->setRotationSkewY(y);
}

// Needs its own clone, since the one of SkewFrame creates a plain SkewFrame, which writes skew
// instead.
Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* frame = create();
    if (!frame) return nullptr;
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyBaseProperties(this);
    return frame;
}

// ----------------------------------------------------------------- position

PositionFrame* PositionFrame::create() { return makeFrame<PositionFrame>(); }

void PositionFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setPosition(_position);
    _betweenX = _betweenY = 0.0f;
    if (_tween) {
        if (const auto* next = nextOfSameKind<PositionFrame>(nextFrame)) {
            _betweenX = next->_position.x - _position.x;
            _betweenY = next->_position.y - _position.y;
        }
    }
}

// With x going from 10 to 30, _betweenX is 20 and a percent of 0.25 puts the node at 15.
void PositionFrame::apply(float percent) {
    if (!_node || !_tween || (_betweenX == 0.0f && _betweenY == 0.0f)) return;
    _node->setPosition(ge::Vec2(_position.x + _betweenX * percent, _position.y + _betweenY * percent));
}

Frame* PositionFrame::clone() {
    PositionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setPosition(_position);
    frame->copyBaseProperties(this);
    return frame;
}

// -------------------------------------------------------------------- scale

ScaleFrame* ScaleFrame::create() { return makeFrame<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    _betweenScaleX = _betweenScaleY = 0.0f;
    if (_tween) {
        if (const auto* next = nextOfSameKind<ScaleFrame>(nextFrame)) {
            _betweenScaleX = next->_scaleX - _scaleX;
            _betweenScaleY = next->_scaleY - _scaleY;
        }
    }
}

void ScaleFrame::apply(float percent) {
    if (!_node || !_tween || (_betweenScaleX == 0.0f && _betweenScaleY == 0.0f)) return;
    _node->setScaleX(_scaleX + _betweenScaleX * percent);
    _node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::clone() {
    ScaleFrame* frame = create();
    if (!frame) return nullptr;
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->copyBaseProperties(this);
    return frame;
}

// ------------------------------------------------------------- anchor point

AnchorPointFrame* AnchorPointFrame::create() { return makeFrame<AnchorPointFrame>(); }

// The next frame is ignored, so the anchor point jumps from key to key.
void AnchorPointFrame::onEnter(Frame*, int) {
    if (_node) _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAnchorPoint(_anchorPoint);
    frame->copyBaseProperties(this);
    return frame;
}

// ------------------------------------------------------------- inner action

InnerActionFrame* InnerActionFrame::create() { return makeFrame<InnerActionFrame>(); }

Frame* InnerActionFrame::clone() {
    InnerActionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setInnerActionType(_innerActionType);
    frame->setStartFrameIndex(_startFrameIndex);
    frame->copyBaseProperties(this);
    return frame;
}

// -------------------------------------------------------------------- color

ColorFrame* ColorFrame::create() { return makeFrame<ColorFrame>(); }

void ColorFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) return;
    _node->setOpacity(_alpha);
    _node->setColor(_color);
    _betweenAlpha = _betweenRed = _betweenGreen = _betweenBlue = 0;
    if (_tween) {
        if (const auto* next = nextOfSameKind<ColorFrame>(nextFrame)) {
            // Subtracted as int because a channel may fall: alpha 200 to 50 gives -150, which a
            // uint8_t could not hold.
            _betweenAlpha = static_cast<int>(next->_alpha) - static_cast<int>(_alpha);
            _betweenRed = static_cast<int>(next->_color.r) - static_cast<int>(_color.r);
            _betweenGreen = static_cast<int>(next->_color.g) - static_cast<int>(_color.g);
            _betweenBlue = static_cast<int>(next->_color.b) - static_cast<int>(_color.b);
        }
    }
}

void ColorFrame::apply(float percent) {
    if (!_node || !_tween) return;
    if (_betweenAlpha == 0 && _betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0) return;
    // The fraction is cut off, not rounded: 200 with a difference of -150 at 0.25 is 162.5 and
    // becomes 162. For a percent from 0 to 1 the result lies between the two keys and fits the
    // byte.
    auto channel = [percent](uint8_t from, int between) {
        const float value = static_cast<float>(from) + static_cast<float>(between) * percent;
        return static_cast<uint8_t>(static_cast<int>(value));
    };
    _node->setOpacity(channel(_alpha, _betweenAlpha));
    _node->setColor(ge::Color3B(channel(_color.r, _betweenRed), channel(_color.g, _betweenGreen),
                                channel(_color.b, _betweenBlue)));
}

Frame* ColorFrame::clone() {
    ColorFrame* frame = create();
    if (!frame) return nullptr;
    frame->setAlpha(_alpha);
    frame->setColor(_color);
    frame->copyBaseProperties(this);
    return frame;
}

// -------------------------------------------------------------------- event

EventFrame* EventFrame::create() {
    EventFrame* frame = makeFrame<EventFrame>();
    if (frame) frame->init();
    return frame;
}

bool EventFrame::init() {
    // copyBaseProperties does not carry this flag; a clone has it because create calls init.
    _enterWhenPassed = true;
    return true;
}

// Raised only once playback has reached the frame: an event at 10 fires when entered at 10 or 12,
// but not at 5.
void EventFrame::onEnter(Frame*, int currentFrameIndex) {
    if (_frameIndex <= static_cast<unsigned int>(currentFrameIndex)) raiseEvent();
}

Frame* EventFrame::clone() {
    EventFrame* frame = create();
    if (!frame) return nullptr;
    frame->setEvent(_event);
    frame->copyBaseProperties(this);
    return frame;
}

// ------------------------------------------------------------------ z order

ZOrderFrame* ZOrderFrame::create() { return makeFrame<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame*, int) {
    if (_node) _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* frame = create();
    if (!frame) return nullptr;
    frame->setZOrder(_zOrder);
    frame->copyBaseProperties(this);
    return frame;
}

}  // namespace studio::timeline
