/*
 * Draws one image at any size by cutting it into up to nine sprites, or shows it whole when
 * slicing is off. Creators and initialisers funnel into the longest init, which hands the sprite
 * and its frame geometry to updateWithSprite. That stores the geometry, has createSlicedSprites
 * cut the pieces and sets the content size. Size changes just set a dirty flag; visit calls
 * prepareSlicesForVisit, which lays the pieces out before anything is drawn. Because the pieces
 * are not children, lifecycle, colour and opacity calls are passed on to them by hand.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge::ui {

namespace {

// Recognises the zero rectangle that callers pass as a marker: as a texture rectangle it stands
// for the whole texture, as cap insets for thirds. All four numbers must be near zero, so a
// rectangle at the origin with a real size does not match.
bool nearlyZero(const Rect& r) {
    return std::fabs(r.origin.x) <= FLT_EPSILON && std::fabs(r.origin.y) <= FLT_EPSILON &&
           std::fabs(r.size.width) <= FLT_EPSILON && std::fabs(r.size.height) <= FLT_EPSILON;
}

bool nearlyZero(const Size& s) { return std::fabs(s.width) <= FLT_EPSILON && std::fabs(s.height) <= FLT_EPSILON; }

// Rectangles that do not overlap give a size of zero on the axis that misses, and
// createSlicedSprites then makes no sprite for the piece.
Rect intersect(const Rect& a, const Rect& b) {
    const float x = std::max(a.origin.x, b.origin.x);
    const float y = std::max(a.origin.y, b.origin.y);
    const float right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float top = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Spans 0..10 and 12..20 give right - x = 10 - 12 = -2, which is clamped to 0 so that no
    // negative size gets out.
    return Rect(x, y, std::max(right - x, 0.0f), std::max(top - y, 0.0f));
}

// A rectangle of the untrimmed image moved into texture space.
Rect toTexture(const Rect& r, const Rect& untrimmed, bool rotated) {
    if (!rotated) return Rect(r.origin.x + untrimmed.origin.x, r.origin.y + untrimmed.origin.y, r.size.width, r.size.height);
    // A quarter turn after moving by (x + height, y) of the untrimmed rectangle.
    const float angle = 1.5707964f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The turn maps (px, py) to (tx - py, ty + px). With the untrimmed rectangle at (100, 50)
    // sized 40 x 20, tx is 120, and a piece at (0, 0) sized 10 x 5 covers x 115..120 and y 50..60.
    const float tx = untrimmed.origin.x + untrimmed.size.height;
    const float ty = untrimmed.origin.y;
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    const float xs[2] = {r.origin.x, r.origin.x + r.size.width};
    const float ys[2] = {r.origin.y, r.origin.y + r.size.height};
    // Turning changes which corner has the smallest coordinates, so all four are tried.
    for (float px : xs) {
        for (float py : ys) {
            minX = std::min(minX, tx + c * px - s * py);
            minY = std::min(minY, ty + s * px + c * py);
        }
    }
    // Width and height stay as they are in the upright image, although the area in the texture has
    // them exchanged. The rotated flag given to the sprite along with the rectangle accounts for
    // that.
    return Rect(minX, minY, r.size.width, r.size.height);
}

}  // namespace

Scale9Sprite::Scale9Sprite() = default;

// The pieces are outside the child list, so running ones have to be taken out of the scene here.
Scale9Sprite::~Scale9Sprite() { cleanupSlicedSprites(); }

// ---------------------------------------------------------------- creation

Scale9Sprite* Scale9Sprite::create() { return createWith<Scale9Sprite>([](Scale9Sprite* s) { return s->init(); }); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // initWithFile returns true even when the image cannot be loaded, so the getSprite test is
    // what turns that case into a failed creation.
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets) && s->getSprite(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) { return create(file, rect, Rect::ZERO); }

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return create(file, Rect::ZERO, capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect::ZERO, Rect::ZERO); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return createWith<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return createWithSpriteFrame(spriteFrame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    Scale9Sprite* sprite = createWithSpriteFrameName(name, Rect::ZERO);
    // A name that the frame cache does not know ends here too, not just a failed allocation.
    if (!sprite) log("Could not allocate Scale9Sprite()");
    return sprite;
}

// ---------------------------------------------------------------- initialisers

bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Sprite* sprite = Sprite::create(file);
    if (!sprite) {
        log("ge: Scale9Sprite: cannot load the image \"%s\"", file.c_str());
        // Returning before init leaves the current image, pieces, insets and size untouched.
        return true;
    }
    return init(sprite, rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) { return initWithFile(file, rect, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame || !spriteFrame->getTexture()) return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    if (!sprite) return false;
    // The frame's offset and original size go along with its rectangle so that the cut can be made
    // in the untrimmed image, not in the trimmed pixels.
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) { return initWithSpriteFrame(spriteFrame, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) { return initWithSpriteFrameName(name, Rect::ZERO); }

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Without trimming data the rectangle counts as the complete image. If it is the zero
    // rectangle, the original size is zero as well, and updateWithSprite replaces both with the
    // texture's size.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // A null sprite is accepted and gives an empty node with a true result, which init() relies
    // on. The result of updateWithSprite is not passed on either.
    if (sprite) updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // A null batch node leads to an empty node, not to a failure.
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// ---------------------------------------------------------------- updating

void Scale9Sprite::cleanupSlicedSprites() {
    // The nine fields and the list are emptied together: layout goes through the fields while
    // drawing goes through the list, so both must describe the same pieces.
    for (RefPtr<Sprite>* piece : {&_topLeftSprite, &_topSprite, &_topRightSprite, &_leftSprite, &_centerSprite,
                                  &_rightSprite, &_bottomLeftSprite, &_bottomSprite, &_bottomRightSprite}) {
        // A piece has no parent to call onExit for it. The check leaves out pieces that are not in
        // a running scene.
        if (*piece && (*piece)->isRunning()) (*piece)->onExit();
        *piece = nullptr;
    }
    _protectedChildren.clear();
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

void Scale9Sprite::appendHeldNodes(std::vector<const Node*>& held) const {
    if (_scale9Image) held.push_back(_scale9Image.get());
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // Comes before any change, so a refused sprite leaves the node as it was.
    if (!mayKeep(sprite, Keeping::Beside, "Scale9Sprite::updateWithSprite")) return false;
    // Read before the rebuild and applied again at the end, once the new pieces exist to receive
    // them.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();
    cleanupSlicedSprites();
    // setCapInsets and setScale9Enabled pass the held image back in, in which case the reference
    // is left alone.
    if (sprite != _scale9Image.get()) _scale9Image = sprite;
    // The old pieces are already gone at this point, so a false result from here on leaves the
    // node without slices.
    if (!_scale9Image) return false;
    SpriteFrame* frame = _scale9Image->getSpriteFrame();
    if (!frame) return false;

    Rect rect = textureRect;
    // The zero rectangle selects the whole texture: for a texture of 64 x 32 it becomes (0, 0, 64,
    // 32). Without a texture it stays empty.
    if (nearlyZero(rect)) {
        Texture2D* texture = _scale9Image->getTexture();
        const Size size = texture ? texture->getContentSize() : Size::ZERO;
        rect = Rect(0, 0, size.width, size.height);
    }
    Size size = originalSize;
    // Must follow the step above, since it takes over the size that may just have been read from
    // the texture.
    if (nearlyZero(size)) size = rect.size;

    // Keeps the insets as requested, while _capInsetsInternal is a working copy that
    // createSlicedSprites may replace with thirds. A later rebuild from _capInsets therefore still
    // sees the zero rectangle and works out thirds anew.
    _capInsets = capInsets;
    _spriteRect = rect;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _capInsetsInternal = capInsets;
    _scale9Image->setGrey(_brightState == State::GRAY);
    // Needs the fields stored above, because createSlicedSprites takes no arguments and reads them
    // all from the node.
    if (_scale9Enabled) createSlicedSprites();
    // Puts the node back to the image's original size and marks the layout dirty. Callers that
    // want to keep their size must set it again afterwards.
    setContentSize(size);
    // False on the first successful run, when there is no earlier set of pieces whose look has to
    // be carried over.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

// Works in the coordinates of the untrimmed image, where the cap insets are measured. Pieces are
// cut there, clipped to the pixels that exist and moved into texture space last.
void Scale9Sprite::createSlicedSprites() {
    if (!_scale9Image) return;
    Texture2D* texture = _scale9Image->getTexture();
    const float width = _originalSize.width;
    const float height = _originalSize.height;
    // Position of the trimmed pixels inside the untrimmed image. With an original width of 100, a
    // trimmed width of 80 and an offset of 3 it is ceil(3 + 10) = 13, so the pixels cover 13..93.
    const Vec2 offsetPosition(std::ceil(_offset.x + (width - _spriteRect.size.width) * 0.5f),
                              std::ceil(_offset.y + (height - _spriteRect.size.height) * 0.5f));
    if (nearlyZero(_capInsetsInternal)) _capInsetsInternal = Rect(width / 3.0f, height / 3.0f, width / 3.0f, height / 3.0f);

    // Where the untrimmed image would start in the texture: pixels stored at x = 200 that begin 13
    // into the image put its origin at 187.
    Rect untrimmed(_spriteRect.origin.x - offsetPosition.x, _spriteRect.origin.y - offsetPosition.y, width, height);
    // A rotated frame lies with its axes exchanged in the texture, so the offsets swap too. The
    // size stays upright because toTexture uses the height for its shift.
    if (_spriteFrameRotated) {
        untrimmed.origin.x = _spriteRect.origin.x - offsetPosition.y;
        untrimmed.origin.y = _spriteRect.origin.y - offsetPosition.x;
    }
    const Rect& cap = _capInsetsInternal;
    const float L = cap.origin.x;
    const float C = cap.size.width;
    // The last column and row take what is left: a width of 100 with a cap at 30 that is 40 wide
    // leaves 30.
    const float R = untrimmed.size.width - (L + C);
    const float T = cap.origin.y;
    const float M = cap.size.height;
    const float B = untrimmed.size.height - (T + M);
    Rect pieces[9] = {
        Rect(0, 0, L, T),         Rect(L, 0, C, T),         Rect(L + C, 0, R, T),
        Rect(0, T, L, M),         Rect(L, T, C, M),         Rect(L + C, T, R, M),
        Rect(0, T + M, L, B),     Rect(L, T + M, C, B),     Rect(L + C, T + M, R, B),
    };
    // Copied before clipping. Layout needs the full border sizes, or trimmed frames would have
    // their borders moved.
    const Rect topLeftBounds = pieces[0];
    const Rect centerBounds = pieces[4];
    const Rect bottomRightBounds = pieces[8];

    const Rect pixelRect(offsetPosition.x, offsetPosition.y, _spriteRect.size.width, _spriteRect.size.height);
    if (cap.origin.x + cap.size.width <= width || cap.origin.y + cap.size.height <= height) {
        // With pixels covering 13..93, a left column of 0..30 shrinks to 13..30. Unclipped, the
        // sprite would reach into whatever lies next to the frame in the texture.
        for (Rect& piece : pieces) piece = intersect(piece, pixelRect);
    } else {
        log("Scale9Sprite capInsetsInternal > originalSize");
    }
    // Has to come after the clipping, since pixelRect is given in untrimmed coordinates.
    for (Rect& piece : pieces) piece = toTexture(piece, untrimmed, _spriteFrameRotated);
    const Rect center = pieces[4];
    const Rect centerUnclipped = toTexture(centerBounds, untrimmed, _spriteFrameRotated);

    _topLeftSize = topLeftBounds.size;
    _centerSize = centerBounds.size;
    _bottomRightSize = bottomRightBounds.size;
    // Stores how far clipping moved the middle of the centre piece: 30..70 clipped to 40..70 moves
    // it from 50 to 55, so 5. In a rotated frame the image's x runs along the texture's y, which
    // is why the axes are crossed here.
    if (_spriteFrameRotated) {
        _centerOffset.x = (center.origin.y + center.size.width / 2) - (centerUnclipped.origin.y + centerUnclipped.size.width / 2);
        _centerOffset.y = (center.origin.x + center.size.height / 2) - (centerUnclipped.origin.x + centerUnclipped.size.height / 2);
    } else {
        _centerOffset.x = (center.origin.x + center.size.width / 2) - (centerUnclipped.origin.x + centerUnclipped.size.width / 2);
        // The subtraction is the other way round because texture y grows downwards and node y
        // upwards. The rotated case needs no such change, as there texture x already grows towards
        // the top of the image.
        _centerOffset.y = (centerUnclipped.origin.y + centerUnclipped.size.height / 2) - (center.origin.y + center.size.height / 2);
    }

    // Index into `pieces` and the field, in creation order.
    const std::pair<int, RefPtr<Sprite>*> order[9] = {
        {4, &_centerSprite}, {1, &_topSprite},      {7, &_bottomSprite},
        {3, &_leftSprite},   {5, &_rightSprite},    {0, &_topLeftSprite},
        {2, &_topRightSprite}, {6, &_bottomLeftSprite}, {8, &_bottomRightSprite},
    };
    for (const auto& [index, field] : order) {
        const Rect& piece = pieces[index];
        // Happens with a zero inset or a piece that lies wholly in the trimmed margin. Its field
        // stays null, which updatePositions allows for.
        if (piece.size.width <= 0.0f || piece.size.height <= 0.0f) continue;
        Sprite* sprite = Sprite::createWithTexture(texture, piece, _spriteFrameRotated);
        if (!sprite) continue;
        *field = sprite;
        // New sprites must pick up the current state, since setState returns early when the state
        // does not change.
        sprite->setGrey(_brightState == State::GRAY);
        _protectedChildren.pushBack(sprite);
        _reorderProtectedChildDirty = true;
    }
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (!spriteFrame) return;
    // The sprite is made on the whole texture, and the frame's geometry is passed separately for
    // the cut.
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    // Must run after the update, because the right and bottom insets are worked out from the new
    // original size.
    applyInsetsFrom(capInsets);
}

// Turns a cap rectangle into four border widths, the reverse of what setInsetLeft does. For an
// original width of 100, a cap at 30 that is 40 wide gives left 30 and right 30, and 100 - 30 - 30
// gives the 40 back.
void Scale9Sprite::applyInsetsFrom(const Rect& capInsets) {
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

// The new node is handed the same Sprite object, not a copy, with the same geometry. State, flips
// and the current size are not carried over.
Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    Sprite* image = _scale9Image.get();
    const Rect rect = _spriteRect;
    const bool rotated = _spriteFrameRotated;
    const Vec2 offset = _offset;
    const Size original = _originalSize;
    return createWith<Scale9Sprite>([&](Scale9Sprite* s) {
        return s->init(image, rect, rotated, offset, original, capInsets);
    });
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateWithSprite resets the content size to the original size, so it is saved here and put
    // back at the end.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image.get(), _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    applyInsetsFrom(capInsets);
    setContentSize(contentSize);
}

void Scale9Sprite::setInsetLeft(float inset) {
    _insetLeft = inset;
    // Four zero insets are sent as the zero rectangle, meaning thirds, and not as a centre that
    // covers the whole image. With an original size of 90 x 60 and insets of 10 the rectangle is
    // (10, 10, 70, 40).
    const bool any = _insetLeft != 0.0f || _insetTop != 0.0f || _insetRight != 0.0f || _insetBottom != 0.0f;
    setCapInsets(any ? Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                            _originalSize.height - _insetTop - _insetBottom)
                     : Rect::ZERO);
}

void Scale9Sprite::setInsetTop(float inset) {
    _insetTop = inset;
    // Setting the left inset to its present value runs the shared rebuild with the new top inset.
    // Each inset setter recuts the pieces, so setCapInsets is cheaper for changing several at
    // once.
    setInsetLeft(_insetLeft);
}

void Scale9Sprite::setInsetRight(float inset) {
    _insetRight = inset;
    setInsetLeft(_insetLeft);
}

void Scale9Sprite::setInsetBottom(float inset) {
    _insetBottom = inset;
    setInsetLeft(_insetLeft);
}

// updateWithSprite overwrites both values with the original size, so call this after choosing the
// image.
void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    // Plain mode draws the source image in place of the pieces, so they are dropped and have to be
    // cut again when slicing returns.
    cleanupSlicedSprites();
    markTransformDirty();
    if (_scale9Enabled && _scale9Image) {
        // Switching slicing back on also returns the content size to the original size, as part of
        // the update.
        updateWithSprite(_scale9Image.get(), _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    }
    _positionsAreDirty = true;
}

void Scale9Sprite::setState(State state) {
    if (state == _brightState) return;
    _brightState = state;
    const bool grey = state == State::GRAY;
    if (_scale9Enabled) {
        for (Node* piece : _protectedChildren) {
            // The list holds plain nodes, and setGrey belongs to Sprite.
            if (auto* sprite = dynamic_cast<Sprite*>(piece)) sprite->setGrey(grey);
        }
    } else if (_scale9Image) {
        _scale9Image->setGrey(grey);
    }
}

// ---------------------------------------------------------------- layout of the pieces

void Scale9Sprite::updatePositions() {
    const Size size = _contentSize;
    // The stretch is the room between the fixed borders divided by the centre's own width. A
    // content width of 200 with borders of 30 and a centre of 40 gives (200 - 60) / 40 = 3.5.
    const float horizontalScale = (size.width - _topLeftSize.width - _bottomRightSize.width) / _centerSize.width;
    const float verticalScale = (size.height - _topLeftSize.height - _bottomRightSize.height) / _centerSize.height;
    // A zero-size centre (an image of 0 on an axis) stretches nothing.
    const float sx = std::isfinite(horizontalScale) ? horizontalScale : 0.0f;
    const float sy = std::isfinite(verticalScale) ? verticalScale : 0.0f;
    // Multiplied back from the checked factor, so a centre of zero size takes up no room: in that
    // case the opposite borders meet.
    const float rescaledWidth = _centerSize.width * sx;
    const float rescaledHeight = _centerSize.height * sy;
    const float leftWidth = _topLeftSize.width;
    const float bottomHeight = _bottomRightSize.height;
    // The shift was measured in unstretched image units, so it grows with the centre: 5 at a
    // stretch of 3.5 becomes 17.5.
    const Vec2 offset(sx * _centerOffset.x, sy * _centerOffset.y);

    auto place = [](Sprite* sprite, Vec2 anchor, Vec2 position) {
        if (!sprite) return;
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(position);
    };
    // Corner anchors point at the centre, so a trimmed corner stays joined to its neighbours and
    // the missing margin falls on the outside. A left column clipped to 13..30 still ends at 30.
    place(_bottomLeftSprite.get(), Vec2(1, 1), Vec2(leftWidth, bottomHeight));
    place(_bottomRightSprite.get(), Vec2(0, 1), Vec2(leftWidth + rescaledWidth, bottomHeight));
    place(_topLeftSprite.get(), Vec2(1, 0), Vec2(leftWidth, bottomHeight + rescaledHeight));
    place(_topRightSprite.get(), Vec2(0, 0), Vec2(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    // Edges stretch along one axis and take the centre's shift on that axis, which keeps their
    // clipped ends level with the centre piece.
    place(_leftSprite.get(), Vec2(1, 0.5f), Vec2(leftWidth, bottomHeight + rescaledHeight / 2 + offset.y));
    if (_leftSprite) _leftSprite->setScaleY(sy);
    place(_rightSprite.get(), Vec2(0, 0.5f),
          Vec2(leftWidth + rescaledWidth, bottomHeight + rescaledHeight / 2 + offset.y));
    if (_rightSprite) _rightSprite->setScaleY(sy);
    place(_topSprite.get(), Vec2(0.5f, 0),
          Vec2(leftWidth + rescaledWidth / 2 + offset.x, bottomHeight + rescaledHeight));
    if (_topSprite) _topSprite->setScaleX(sx);
    place(_bottomSprite.get(), Vec2(0.5f, 1), Vec2(leftWidth + rescaledWidth / 2 + offset.x, bottomHeight));
    if (_bottomSprite) _bottomSprite->setScaleX(sx);
    place(_centerSprite.get(), Vec2(0.5f, 0.5f),
          Vec2(leftWidth + rescaledWidth / 2 + offset.x, bottomHeight + rescaledHeight / 2 + offset.y));
    if (_centerSprite) {
        _centerSprite->setScaleX(sx);
        _centerSprite->setScaleY(sy);
    }
    adjustScale9ImagePosition();
}

// Puts the image's anchor at the same relative point of the node. For a content size of 200 x 100
// and an anchor of 0.5 that is (100, 50), so the unscaled image sits in the middle.
void Scale9Sprite::adjustScale9ImagePosition() {
    if (!_scale9Image) return;
    const Vec2 anchor = _scale9Image->getAnchorPoint();
    _scale9Image->setPosition(Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y));
}

void Scale9Sprite::prepareSlicesForVisit() {
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty) {
        // The sort is stable, so pieces with equal z order are drawn in the order they were
        // created.
        std::stable_sort(_protectedChildren.raw().begin(), _protectedChildren.raw().end(),
                         [](const Node* a, const Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
        _reorderProtectedChildDirty = false;
    }
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node returns before the layout step, so its dirty flags wait for the next visible
    // visit.
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    sortAllChildren();
    // Must come before the loops below, which read the positions and the sorted order of the
    // pieces.
    prepareSlicesForVisit();

    const auto& children = _children.raw();
    size_t i = 0;
    // Children below zero are drawn first, then pieces below zero, the node itself, the other
    // pieces and finally the other children. The indices i and j live on between the loops so that
    // the later ones resume where these stop.
    for (; i < children.size(); ++i) {
        if (children[i]->getLocalZOrder() >= 0) break;
        children[i]->visit(renderer, _modelViewTransform, flags);
    }
    const auto& pieces = _protectedChildren.raw();
    size_t j = 0;
    if (_scale9Enabled) {
        for (; j < pieces.size(); ++j) {
            if (pieces[j]->getLocalZOrder() >= 0) break;
            pieces[j]->visit(renderer, _modelViewTransform, flags);
        }
    } else if (_scale9Image && _scale9Image->getLocalZOrder() < 0) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    if (_scale9Enabled) {
        for (; j < pieces.size(); ++j) pieces[j]->visit(renderer, _modelViewTransform, flags);
    } else if (_scale9Image && _scale9Image->getLocalZOrder() >= 0) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);
    // Balances the push above; a return added in between would leave the matrix stack one entry
    // too deep.
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------- node overrides

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // Layout waits for the next visit, so several size changes in one frame cost a single pass.
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The image needs the same anchor because adjustScale9ImagePosition places it by that point.
    // Slices are laid out from the node's corner and do not depend on the anchor.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// Node passes lifecycle calls to its children, which the pieces are not, so this and the four
// overrides below repeat them for the list after the base class has run.
void Scale9Sprite::onEnter() {
    Node::onEnter();
    for (Node* piece : _protectedChildren) piece->onEnter();
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    for (Node* piece : _protectedChildren) piece->onEnterTransitionDidFinish();
}

void Scale9Sprite::onExit() {
    Node::onExit();
    for (Node* piece : _protectedChildren) piece->onExit();
}

void Scale9Sprite::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    for (Node* piece : _protectedChildren) piece->onExitTransitionDidStart();
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    for (Node* piece : _protectedChildren) piece->cleanup();
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is cut to a whole number: 200 under a parent opacity of 128 gives 100.39, stored
    // as 100.
    _displayedOpacity = static_cast<uint8_t>(static_cast<float>(_realOpacity) * parentOpacity / 255.0f);
    updateColor();
    // The image and the pieces get the value whatever the cascade flag says, since they are this
    // node's own picture. The flag governs the real children.
    if (_scale9Image) _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    for (Node* piece : _protectedChildren) piece->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(static_cast<float>(_realColor.r) * parentColor.r / 255.0f);
    _displayedColor.g = static_cast<uint8_t>(static_cast<float>(_realColor.g) * parentColor.g / 255.0f);
    _displayedColor.b = static_cast<uint8_t>(static_cast<float>(_realColor.b) * parentColor.b / 255.0f);
    updateColor();
    // Updated even while slices are shown, so the image has the right colour if slicing is
    // switched off.
    if (_scale9Image) _scale9Image->updateDisplayedColor(_displayedColor);
    for (Node* piece : _protectedChildren) piece->updateDisplayedColor(_displayedColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

// White leaves a sprite's own colour unchanged when multiplied in, so this removes the tint handed
// down earlier.
void Scale9Sprite::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    for (Node* piece : _protectedChildren) piece->updateDisplayedColor(Color3B::WHITE);
    if (_scale9Image) _scale9Image->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
    // Drops the parent's share from the node's own opacity as well; the full 255 then does the
    // same for children and pieces.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* piece : _protectedChildren) piece->updateDisplayedOpacity(255);
}

// ---------------------------------------------------------------- flipping

void Scale9Sprite::setFlippedX(bool flippedX) {
    // Must be read before the flag changes. At scale 2, reading it afterwards would give -2, which
    // setScaleX would turn back into 2, and nothing would flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// The mirror is kept as a negative scale in Node, while callers see the value they set: flipped at
// 2, Node holds -2 and getScaleX returns 2.
void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }

float Scale9Sprite::getScaleX() const { return _flippedX ? -Node::getScaleX() : Node::getScaleX(); }

void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }

float Scale9Sprite::getScaleY() const { return _flippedY ? -Node::getScaleY() : Node::getScaleY(); }

void Scale9Sprite::setScale(float scale) {
    // Goes through the overrides on x and y, so a flip survives a uniform scale.
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

// Reports the x scale alone, even if y was set to something else.
float Scale9Sprite::getScale() const { return getScaleX(); }

void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

}  // namespace ge::ui
