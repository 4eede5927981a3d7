/*
 * Keeps one textured, coloured quad in step with a node's rectangle, flips, colour and transform,
 * and gets it drawn in one of two ways. Without a batch node, the quad holds local coordinates and
 * draw submits it with the node's transform. With a batch node, the setters mark the sprite and
 * its sprite descendants dirty, and updateTransform later writes corners in batch space into the
 * shared atlas. Texture, rectangle, offset and flips all feed setTextureRect, which recomputes
 * size, texture coordinates and corners together. Child changes in batch mode go to the batch node
 * before the node tree is altered.
 */
#include "scene/Sprite.h"

#include <cstring>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge {
namespace {

// Key of the texture shown by sprites without one.
const char* const kWhiteTextureKey = "/ge_2x2_white_image";

// Textures never carry a separate alpha texture, so the programs need no
// variant for one.
const char* programName(bool grey) {
    return grey ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
}

float scaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

// Builds the texture on first need and finds it by key afterwards. The 16 bytes are 2 x 2 pixels
// of four channels, all 0xFF, hence opaque white. Returns null if the image cannot be made.
Texture2D* whiteTexture() {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey);
    if (texture) return texture;
    unsigned char pixels[16];
    std::memset(pixels, 0xFF, sizeof(pixels));
    Image* image = new Image();
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8)) {
        texture = cache->addImage(image, kWhiteTextureKey);
        // One reference more than the cache's, so that removing unused
        // textures never drops it; the cache gives it back when the texture
        // leaves it.
        if (texture) cache->retainWhileCached(texture);
    }
    // Gives up the reference taken by new, whether or not the image reached the cache.
    image->release();
    return texture;
}

}  // namespace

// --- creation -------------------------------------------------------------------

Sprite* Sprite::create() { return createWith<Sprite>([](Sprite* sprite) { return sprite->init(); }); }

Sprite* Sprite::create(const std::string& filename) {
    return createWith<Sprite>([&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return createWith<Sprite>([&](Sprite* sprite) { return sprite->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createWith<Sprite>([&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createWith<Sprite>([&](Sprite* sprite) { return sprite->initWithTexture(texture, rect, rotated); });
}

// Returns null for a null frame, so a name whose lookup finds nothing yields no sprite.
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    return createWith<Sprite>(&Sprite::initWithSpriteFrame, spriteFrame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::Sprite() = default;

Sprite::~Sprite() = default;

// --- initialisers ---------------------------------------------------------------

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// The other initialisers end up here. The order matters: setTexture must come before
// setTextureRect, which divides by the texture's size, and both take the unbatched path because
// the batch node has been cleared first.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = Node::init();
    if (result) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;

        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        _quad = V3F_C4B_T2F_Quad();
        const Color4B white(255, 255, 255, 255);
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = white;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

        // A null texture is replaced by the white one. If the texture changes, this also replaces
        // the default blend function above with the one that suits its alpha.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // Set after setBatchNode(nullptr), which clears both flags. Left dirty, the sprite gets its
    // batch corners computed by the first updateTransform after it joins a batch.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return false;
    // This first pass takes the rectangle as unrotated and untrimmed; setSpriteFrame then applies
    // the frame's offset, rotation and original size.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = textureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = textureCache()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

std::string Sprite::getDescription() const {
    // In batch mode the texture on screen is the atlas's, and the sprite's own may differ.
    const Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture.get();
    const int textureId = texture ? static_cast<int>(texture->getName()) : 0;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag, textureId);
}

// --- texture and rectangle ------------------------------------------------------

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = textureCache()->addImage(filename);
    // If the file gave no texture, the sprite falls back to the white texture with an empty
    // rectangle, so it has zero size.
    setTexture(texture);
    setTextureRect(Rect(Vec2::ZERO, texture ? texture->getContentSize() : Size::ZERO));
}

void Sprite::setTexture(Texture2D* texture) {
    if (!getGLProgramState()) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(programName(_grey)));
    }
    if (!texture) texture = whiteTexture();
    if (_batchNode) return;  // drawn with the batch node's texture
    // Setting the same texture again leaves the blend function alone, so one chosen by the caller
    // survives.
    if (_texture != texture) {
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// The rect is the part stored in the texture, while untrimmedSize becomes the content size, so
// trimmed transparent borders still count for anchoring and layout. The rotation flag has to be
// stored before setTextureCoords reads it.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // Turns the centre-based trim offset into the quad's lower left corner. Content 100 x 80, rect
    // 60 x 40 and offset (5,-10) give (5 + 20, -10 + 20) = (25,10); flipped in x, the corner is
    // (15,10).
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // In batch mode the corners depend on the transform as well, so updateTransform computes them
    // later.
    if (_batchNode) {
        setDirty(true);
    } else {
        updateLocalVertexPositions();
    }
}

void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

// Writes the corners in the sprite's own space; draw passes the transform separately.
// placeQuadCorners is the batch counterpart, which bakes the transform in.
void Sprite::updateLocalVertexPositions() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0.0f);
    _quad.br.vertices = Vec3(x2, y1, 0.0f);
    _quad.tl.vertices = Vec3(x1, y2, 0.0f);
    _quad.tr.vertices = Vec3(x2, y2, 0.0f);
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
    // Rectangles are kept in points but texture sizes are in pixels. With a factor of 2, the rect
    // (10,20,30,40) becomes (20,40,60,80).
    const float factor = scaleFactor();
    const Rect rect(rectInPoints.origin.x * factor, rectInPoints.origin.y * factor, rectInPoints.size.width * factor,
                    rectInPoints.size.height * factor);
    // A batched sprite is drawn with the atlas's texture, so its coordinates must be relative to
    // that size.
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture.get();
    if (!texture) return;

    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    if (_rectRotated) {
        // The rectangle's width runs along the texture's vertical axis.
        float left = rect.origin.x / atlasWidth;
        // Height and width trade places because the picture lies on its side. A 64 x 32 pixel rect
        // at the origin of a 256 x 256 texture covers 0 to 0.125 across and 0 to 0.25 down.
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The sprite's horizontal axis follows the texture's vertical one here, so a flip in x
        // swaps top and bottom.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Texture rows count from the top of the picture, so the lower corners take the larger
        // vertical coordinate.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    // Running the whole rectangle update again with the current values also mirrors the trim
    // offset. The stored offset stays unflipped, so flipping back restores the first position.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// --- frames ---------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    // A null frame leaves the current picture in place.
    if (!newFrame) return;
    // Stored first because setTextureRect derives the quad's position from it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture) setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    Texture2D* frameTexture = frame->getTexture();
    if (!frameTexture || !_texture) return false;
    // Textures are compared by GL name, so two objects for the same GL texture match. Rotation and
    // original size take no part in the comparison.
    return _rect.equals(frame->getRect()) && frameTexture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

// Builds a frame from the present state, converted from points to pixels: with a factor of 2, a 60
// x 40 rect is passed as 120 x 80.
SpriteFrame* Sprite::getSpriteFrame() const {
    const float factor = scaleFactor();
    const Rect rectInPixels(_rect.origin.x * factor, _rect.origin.y * factor, _rect.size.width * factor,
                            _rect.size.height * factor);
    return SpriteFrame::createWithTexture(_texture.get(), rectInPixels, _rectRotated,
                                          _unflippedOffsetPositionFromCenter * factor, _contentSize * factor);
}

// --- batch attachment -------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    // Leaving a batch rewrites the corners, since updateTransform may have left them in batch
    // space, where draw would apply the transform a second time.
    if (!_batchNode) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        updateLocalVertexPositions();
    } else {
        // A starting value until updateTransform computes the real matrix.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

// --- colour and programs ------------------------------------------------------------

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // For premultiplied alpha the colour is scaled by the opacity, with fractions cut off:
    // (200,100,50) at opacity 128 becomes (100,50,25,128).
    if (_opacityModifyRGB) {
        const float opacity = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<uint8_t>(static_cast<float>(color.r) * opacity);
        color.g = static_cast<uint8_t>(static_cast<float>(color.g) * opacity);
        color.b = static_cast<uint8_t>(static_cast<float>(color.b) * opacity);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    // Unbatched, changing the quad is enough, because the draw command is given a pointer to it.
    if (!_batchNode) return;
    // With a place in the atlas the new colour is written at once; otherwise the dirty flag leaves
    // it to a later updateTransform.
    if (_textureAtlas && _atlasIndex != INDEX_NOT_INITIALIZED) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    } else {
        setDirty(true);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateBlendFunc() {
    // A premultiplied texture has its colours already scaled by alpha, so the vertex colour has to
    // be scaled the same way or a fading sprite would look too bright. A missing texture counts as
    // not premultiplied.
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setGrey(bool grey) {
    if (_grey == grey) return;
    _grey = grey;
    // Without a texture just the flag is kept; setTexture reads it when no program has been chosen
    // yet.
    if (!_texture) return;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(programName(grey)));
}

// --- drawing ------------------------------------------------------------------------

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Visibility is tested when the transform has changed, and the stored answer serves the frames
    // in between.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds || !_texture) return;
    // The command is a member rather than a local because the renderer keeps a pointer to it until
    // its frame ends.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&_quadCommand, this);
}

// --- batch mode -----------------------------------------------------------------------

void Sprite::placeQuadCorners() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    // The matrix is column-major: entries 0 and 1 are the x axis, 4 and 5 the y axis, 12 and 13
    // the translation. With scale 2 and translation (100,50), the corner (10,5) goes to (120,60).
    // The depth comes from _positionZ, not from the matrix.
    const float* m = _transformToBatch.m;
    const float z = _positionZ;
    auto corner = [m, z](float px, float py) {
        return Vec3(px * m[0] + py * m[4] + m[12], px * m[1] + py * m[5] + m[13], z);
    };
    _quad.bl.vertices = corner(x1, y1);
    _quad.br.vertices = corner(x2, y1);
    _quad.tl.vertices = corner(x1, y2);
    _quad.tr.vertices = corner(x2, y2);
}

// Brings a dirty sprite's atlas quad up to date. The parent sprite has to be updated first,
// because its hidden state and batch matrix are read here.
void Sprite::updateTransform() {
    if (isDirty()) {
        // Stays null when the parent is the batch node itself, whose space is the target space, or
        // is not a sprite.
        auto* parentSprite = _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            // The quad keeps its place in the atlas, so it is hidden by collapsing it to a single
            // point. _shouldBeHidden passes the state on to child sprites.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentSprite) {
                // The parent's matrix stands on the left: a point goes from this sprite to its
                // parent and then to the batch.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            } else {
                _transformToBatch = getNodeToParentTransform();
            }
            placeQuadCorners();
        }
        if (_textureAtlas && _atlasIndex != INDEX_NOT_INITIALIZED) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        // Clearing both flags lets the next setter mark the subtree again; markDirtyRecursively
        // does nothing while _recursiveDirty is set.
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
    // A child the batch turns down is not added to the node tree either, which keeps tree and
    // atlas in agreement.
    if (_batchNode && !joinBatch(child)) return;
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (_batchNode && !joinBatch(child)) return;
    Node::addChild(child, zOrder, name);
}

bool Sprite::joinBatch(Node* child) {
    // Checked here what Node::addChild would refuse, before the atlas changes.
    if (!child || child->getParent()) {
        log("ge: Sprite::addChild: the child is null or already has a parent");
        return false;
    }
    // Walks from this sprite up to the root, so the child is refused if it is this sprite or one
    // of its ancestors; adding it would close a loop.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->getParent()) {
        if (ancestor == child) {
            log("ge: Sprite::addChild: a node cannot be added below itself");
            return false;
        }
    }
    // The cast gives null for a child that is not a sprite, and the batch node's answer decides
    // whether the child may join.
    if (!_batchNode->appendChild(dynamic_cast<Sprite*>(child))) return false;
    // The new child may have to be drawn between existing ones, so this sprite and the sprites
    // above it are marked for sorting.
    if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    return true;
}

// The atlas entry goes first, while the child is certain to be alive; leaving the tree may drop
// its last reference. The parent check keeps a sprite from elsewhere out of this path.
void Sprite::removeChild(Node* child, bool cleanup) {
    if (_batchNode && child && child->getParent() == this) {
        _batchNode->removeSpriteFromAtlas(static_cast<Sprite*>(child));
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode) {
        // The batch entries are removed before the child list is emptied, as the loop needs that
        // list.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int zOrder) {
    // If the order is already marked dirty, the batch is not told again.
    if (_batchNode && child && child->getParent() == this && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortNodesByZOrder(_children);
    // Batched sprites are drawn in atlas order, so the levels below must be sorted too. The early
    // return above is sound because marking a sprite also marks the sprites over it.
    if (_batchNode) {
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // Climbs to the batch node, or to the first parent that is not a sprite, so that a sort
    // started at the top reaches this sprite.
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) break;
        sprite->_reorderChildDirty = true;
    }
}

// --- dirty marking --------------------------------------------------------------------

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

// Marks the sprite and its sprite descendants once: after ten position changes between two
// updates, the subtree has been walked a single time. Descendants are included because their batch
// matrices contain this sprite's.
void Sprite::markDirtyRecursively() {
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

// Like the setters below, stores the value in the node first and then marks the subtree, so the
// next updateTransform works from the new state.
void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirtyRecursively();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyRecursively();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyRecursively();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyRecursively();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyRecursively();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyRecursively();
}

// placeQuadCorners copies this depth straight into the four corners, so a batched quad has to be
// rebuilt.
void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyRecursively();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyRecursively();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyRecursively();
}

// The anchor moves the drawn corners through the node's transform while the position stays the
// same. The initialiser also comes through here.
void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyRecursively();
}

// Descendants are marked too, since in a batch they hide by reading their parent's _shouldBeHidden
// during their own update.
void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markDirtyRecursively();
}

// Corners in the atlas are stored already rotated, so a new angle means recomputing them here and
// in child sprites.
void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyRecursively();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyRecursively();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyRecursively();
}

}  // namespace ge
