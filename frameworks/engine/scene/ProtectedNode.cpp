/*
 * Runs a second child list through the same life as the ordinary one: adding, sorting, drawing,
 * entering, exiting, clean-up and colour. Adding or reordering only marks the list dirty, and
 * visit sorts it before walking it. The enter, exit and clean-up overrides call Node's version
 * first and then pass the event on to the protected children. Displayed opacity and colour are
 * worked out here and handed down, to the protected children whatever the cascade flags say.
 */
#include "scene/ProtectedNode.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "scene/ChildDetach.h"
#include "scene/Scene.h"

namespace ge {

namespace {

// Node event action code of entering, as the script engine knows it.
constexpr int kNodeEventEnter = 0;

// Displayed value of a channel: real × parent / 255, truncated.
uint8_t blendChannel(uint8_t real, uint8_t parent) {
    // The product is formed in int, so 255 × 255 does not overflow. 128 under 128 gives 16384 /
    // 255 = 64.25, stored as 64; a parent value of 255 leaves the real value unchanged.
    return static_cast<uint8_t>(static_cast<double>(real * parent) / 255.0);
}

}  // namespace

ProtectedNode* ProtectedNode::create() {
    return createWith<ProtectedNode>(&ProtectedNode::init);
}

// A child held elsewhere can outlive this node, so its parent pointer is cleared before the list
// lets go of it.
ProtectedNode::~ProtectedNode() {
    for (Node* child : _protectedChildren) child->setParent(nullptr);
    _protectedChildren.clear();
}

// ---------------------------------------------------------------- the list

void ProtectedNode::addProtectedChild(Node* child) {
    // A null child has no z-order or tag to read, so it goes on with defaults to the
    // three-argument overload, where the refusal is logged in one place.
    if (!child) {
        addProtectedChild(child, 0, INVALID_TAG);
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        addProtectedChild(child, localZOrder, INVALID_TAG);
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // The same guards as addChild: a second parent, a cycle or a chain too
    // deep to walk corrupts the tree.
    if (const char* refusal = refusalToAdopt(child)) {
        log("ge: ProtectedNode::addProtectedChild: %s", refusal);
        return;
    }

    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    // The child is appended at the back whatever its z-order; the flag makes the next visit sort
    // it into place.
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    // The counter rises with each use, so among equal z-orders the child added later is drawn
    // later.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // As addChild does: the child's bodies join the scene's physics world.
    if (Scene* scene = getScene(); scene && scene->getPhysicsWorld()) {
        child->updatePhysicsBodyScale(scene);
        child->updatePhysicsBodyPosition(scene);
        child->updatePhysicsBodyRotation(scene);
        scene->addChildToPhysicsWorld(child);
    }

    enterAddedChild(child);
    // With the cascade off the new child is not recoloured here, though a later
    // updateDisplayedColor on this node still reaches it.
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    // A node that is not in the list is ignored without a log line, unlike in
    // reorderProtectedChild.
    if (_protectedChildren.empty() || _protectedChildren.getIndex(child) == -1) return;
    detachProtectedChild(child, cleanup);
}

// As removeChild: the exit hooks, the physics world, the clean-up.
void ProtectedNode::detachProtectedChild(Node* child, bool cleanup) {
    ChildDetach::detach(this, _protectedChildren, child, cleanup, "ProtectedNode::removeProtectedChild");
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    Node* child = getProtectedChildByTag(tag);
    if (child) {
        removeProtectedChild(child, cleanup);
    } else {
        log("ge: removeChildByTag(tag = %d): child not found!", tag);
    }
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    ChildDetach::detachAll(this, _protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child || _protectedChildren.getIndex(child) == -1) {
        log("ge: ProtectedNode::reorderProtectedChild: the node is not a protected child of this node");
        return;
    }
    // The fresh arrival number moves the child behind its equals even if the z-order stays the
    // same: of two children at z 1 with arrivals 3 and 5, reordering the first to z 1 gives it,
    // say, 9, and it is then drawn second.
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    // The flag keeps the call cheap when nothing changed. std::sort is not stable, so the arrival
    // number settles ties: (z 1, arrival 4), (z 0, arrival 9), (z 1, arrival 2) become arrivals 9,
    // 2, 4.
    if (!_reorderProtectedChildDirty) return;
    std::sort(_protectedChildren.raw().begin(), _protectedChildren.raw().end(), [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder() ||
               (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
    _reorderProtectedChildDirty = false;
}

// ---------------------------------------------------------------- visit

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    // Pushed only after the early return above, so each push meets the pop at the end.
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    sortAllChildren();
    sortAllProtectedChildren();

    const auto& children = _children.raw();
    const auto& protectedChildren = _protectedChildren.raw();
    size_t i = 0;
    // Relies on both lists being sorted: each loop stops at the first z-order of 0 or more, and i
    // and j keep their places for the loops after draw. The z-orders of the two lists are not
    // compared with each other. Ordinary children at -1 and 2 with protected ones at -3 and 0 are
    // visited as ordinary -1, protected -3, this node, protected 0, ordinary 2.
    for (; i < children.size(); ++i) {
        Node* child = children[i];
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    size_t j = 0;
    for (; j < protectedChildren.size(); ++j) {
        Node* child = protectedChildren[j];
        if (!child || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);

    for (; j < protectedChildren.size(); ++j) protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, _modelViewTransform, flags);

    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

// ---------------------------------------------------------------- running state

void ProtectedNode::onEnter() {
    // When the script call returns true, neither Node::onEnter nor the protected children's
    // entering runs from here.
    if (_scriptType == kScriptTypeOther && ScriptEngineManager::sendNodeEventExtended(this, kNodeEventEnter)) {
        return;
    }
    Node::onEnter();
    // Unless its enter hook took it in and out of the running tree (the
    // pass ended there).
    if (_running) enterChildren(_protectedChildren);
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    finishChildrenEntering(_protectedChildren);
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    // Walks a copy, because a child's hook may add or remove protected children and so upset a
    // loop over the member. exitWalkReaches is asked just before each call, as an earlier hook may
    // have changed matters for a later child.
    const Vector<Node*> children = _protectedChildren;
    for (Node* child : children) {
        if (exitWalkReaches(child, true)) child->onExitTransitionDidStart();
    }
}

void ProtectedNode::onExit() {
    Node::onExit();
    // Its exit hook moved it into another running parent: it stays, and so
    // do its protected children.
    if (_running) return;
    const Vector<Node*> children = _protectedChildren;
    for (Node* child : children) {
        if (exitWalkReaches(child, false)) child->onExit();
    }
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    // A copy again, so that a child's clean-up may change the list during the loop.
    Vector<Node*> children = _protectedChildren;
    for (Node* child : children) child->cleanup();
}

// ---------------------------------------------------------------- colour and opacity

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Stored before updateColor and the children's calls, so opacity multiplies down the tree: a
    // real 200 under 128 shows 100, and a protected child with a real 128 below it then shows 50.
    _displayedOpacity = blendChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = blendChannel(_realColor.r, parentColor.r);
    _displayedColor.g = blendChannel(_realColor.g, parentColor.g);
    _displayedColor.b = blendChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

// 255 is the neutral parent value of blendChannel, so a child blended with it shows its own
// opacity again.
void ProtectedNode::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(Color3B::WHITE);
}

}  // namespace ge
