/*
 * Draws a tree of sprites that share one texture with a single batch command, fed from an atlas
 * that holds one quad per sprite. addChild checks the whole subtree before it touches anything,
 * then appends its quads at the end of the atlas and marks the order dirty. The next visit sorts
 * the tree, swaps quads into drawing order, and only then lets draw update the sprites and queue
 * the command. On this path a sprite's position in _descendants, its atlas index and its quad's
 * slot are the same number, and removal and sorting must change all three together.
 */
#include "scene/SpriteBatchNode.h"

#include <algorithm>
#include <utility>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

namespace ge {

// Equal z orders fall back to order of arrival: (z 1, arrival 3), (z 0, arrival 5), (z 0, arrival
// 4) sorts to arrivals 4, 5, 3. The sort has to be stable because takeAtlasIndex resets arrivals
// to 0, so siblings sorted earlier tie completely and must keep their places.
void sortNodesByZOrder(Vector<Node*>& nodes) {
    std::stable_sort(nodes.raw().begin(), nodes.raw().end(), [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder() ||
               (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
}

// --- creation ---------------------------------------------------------------------

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createWith<SpriteBatchNode>(&SpriteBatchNode::initWithTexture, texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    return createWith<SpriteBatchNode>(&SpriteBatchNode::initWithFile, fileImage, capacity);
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the node (held elsewhere) must not point at it.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) {
        log("ge: SpriteBatchNode: no texture");
        return false;
    }
    if (capacity == 0) capacity = DEFAULT_CAPACITY;
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    // The atlas becomes a member only once its own init succeeds. On a new node a failure
    // therefore leaves _textureAtlas null, which the other methods test for.
    auto atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    if (!atlas->initWithTexture(texture, capacity)) return false;
    _textureAtlas = std::move(atlas);
    // Must follow the assignment above, since it reads the texture through _textureAtlas.
    updateBlendFunc();

    _children.reserve(static_cast<size_t>(capacity));
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    // A null texture needs no check here, as initWithTexture logs it and returns false.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::init() {
    // Capacity 0 selects DEFAULT_CAPACITY.
    return initWithTexture(createWith<Texture2D>(), 0);
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// --- texture and blending -------------------------------------------------------------

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

// Keeps the atlas and its quads and changes only the texture they sample. The blend function is
// derived again, so one set by hand before this call is lost.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

// Blend function and colour mode have to change as a pair. Premultiplied blending does not scale
// the source colour by alpha, so the vertex colours must already carry the opacity. A missing
// texture counts as not premultiplied.
void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// Replaces the atlas alone: _descendants, the sprites' indices and the blend function stay as they
// are, so the new atlas has to fit them already.
void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    _textureAtlas = textureAtlas;
}

// --- capacity ---------------------------------------------------------------------------

void SpriteBatchNode::increaseAtlasCapacity() {
    if (!_textureAtlas) return;
    const ssize_t oldCapacity = _textureAtlas->getCapacity();
    const ssize_t limit = _textureAtlas->getMaxCapacity();
    // Grows by about a third, up to the limit: 29 becomes 30 * 4 / 3 = 40. The + 1 gets tiny
    // atlases moving, because integer division would leave 1 * 4 / 3 at 1, while 2 * 4 / 3 gives
    // 2.
    const ssize_t newCapacity = std::min((oldCapacity + 1) * 4 / 3, limit);
    if (newCapacity <= oldCapacity) {
        log("ge: SpriteBatchNode: the TextureAtlas is at its limit of %zd quads", limit);
        return;
    }
    log("ge: SpriteBatchNode: resizing TextureAtlas capacity from [%d] to [%d].", static_cast<int>(oldCapacity),
        static_cast<int>(newCapacity));
    // No result is returned, so a caller that needs the room must read the capacity again.
    _textureAtlas->resizeCapacity(newCapacity);
}

void SpriteBatchNode::reserveCapacity(ssize_t newCapacity) {
    // Only ever grows; a request at or below the current capacity does nothing.
    if (!_textureAtlas || newCapacity <= _textureAtlas->getCapacity()) return;
    _textureAtlas->resizeCapacity(newCapacity);
}

// --- children -------------------------------------------------------------------------------

bool SpriteBatchNode::canAdopt(Node* child) const {
    if (!child) {
        log("ge: SpriteBatchNode::addChild: the child is null");
        return false;
    }
    if (child->getParent()) {
        log("ge: SpriteBatchNode::addChild: the child already has a parent");
        return false;
    }
    // The walk starts at this node, so adding the node to itself is refused too. A cycle would
    // send the recursive tree walks round forever.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->getParent()) {
        if (ancestor == child) {
            log("ge: SpriteBatchNode::addChild: a node cannot be added below itself");
            return false;
        }
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // canAdopt runs first and handles a null child; a child that is no Sprite has become null in
    // the cast and is refused by appendChild. Both run before Node::addChild, so a refused child
    // leaves children and atlas unchanged.
    if (!canAdopt(child) || !appendChild(sprite)) return;
    Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!canAdopt(child) || !appendChild(sprite)) return;
    Node::addChild(child, zOrder, name);
}

// Adds the number of sprites in the subtree to *quads, which the caller sets to 0: a sprite with
// two childless children gives 3. It changes no sprite, so a refusal deep in the tree needs no
// undoing.
bool SpriteBatchNode::acceptsSubtree(Sprite* sprite, ssize_t* quads) const {
    if (!sprite) {
        log("ge: SpriteBatchNode only supports Sprites as children");
        return false;
    }
    const Texture2D* own = getTexture();
    const Texture2D* theirs = sprite->getTexture();
    // Compares texture names, not pointers, so two Texture2D objects with the same name match.
    if (!own || !theirs || own->getName() != theirs->getName()) {
        log("ge: SpriteBatchNode: Sprite is not using the same texture id");
        return false;
    }
    ++*quads;
    for (Node* child : sprite->getChildren()) {
        if (!acceptsSubtree(dynamic_cast<Sprite*>(child), quads)) return false;
    }
    return true;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    ssize_t quads = 0;
    // Passing this check also proves that _textureAtlas exists, since without it getTexture
    // returns null and the subtree is refused.
    if (!acceptsSubtree(sprite, &quads)) return false;
    // Measured against the maximum, not the current capacity, because the append below grows the
    // atlas as it goes. With 98 quads and a limit of 100, a subtree of 2 fits and one of 3 is
    // refused whole.
    if (_textureAtlas->getTotalQuads() + quads > _textureAtlas->getMaxCapacity()) {
        log("ge: SpriteBatchNode: %zd more quads would pass the atlas limit of %zd", quads,
            _textureAtlas->getMaxCapacity());
        return false;
    }
    _reorderChildDirty = true;
    appendSpriteRecursively(sprite);
    return true;
}

// Appends the sprite and then its children, whatever their z order; the sort that appendChild has
// requested puts them right. The casts to Sprite rely on acceptsSubtree having checked the same
// subtree.
void SpriteBatchNode::appendSpriteRecursively(Sprite* sprite) {
    sprite->setBatchNode(this);
    // The quad inserted below is the one the sprite holds now. The dirty flag makes
    // updateTransform recompute it for the batch before drawing.
    sprite->setDirty(true);
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) increaseAtlasCapacity();

    _descendants.push_back(sprite);
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    for (Node* child : sprite->getChildren()) appendSpriteRecursively(static_cast<Sprite*>(child));
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) return;
    // The index has to be read before setBatchNode(nullptr), which takes the sprite's atlas slot
    // away.
    _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Later sprites follow their quads down one slot: after removing index 2 of 0 to 4, the
        // old 3 and 4 become 2 and 3. This includes the sprite's own children, so the recursion
        // below reads indices that are already corrected.
        for (auto next = it + 1; next != _descendants.end(); ++next) {
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // Done before Node::removeChild, which may drop the last reference to the child. A node with
    // another parent leaves the atlas alone.
    if (child->getParent() == this) removeSpriteFromAtlas(static_cast<Sprite*>(child));
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    if (index < 0 || index >= getChildrenCount()) {
        log("ge: SpriteBatchNode::removeChildAtIndex: index %zd outside the %zd children", index,
            getChildrenCount());
        return;
    }
    removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // _descendants also covers nested sprites, which _children does not. They are detached first
    // because removing the children may destroy them and leave these pointers dangling.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    // An unchanged z order returns early, so the child keeps its place among siblings of equal z
    // and no new sort is caused.
    if (child && child->getParent() == this && zOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, zOrder);
}

// --- atlas order ------------------------------------------------------------------------------

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortNodesByZOrder(_children);
    if (!_children.empty()) {
        // Each sprite's children must be in order before any index is handed out, because
        // updateAtlasIndex judges by the first child. The index then runs on from 0 through the
        // whole tree.
        for (Node* child : _children) child->sortAllChildren();
        ssize_t index = 0;
        for (Node* child : _children) updateAtlasIndex(static_cast<Sprite*>(child), &index);
    }
    _reorderChildDirty = false;
}

// Numbers a subtree in drawing order: children with negative z, the sprite itself, then the rest.
// Starting at 5, a sprite with children of z -1 and z 0 gives the first child 5, itself 6 and the
// second child 7.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex) {
    const auto& children = sprite->getChildren();
    if (children.empty()) {
        takeAtlasIndex(sprite, currentIndex);
        return;
    }
    bool needsIndex = true;
    // With sorted children, a first z of 0 or more means that none belongs behind the sprite, so
    // it takes its index before them all.
    if (children.at(0)->getLocalZOrder() >= 0) {
        takeAtlasIndex(sprite, currentIndex);
        needsIndex = false;
    }
    for (Node* child : children) {
        if (needsIndex && child->getLocalZOrder() >= 0) {
            takeAtlasIndex(sprite, currentIndex);
            needsIndex = false;
        }
        updateAtlasIndex(static_cast<Sprite*>(child), currentIndex);
    }
    // Still unset only when all children have negative z; the sprite then comes after them.
    if (needsIndex) takeAtlasIndex(sprite, currentIndex);
}

void SpriteBatchNode::takeAtlasIndex(Sprite* sprite, ssize_t* currentIndex) {
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*currentIndex);
    // Equal arrivals let the next stable sort keep the order reached now.
    sprite->setOrderOfArrival(0);
    // Slots below *currentIndex are already final, so the swap only moves a sprite that is still
    // waiting for its index into the vacated slot.
    if (oldIndex != *currentIndex) swapAtlasIndices(oldIndex, *currentIndex);
    ++*currentIndex;
}

// Exchanges two slots in both the atlas and _descendants. The caller has already given the moving
// sprite its new index, so only the displaced one is renumbered here.
void SpriteBatchNode::swapAtlasIndices(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(_descendants.size());
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex >= count ||
        count > _textureAtlas->getTotalQuads()) {
        log("ge: SpriteBatchNode: atlas indices %zd and %zd outside the %zd sprites", oldIndex, newIndex, count);
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Must come before the pointers are swapped, while newIndex still names the displaced sprite.
    // Moving 4 to 1 gives the sprite found at 1 the index 4.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Returns the next free index after the subtree. It writes only the sprites' indices; quads and
// _descendants are not moved.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index) {
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() < 0) index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
    }
    // The batch node itself has no quad and so uses up no index.
    if (static_cast<Node*>(parent) != this) {
        parent->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() >= 0) index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
    }
    return index;
}

// Follows the last child at each level down to a leaf and returns that leaf's index; a childless
// sprite returns its own.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    while (!sprite->getChildren().empty()) sprite = static_cast<Sprite*>(sprite->getChildren().back());
    return sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    while (!sprite->getChildren().empty()) sprite = static_cast<Sprite*>(sprite->getChildren().at(0));
    return sprite->getAtlasIndex();
}

// Works out a slot from the previous sibling and the parent, so the child must already be in its
// parent's list; without a parent, or when not found, the result is 0.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    Node* parent = sprite->getParent();
    if (!parent) return 0;
    const auto& siblings = parent->getChildren();
    const ssize_t position = siblings.getIndex(sprite);
    if (position < 0) return 0;
    const bool ignoreParent = parent == this;
    Sprite* previous = position > 0 ? static_cast<Sprite*>(siblings.at(position - 1)) : nullptr;

    if (ignoreParent) return position == 0 ? 0 : highestAtlasIndexInChild(previous) + 1;

    auto* parentSprite = static_cast<Sprite*>(parent);
    // A first child behind its parent takes the parent's present slot, and one in front takes the
    // next.
    if (position == 0) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // On the same side of the parent as the previous sibling, the child follows that sibling's
    // whole subtree.
    if ((previous->getLocalZOrder() < 0 && z < 0) || (previous->getLocalZOrder() >= 0 && z >= 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // With the previous sibling at z -1, a child of z 2 and the parent at index 4, the child is
    // the first in front of the parent and gets 5.
    return parentSprite->getAtlasIndex() + 1;
}

// --- direct quads --------------------------------------------------------------------------------

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite) {
        log("ge: SpriteBatchNode only supports Sprites as children");
        return;
    }
    if (!_textureAtlas) {
        log("ge: SpriteBatchNode::insertQuadFromSprite: the batch node was never initialised");
        return;
    }
    if (index < 0 || index >= _textureAtlas->getMaxCapacity()) {
        log("ge: SpriteBatchNode::insertQuadFromSprite: index %zd outside 0 ... %zd", index,
            _textureAtlas->getMaxCapacity() - 1);
        return;
    }
    // One step may not be enough: for index 6 a capacity of 4 grows to 6 and then to 9. The second
    // condition keeps a slot free for an insertion into a full atlas.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        const ssize_t before = _textureAtlas->getCapacity();
        increaseAtlasCapacity();
        // Without this exit the loop would never end once the atlas stops growing. The sprite has
        // not been touched yet.
        if (_textureAtlas->getCapacity() <= before) return;  // at the limit, or out of memory
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const ssize_t total = _textureAtlas->getTotalQuads();
    if (index <= total) {
        _textureAtlas->insertQuad(&sprite->getQuad(), index);
    } else {
        // A slot past the used ones: the quads between stay empty.
        _textureAtlas->fillWithEmptyQuadsFromIndex(total, index - total);
        // With 3 quads in use and index 5, slots 3 and 4 are filled with empty quads and the
        // sprite's quad goes into 5.
        _textureAtlas->updateQuad(&sprite->getQuad(), index);
    }
    sprite->setDirty(true);
    // Called at once because draw updates only _children, and nothing here adds the sprite to
    // them. Batch node, index and dirty flag must be set first for the quad to reach its slot.
    sprite->updateTransform();
}

// Uses z both as atlas index and as z order, and inserts no quad. Returns this node even when the
// child is refused.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    if (!canAdopt(child)) return this;
    child->setAtlasIndex(z);
    // Inserting before the first index that is not smaller keeps _descendants in index order: z 3
    // among 0, 2 and 5 goes before 5.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](const Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    Node::addChild(child, z, tag);
    // Keeps the next visit from sorting, which would replace the chosen indices with consecutive
    // ones from 0.
    _reorderChildDirty = false;
    return this;
}

// --- frame -----------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!isVisitableByVisitingCamera()) return;
    // Sorting comes before draw so that the sprites write their quads to their final slots. A
    // hidden node returns earlier and keeps its dirty flag until it is shown.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // The children are not visited one by one; draw covers them with the single batch command.
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A batch node made with new and never initialised has no atlas: nothing to draw.
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0) return;
    // Brings the quads up to date in the atlas before the command that refers to it is queued.
    for (Node* child : _children) child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas.get(), transform);
    // The renderer gets a pointer to a member, so node and atlas must outlive the queued command.
    renderer->addCommand(&_batchCommand, this);
}

}  // namespace ge
