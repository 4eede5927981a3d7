#pragma once
// One image drawn at any size with unscaled borders: the image is cut along
// its cap rectangle into nine pieces; the corners keep their size, the edges
// stretch along them and the centre both ways. In plain mode the whole image
// is drawn once at its natural size. The pieces are sprites on the image's
// texture, kept in the node's own list (not its children, no parent), laid
// out lazily before the next visit after a size change.
//
// Cap rectangles are measured in the untrimmed image: origin = the left
// column's width and the top row's height, size = the centre's. The zero
// rectangle means thirds. Trimmed and rotated sprite-sheet frames keep their
// borders where the untrimmed image has them.
#include <string>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "scene/Node.h"

namespace ge {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
}  // namespace ge

namespace ge::ui {

class Scale9Sprite : public Node {
public:
    enum class State { NORMAL = 0, GRAY = 1 };

    static Scale9Sprite* create();
    // A file that cannot be loaded gives null (and a log line).
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    // Loads the file as a sprite; when it cannot be loaded the node keeps what
    // it showed, a line is logged and the result is still true (widgets keep
    // their previous image).
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False when the sprite frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // Rebuilds the pieces from the sprite; false without a sprite or frame.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float inset);
    void setInsetTop(float inset);
    void setInsetRight(float inset);
    void setInsetBottom(float inset);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    Sprite* getSprite() const { return _scale9Image.get(); }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    virtual void setState(State state);
    virtual State getState() const { return _brightState; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;

    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool fillsContentSize() const override { return true; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // The nine pieces that exist, in creation order (for tests and tools).
    const Vector<Node*>& getPieces() const { return _protectedChildren; }
    virtual void prepareSlicesForVisit();
    // Public here: scripts reset the pieces' cascaded colour and opacity.
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    Scale9Sprite();
    ~Scale9Sprite() override;

protected:
    void appendHeldNodes(std::vector<const Node*>& held) const override;

    void cleanupSlicedSprites();
    void createSlicedSprites();
    void adjustScale9ImagePosition();
    void updatePositions();
    void applyInsetsFrom(const Rect& capInsets);

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;
    RefPtr<Sprite> _scale9Image;
    RefPtr<Sprite> _topLeftSprite;
    RefPtr<Sprite> _topSprite;
    RefPtr<Sprite> _topRightSprite;
    RefPtr<Sprite> _leftSprite;
    RefPtr<Sprite> _centerSprite;
    RefPtr<Sprite> _rightSprite;
    RefPtr<Sprite> _bottomLeftSprite;
    RefPtr<Sprite> _bottomSprite;
    RefPtr<Sprite> _bottomRightSprite;
    bool _scale9Enabled = true;
    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;
    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
    bool _flippedX = false;
    bool _flippedY = false;
    State _brightState = State::NORMAL;
};

}  // namespace ge::ui
