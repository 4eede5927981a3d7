/*
 * Draws the quads of its child particle systems through one shared atlas and one batch command.
 * Both addChild forms end in insertSystemChild, which checks the child, makes room in the atlas,
 * links the child into the sorted list and gives it a run of slots. From then on the children
 * write into the atlas, and draw submits it whole. The list order, the children's atlas indexes
 * and the quad order must stay in step, so adding, removing and reordering each change the list
 * and the atlas together and then renumber the runs.
 */
#include "effects/ParticleBatchNode.h"

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace ge {

// Without a texture cache the batch is set up with a null texture, the same path a failed image
// load would take.
ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    return createWithTexture(texture, capacity);
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    return createWith<ParticleBatchNode>(&ParticleBatchNode::initWithTexture, texture, capacity);
}

// Children that outlive the batch draw themselves again.
ParticleBatchNode::~ParticleBatchNode() {
    // The cast relies on insertSystemChild, which lets nothing but quad particle systems into the
    // list.
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    // Zero passes this check: an empty atlas grows when the first child is added.
    if (capacity < 0 || capacity > TextureAtlas::MAX_CAPACITY) {
        log("ge: ParticleBatchNode: refused a capacity of %d", capacity);
        return false;
    }
    // The atlas is built in a local and moved into the member only once it is initialised, so a
    // failure leaves the previous atlas in place.
    auto atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    if (!atlas->initWithTexture(texture, capacity)) return false;
    _textureAtlas = std::move(atlas);
    _children.reserve(static_cast<size_t>(capacity));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// Passes true for setTag, so the child gets the tag and keeps the name it already had; the
// overload below does the reverse.
void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system) {
        log("ge: ParticleBatchNode: only particle systems can be added");
        return;
    }
    insertSystemChild(system, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system) {
        log("ge: ParticleBatchNode: only particle systems can be added");
        return;
    }
    insertSystemChild(system, zOrder, 0, name, false);
}

// The checks come before any change, so a refused child leaves the list and the quads as they
// were. The order after that matters: setParent must precede setBatchNode, which rejects a batch
// that is not the system's parent.
int ParticleBatchNode::insertSystemChild(ParticleSystem* child, int z, int tag, const std::string& name, bool setTag) {
    if (!dynamic_cast<ParticleSystemQuad*>(child) || child->getParent()) {
        log("ge: ParticleBatchNode: the child must be a quad particle system without a parent");
        return -1;
    }
    // Compares the GL texture names, so two texture objects over one GL texture match. If either
    // side has no texture yet, the check is skipped.
    if (_textureAtlas->getTexture() && child->getTexture() &&
        child->getTexture()->getName() != _textureAtlas->getTexture()->getName()) {
        log("ge: ParticleBatchNode: the child's texture differs from the batch's");
        return -1;
    }
    // The first child decides the blend function for the whole batch, since a single command draws
    // everything.
    if (_children.empty()) _blendFunc = child->getBlendFunc();

    // Room in the atlas first: a child that cannot fit is refused.
    const ssize_t needed = _textureAtlas->getTotalQuads() + child->getTotalParticles();
    // Grows to exactly what is needed. With 450 quads in use, a capacity of 500 and a child of 100
    // particles, the atlas is resized to 550 and slots 450 to 549 are blanked.
    if (needed > _textureAtlas->getCapacity()) {
        const ssize_t old = _textureAtlas->getCapacity();
        if (!_textureAtlas->resizeCapacity(needed)) {
            log("ge: ParticleBatchNode: no room for %d more particles", child->getTotalParticles());
            return -1;
        }
        log("ge: ParticleBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].", static_cast<unsigned long>(old),
            static_cast<unsigned long>(needed));
        _textureAtlas->fillWithEmptyQuadsFromIndex(needed - child->getTotalParticles(), child->getTotalParticles());
    }

    _children.reserve(4);
    size_t pos = 0;
    while (pos < _children.size() && _children.at(pos)->getLocalZOrder() <= z) ++pos;
    // The scan steps past children of equal z, so a new child goes behind those already there with
    // the same order.
    _children.insert(pos, child);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->_setLocalZOrder(z);
    child->setParent(this);
    enterAddedChild(child);

    int atlasIndex = 0;
    // The run starts where the previous sibling's ends: a sibling at 100 with 50 particles puts
    // this child at 150. The first child starts at 0.
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(child, atlasIndex);
    // Linked last, because setAtlasIndex checks an index against the atlas capacity once a batch
    // is set.
    child->setBatchNode(this);
    return static_cast<int>(pos);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    system->setAtlasIndex(index);
    const ssize_t total = system->getTotalParticles();
    const ssize_t needed = _textureAtlas->getTotalQuads() + total;
    if (needed > _textureAtlas->getCapacity()) return;  // insertSystemChild made the room
    // Inserting before existing quads shifts the tail up by the child's size to open a gap;
    // appending at the end needs no move.
    if (index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->moveQuadsFromIndex(index, index + total);
    }
    _textureAtlas->increaseTotalQuadsWith(total);
    // The siblings behind the gap now start later, so their indexes are renewed.
    updateAllAtlasIndexes();
}

// Ignores null, non-particle nodes and nodes that are not children here. The child's atlas index
// and size are read while it is still linked, as they say which quads to take out.
void ParticleBatchNode::removeChild(Node* aChild, bool cleanup) {
    if (!aChild) return;
    auto* child = dynamic_cast<ParticleSystem*>(aChild);
    if (!child || _children.getIndex(aChild) < 0) return;
    // Holds the child through the whole removal, since the list may have the last reference to it.
    RefPtr<Node> keep(aChild);
    _textureAtlas->removeQuadsAtIndex(child->getAtlasIndex(), child->getTotalParticles());
    // Blanks the slots the closed gap left behind the new end. Taking 50 quads out of 180 leaves
    // 130, so slots 130 to 179 are cleared.
    _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), child->getTotalParticles());
    child->setBatchNode(nullptr);
    Node::removeChild(aChild, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || static_cast<size_t>(index) >= _children.size()) {
        log("ge: ParticleBatchNode: no child at index %d", index);
        return;
    }
    removeChild(_children.at(static_cast<size_t>(index)), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    // Every child is detached before the list is emptied, while the pointers can still be reached
    // through it.
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    _textureAtlas->removeAllQuads();
}

// Moves the child within the list and its quads within the atlas. A child that keeps its list
// position just gets the new z value.
void ParticleBatchNode::reorderChild(Node* aChild, int zOrder) {
    auto* child = dynamic_cast<ParticleSystem*>(aChild);
    if (!child || _children.getIndex(aChild) < 0) return;
    if (zOrder == child->getLocalZOrder()) return;

    if (!_children.empty()) {
        ssize_t oldIndex = -1;
        ssize_t newIndex = -1;
        bool foundNew = false;
        const ssize_t count = static_cast<ssize_t>(_children.size());
        for (ssize_t i = 0; i < count; ++i) {
            Node* node = _children.at(static_cast<size_t>(i));
            if (node == aChild) oldIndex = i;
            // The target is the first child whose z is above the new one, so the moved child lands
            // behind its equals.
            if (!foundNew && node->getLocalZOrder() > zOrder) {
                newIndex = i;
                foundNew = true;
                if (node == aChild) newIndex = oldIndex;
            }
        }
        if (!foundNew) newIndex = count;
        // Erasing the child shifts later entries down by one. With three children, moving the
        // first to the end finds 3, corrected to 2.
        if (newIndex != oldIndex && oldIndex < newIndex) --newIndex;

        if (newIndex != oldIndex) {
            RefPtr<Node> keep(aChild);
            _children.erase(_children.begin() + oldIndex);
            _children.insert(static_cast<size_t>(newIndex), aChild);
            // The old index must be read before the renumbering overwrites it; the pair then tells
            // the atlas which run to move where.
            const int oldAtlasIndex = child->getAtlasIndex();
            updateAllAtlasIndexes();
            const int newAtlasIndex = child->getAtlasIndex();
            _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, child->getTotalParticles(), newAtlasIndex);
            // A zero-length step makes the child write its quads again at the new place.
            child->updateWithNoTime();
        }
    }
    child->_setLocalZOrder(zOrder);
}

// Rebuilds each start as a running sum in list order: children of 100, 50 and 30 particles start
// at 0, 100 and 150.
void ParticleBatchNode::updateAllAtlasIndexes() {
    int index = 0;
    for (Node* node : _children) {
        auto* child = static_cast<ParticleSystem*>(node);
        child->setAtlasIndex(index);
        index += child->getTotalParticles();
    }
}

// Collapses all four corners onto one point, so the quad covers no area and draws nothing while
// its slot stays in the atlas. The index counts from the start of the atlas, not of a child's run.
void ParticleBatchNode::disableParticle(int particleIndex) {
    if (particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) {
        log("ge: ParticleBatchNode: no quad at index %d", particleIndex);
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = quad.tr.vertices.x = quad.tr.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = quad.bl.vertices.x = quad.bl.vertices.y = 0;
}

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!isVisitableByVisitingCamera()) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    // The matrix pushed here must be popped after draw, or later nodes would be drawn with this
    // node's transform.
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_textureAtlas->getTotalQuads() == 0) return;
    // The command is a member because the renderer is handed its address rather than a copy.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas.get(), transform);
    renderer->addCommand(&_batchCommand, this);
}

Texture2D* ParticleBatchNode::getTexture() const { return _textureAtlas->getTexture(); }

void ParticleBatchNode::setTexture(Texture2D* texture) {
    _textureAtlas->setTexture(texture);
    // Premultiplied blending suits only colours already multiplied by alpha, so it is swapped for
    // the straight-alpha form. Any other blend function is kept.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

}  // namespace ge
