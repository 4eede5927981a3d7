#pragma once
// The node that shows a rectangle of a texture: a whole image file, a
// rectangle of a texture, or a sprite frame (possibly stored rotated by 90
// degrees and trimmed). A standalone sprite keeps one quad in local
// coordinates and queues one quad command per frame, culled against the
// visible area; consecutive sprites of one texture, blend and program are
// drawn in one batch by the renderer.
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "renderer/QuadCommand.h"
#include "renderer/TextureProtocol.h"
#include "renderer/Types.h"
#include "scene/Node.h"

namespace ge {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;

    // Each returns an autoreleased sprite, or null when its init fails.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // The sprite-frame cache's frame of that name or alias.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    std::string getDescription() const override;

    // --- batch attachment ----------------------------------------------------
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Null makes the sprite standalone: no atlas slot, quad positions in
    // local coordinates.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    // --- texture and rectangle -------------------------------------------------
    // The texture cache's texture of the file, shown whole.
    virtual void setTexture(const std::string& filename);
    // Null shows the shared 2 x 2 white texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture.get(); }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the rectangle only.
    virtual void setVertexRect(const Rect& rect);

    // --- frames ----------------------------------------------------------------
    // A name the sprite-frame cache doesn't know leaves the sprite unchanged.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual void setShownFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* getShownFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* shownFrame() const { return getSpriteFrame(); }

    // --- state -------------------------------------------------------------------
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool isGrey() const { return _grey; }
    // Swaps the program for the grey-scale one (or back) when the sprite has
    // a texture; without one only the flag changes.
    virtual void setGrey(bool grey);

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    // --- Node overrides --------------------------------------------------------------
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;

    // In a batch node, children must be sprites of the batch's texture; they
    // join the batch's atlas.
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    // Batch mode: recomputes the quad when dirty and writes it to the atlas.
    void updateTransform() override;
    virtual void setReorderChildDirtyRecursively();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool fillsContentSize() const override { return true; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // --- initialisers -------------------------------------------------------------
    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    Sprite();
    ~Sprite() override;

protected:
    // Places the quad's four corners: the texture rectangle at its offset,
    // through the transform to the batch.
    void placeQuadCorners();
    void updateColor() override;
    virtual void setTextureCoords(const Rect& rect);
    // Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA) and
    // premultiply the vertex colour by the opacity; others don't.
    virtual void updateBlendFunc();
    virtual void setDirtyRecursively(bool value);
    // Marks the quad for recomputation after a placement change.
    void markDirtyRecursively();
    // Batch mode: gives the new child (a sprite of the batch's texture) its
    // quads; false, with a log line, when it cannot join.
    bool joinBatch(Node* child);
    // Quad positions in local coordinates from the offset and the rect size.
    void updateLocalVertexPositions();

    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    WeakRef<SpriteBatchNode> _batchNode;  // not retained; null once it ends
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    RefPtr<Texture2D> _texture;
    QuadCommand _quadCommand;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad{};
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
    bool _grey = false;
};

}  // namespace ge
