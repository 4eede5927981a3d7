/*
 * Builds sprite frames and keeps the point and pixel copies of their geometry in step. The short
 * factories and inits take a rectangle in points, convert it and hand it to the long inits, which
 * work in pixels and store through the pixel setters. A frame gets its texture either directly or
 * by a file name that getTexture looks up when asked. The content scale factor is read at the
 * moment of each conversion, so values stored earlier do not follow a later change of the factor.
 */
#include "scene/SpriteFrame.h"

#include "core/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge {
namespace {

float scaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// With a factor of 2, the rectangle at (10, 20) of size 30x40 becomes (20, 40) of size 60x80;
// rectToPoints turns it back.
Rect rectToPixels(const Rect& rect) {
    const float f = scaleFactor();
    return Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f);
}
// Divides by the content scale factor, which therefore must not be zero.
Rect rectToPoints(const Rect& rect) {
    const float f = scaleFactor();
    return Rect(rect.origin.x / f, rect.origin.y / f, rect.size.width / f, rect.size.height / f);
}
Vec2 pointToPixels(const Vec2& point) { return point * scaleFactor(); }
Vec2 pixelsToPoint(const Vec2& point) { return point / scaleFactor(); }
Size sizeToPixels(const Size& size) { return size * scaleFactor(); }
Size pixelsToSize(const Size& size) { return size / scaleFactor(); }

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return createWith<SpriteFrame>([&](SpriteFrame* frame) { return frame->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    return createWith<SpriteFrame>([&](SpriteFrame* frame) {
        return frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWith<SpriteFrame>([&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    return createWith<SpriteFrame>(
        [&](SpriteFrame* frame) { return frame->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() = default;

// The overloads differ in unit as well as in length: this one takes points. Passing the
// rectangle's own size as the original size, with offset zero, describes a frame that was not
// trimmed.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect rectInPixels = rectToPixels(rect);
    return initWithTexture(texture, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

// A null texture is accepted. The file name is left as it was, and getTexture prefers the texture
// when both are set.
bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    setTexture(texture);
    setRectInPixels(rectInPixels);
    _rotated = rotated;
    setOffsetInPixels(offsetInPixels);
    setOriginalSizeInPixels(originalSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    const Rect rectInPixels = rectToPixels(rect);
    return initWithTextureFilename(filename, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Drops a texture from an earlier init, since getTexture would otherwise return it and ignore
    // the new file name. The file itself is not opened here.
    setTexture(nullptr);
    _textureFilename = filename;
    setRectInPixels(rectInPixels);
    _rotated = rotated;
    setOffsetInPixels(offsetInPixels);
    setOriginalSizeInPixels(originalSizeInPixels);
    return true;
}

// Each setter of this kind writes both copies; assigning one member alone would leave points and
// pixels disagreeing.
void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = rectToPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = rectToPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    _offsetInPixels = pointToPixels(offset);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    _offset = pixelsToPoint(offsetInPixels);
}

void SpriteFrame::setOriginalSize(const Size& originalSize) {
    _originalSize = originalSize;
    _originalSizeInPixels = sizeToPixels(originalSize);
}

void SpriteFrame::setOriginalSizeInPixels(const Size& originalSizeInPixels) {
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = pixelsToSize(originalSizeInPixels);
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture) return _texture.get();
    // Asked again on each call while no texture is set, because the result is not kept in the
    // frame.
    if (!_textureFilename.empty()) return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    return createWith<SpriteFrame>([this](SpriteFrame* frame) {
        // This init clears the texture, so setTexture has to come after it; the other way round
        // the clone would lose its texture. The pixel values are copied and the point values
        // worked out again from them.
        const bool made = frame->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                                         _originalSizeInPixels);
        frame->setTexture(_texture.get());
        return made;
    });
}

}  // namespace ge
