#pragma once
// Draws every sprite below it, all of its texture, with one draw call. Each
// descendant sprite owns one quad of the node's texture atlas at its atlas
// index; the atlas order is the drawing order, kept equal to a depth-first
// walk of the sprite tree by z order (negative z before the parent, the rest
// after). Each frame the sprites rewrite the quads that changed and the node
// queues one batch command for the atlas. Its children are not visited.
//
// Children must be sprites of the node's texture; others are refused. The
// atlas holds at most TextureAtlas::MAX_CAPACITY quads (16-bit indices).
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/math/Color.h"
#include "renderer/BatchCommand.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace ge {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Null when the texture is missing or the capacity is out of range.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    // A capacity of 0 means DEFAULT_CAPACITY.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    bool init() override;

    std::string getDescription() const override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    // Every sprite of the subtree in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Grows the atlas by a third (at most to the atlas limit).
    void increaseAtlasCapacity();
    // Grows the atlas to newCapacity when that is more than it has.
    void reserveCapacity(ssize_t newCapacity);

    // Gives the sprite and its sprite children quads at the end of the atlas
    // (the next sort puts them in place). False, with a log line, when a
    // sprite of the subtree has another texture or the atlas limit would be
    // passed; nothing changes then.
    bool appendChild(Sprite* sprite);
    // Takes the sprite and its children out of the atlas; they become
    // standalone sprites.
    void removeSpriteFromAtlas(Sprite* sprite);
    void removeChildAtIndex(ssize_t index, bool doCleanup);

    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    // Marks the children for reordering at the next visit.
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // For nodes that lay out their own quads (labels, tile layers): the
    // sprite's quad goes to the atlas at index, growing it as needed; the
    // sprite is not made a child.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Adds the sprite as a child in atlas order without giving it a quad.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    SpriteBatchNode();
    ~SpriteBatchNode() override;

protected:
    void updateBlendFunc();
    // Sorting: gives the sprite (and its subtree) the next atlas indices.
    void updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    void takeAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    void swapAtlasIndices(ssize_t oldIndex, ssize_t newIndex);
    bool acceptsSubtree(Sprite* sprite, ssize_t* quads) const;
    void appendSpriteRecursively(Sprite* sprite);
    // Checks before the tree changes what Node::addChild would refuse.
    bool canAdopt(Node* child) const;

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;  // not retained: the tree holds them
};

// Sorts nodes by local z order, then order of arrival, keeping the present
// order of equals (the batch gives sorted sprites equal arrival orders).
void sortNodesByZOrder(Vector<Node*>& nodes);

}  // namespace ge
