/*
 * Runs the scene tree: parent links, placement, drawing order and the passes that enter and exit
 * nodes. Placement setters mark the local matrix dirty; it is rebuilt on the next read, and visit
 * multiplies it with the parent's on the way down. Adding a child checks for cycles and depth,
 * links it, syncs physics and colour, then enters it if this node takes part in a running tree;
 * removal goes through ChildDetach. Actions, timers and listeners live in outside managers, which
 * are told to pause and resume them as the node exits and enters.
 */
#include "scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/NamePattern.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "core/Touch.h"
#include "core/math/MathUtil.h"
#include "renderer/GLProgramState.h"
#include "scene/ActionManager.h"
#include "scene/Camera.h"
#include "scene/ChildDetach.h"
#include "scene/Component.h"
#include "scene/ComponentContainer.h"
#include "scene/EventDispatcher.h"
#include "scene/PhysicsSeam.h"
#include "scene/Scene.h"

namespace ge {

namespace {

// π/180 rounded to single precision, as the transform formulas use it.
constexpr float kDegreesToRadians = 0.0174532924f;

// Displayed value of a channel: real × parent / 255, truncated.
uint8_t blendChannel(uint8_t real, uint8_t parent) {
    // The product is formed as an int, at most 65025, so it cannot overflow. 200 under a parent of
    // 128 gives 25600 / 255 = 100.39, shown as 100; a parent of 255 leaves the value unchanged.
    return static_cast<uint8_t>(static_cast<double>(real * parent) / 255.0);
}

AffineTransform toAffine(const Mat4& matrix) {
    AffineTransform transform;
    Mat4ToAffineTransform(matrix.m, &transform);
    return transform;
}

}  // namespace

// Shared by the whole program. Nodes take the next number when they are added or reordered, which
// settles the drawing order among siblings of equal z-order.
int Node::s_globalOrderOfArrival = 1;
// Counts the bodies now attached to nodes. While it is 0, position, rotation and scale setters
// skip the walk that would push placement to bodies.
int Node::s_attachedPhysicsBodies = 0;

Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();

    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    // The script engine keeps the handler until told otherwise, so a node that still has one gives
    // it back here.
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_updateScriptHandler);
        }
    }
    _userObject = nullptr;
    _glProgramState = nullptr;

    // A child may be held elsewhere and outlive this node. Clearing its link keeps later walks up
    // the tree from reaching freed memory.
    for (Node* child : _children) child->_parent = nullptr;

    // Components are removed while the node's managers are still set, and before the container
    // that lists them is deleted.
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;
    // Goes through the setter so that the body is taken out of its world, loses its link to this
    // node and has its reference and count dropped.
    if (_physicsBody) setPhysicsBody(nullptr);

    _actionManager = nullptr;
    if (_scheduler) {
        // The scheduler does not hold its targets: a callback left behind
        // would run on a freed node.
        _scheduler->unscheduleAllForTarget(this);
        _scheduler = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher = nullptr;
    }
    // _children releases every child when it is destroyed.
}

Node* Node::create() { return createWith<Node>(&Node::init); }

bool Node::init() { return true; }

std::string Node::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// ---------------------------------------------------------------- z-order

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    // The parent also gives the node a new arrival number, so it is drawn after siblings that
    // already have this z-order.
    if (_parent) _parent->reorderChild(this, localZOrder);
    // Listener order can depend on where nodes are drawn, so the dispatcher is told about a z
    // change.
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::updateOrderOfArrival() { _orderOfArrival = s_globalOrderOfArrival++; }

// ---------------------------------------------------------------- placement

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
    // Bodies below this node depend on its scale too, so the push covers the subtree and not just
    // this node's own body.
    pushPhysicsScale();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
    pushPhysicsScale();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setScaleZ");
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    pushPhysicsScale();
}

// Leaves the z scale as it is, unlike the one-argument form, which sets x, y and z together.
void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    pushPhysicsScale();
}

// Forwards to the virtual two-float setter, as setPositionX and setPositionY do, so a subclass
// that overrides that one sees these calls as well.
void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    _position.set(x, y);
    markTransformDirty();
    // A new explicit position ends placement by fraction of the parent's size; otherwise a later
    // visit could overwrite it in processParentFlags.
    _usingNormalizedPosition = false;
    // Skipped while the physics side is writing this node's position from its body, so that the
    // value is not sent straight back. A node without a body still passes the move on, for the
    // bodies below it.
    if (s_attachedPhysicsBodies > 0 &&
        !(_physicsBody && physicsseam::get()->isWritingPosition(_physicsBody))) {
        updatePhysicsBodyPosition(getScene());
    }
}

// Both pointers must be valid here, since neither is tested.
void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    markTransformDirty();
    _positionZ = positionZ;
    // The global z-order follows the Z position.
    setGlobalZOrder(positionZ);
}

void Node::setPosition3D(const Vec3& position) {
    // Setting z also changes the global z-order, so a 3D position affects drawing order and not
    // just the matrix.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

// Stores just the fraction. The position in points is worked out by processParentFlags on a later
// visit, when the parent's size is read, so getPosition gives the old value until then.
void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setSkewX");
    _skewX = skewX;
    // The tangents are cached apart from the matrix, so moving or scaling a skewed node does not
    // compute them again.
    _skewTanDirty = true;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setSkewY");
    _skewY = skewY;
    _skewTanDirty = true;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point) {
    if (_physicsBody && !point.equals(Vec2::ANCHOR_MIDDLE)) {
        log("Node warning: This node has a physics body, the anchor must be in the middle, you cann't change this to "
            "other value.");
        return;
    }
    if (point.equals(_anchorPoint)) return;
    _anchorPoint = point;
    // The anchor in points is size times fraction: a 100 by 50 node with anchor (0.5, 0.5) gets
    // (50, 25). setContentSize repeats this, as either factor may change.
    _anchorPointInPoints.set(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size.equals(_contentSize)) return;
    _contentSize = size;
    _anchorPointInPoints.set(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
    // The next visit passes this on as a flag, which makes children placed by normalized position
    // compute their place again.
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    // visit returns early for a hidden node, so changes made above it meanwhile did not reach its
    // model-view matrix. Marking it dirty makes the next visit rebuild it.
    if (visible) markTransformDirty();
}

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) return;
    // Equal angles for both axes make a plain turn; setRotationSkewX and setRotationSkewY change
    // one of them and so shear the node.
    _rotationZ_X = _rotationZ_Y = rotation;
    _rotationTrigDirty = true;
    markTransformDirty();
    // The same guard as for the position: a rotation that comes from the body is not pushed back
    // to it.
    if (s_attachedPhysicsBodies > 0 &&
        !(_physicsBody && physicsseam::get()->isWritingRotation(_physicsBody))) {
        updatePhysicsBodyRotation(getScene());
    }
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    _rotationTrigDirty = true;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setRotation3D");
}

Vec3 Node::getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) return;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setRotationSkewX");
    _rotationZ_X = rotationX;
    _rotationTrigDirty = true;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) return;
    if (_physicsBody) log("Node WARNING: PhysicsBody doesn't support setRotationSkewY");
    _rotationZ_Y = rotationY;
    _rotationTrigDirty = true;
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// ---------------------------------------------------------------- children

void Node::addChild(Node* child) {
    // A null child has no z-order or name to read, so it goes straight to the helper, which logs
    // and refuses it.
    if (!child) {
        addChildHelper(child, 0, INVALID_TAG, std::string(), false);
        return;
    }
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        addChildHelper(child, localZOrder, INVALID_TAG, std::string(), false);
        return;
    }
    addChild(child, localZOrder, child->_name);
}

// The starting node is itself compared, so a node counts as drawing itself.
bool Node::drawsNode(const Node* node) const { return node && anyDraws({this}, node); }

// Searches what is drawn from the starting nodes: their children and the nodes they hold besides
// children. The vector is taken by value because it doubles as the work stack.
bool Node::anyDraws(std::vector<const Node*> pending, const Node* node) {
    // Iterative, and each node once: a cycle made some other way cannot loop.
    std::unordered_set<const Node*> seen;
    while (!pending.empty()) {
        const Node* current = pending.back();
        pending.pop_back();
        if (current == node) return true;
        if (!seen.insert(current).second) continue;
        current->appendHeldNodes(pending);
        for (const Node* child : current->_children) pending.push_back(child);
    }
    return false;
}

// Check for setters that store a node: true means the setter may go on. Null passes. For a child
// the adoption rules apply; for a node kept in another way it is enough that it does not draw this
// one. The setter's name is used in the log line.
bool Node::mayKeep(const Node* node, Keeping keeping, const char* setter) const {
    if (!node) return true;
    const char* refusal = nullptr;
    if (keeping == Keeping::AsChild) {
        // A node that is already this one's child stays where it is.
        if (node->_parent != this) refusal = refusalToAdopt(node);
    } else if (node->drawsNode(this)) {
        refusal = "the node would draw this one, which would draw it again";
    }
    if (!refusal) return true;
    log("ge: %s: %s; refused", setter, refusal);
    return false;
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

// Returns null when the child may be added, otherwise the reason as a constant string that needs
// no freeing. It changes nothing, so a refusal leaves both trees as they were.
const char* Node::refusalToAdopt(const Node* child) const {
    if (!child) return "the child is null";
    int depth = 0;  // this node's, the root at 1
    // One walk to the root does two jobs: it finds the child among the ancestors, which would make
    // a loop, and it measures how deep this node lies.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->_parent) {
        if (ancestor == child) return "a node cannot be added to itself or to one of its descendants";
        ++depth;
    }
    if (child->_parent) return "the child already has a parent; remove it from that parent first";
    static_assert(kMaxTreeDepth == 1000, "the refusal below names the limit");
    constexpr const char* kTooDeep = "the tree would be more than 1000 nodes deep";
    constexpr const char* kDrawsItself =
        "the child holds a node that draws this one or an ancestor: the tree would draw itself";
    // The child's own height, walked without recursion, and the nodes its
    // tree holds besides children (a grid's target, a render texture's
    // sprite): one that draws this node would close a cycle.
    std::vector<const Node*> held;
    // Shortcut for the plain leaf, which needs no walk: below a node at depth 999 it lands at 1000
    // and is accepted, below one at depth 1000 it is refused.
    if (child->_children.empty()) {
        child->appendHeldNodes(held);
        if (held.empty()) return depth + 1 > kMaxTreeDepth ? kTooDeep : nullptr;
    }
    // The walk below visits the child again and collects its held nodes, so what the shortcut
    // gathered is dropped first.
    held.clear();
    std::vector<std::pair<const Node*, int>> pending{{child, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        // The child has level 1, so depth + level is the place a node would take in the joined
        // tree. A child with one level of children, added at depth 999, fails at 999 + 2 = 1001.
        if (depth + level > kMaxTreeDepth) return kTooDeep;
        node->appendHeldNodes(held);
        for (const Node* grandchild : node->_children) pending.emplace_back(grandchild, level + 1);
    }
    // Without held nodes there is nothing to search: reaching this node through children alone
    // would make the child an ancestor, which was ruled out above.
    return !held.empty() && anyDraws(std::move(held), this) ? kDrawsItself : nullptr;
}

// The shared end of the addChild forms. With setTag the tag is stored and the name stays; without
// it the name is stored and the tag stays.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (const char* refusal = refusalToAdopt(child)) {
        log("ge: Node::addChild: %s", refusal);
        return;
    }

    if (_children.empty()) _children.reserve(4);
    // Makes the next visit hand the dirty flag down, so that the new child's model-view matrix is
    // computed against this parent.
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    // The parent link must be in place before the steps below: the physics updates read it to find
    // the ancestors, and the enter hooks may ask for the scene.
    child->setParent(this);
    child->updateOrderOfArrival();

    // Needed just under a scene with a physics world. The bodies in the added subtree get their
    // placement within that scene, and then the subtree joins its world.
    if (Scene* scene = getScene(); scene && scene->getPhysicsWorld()) {
        child->updatePhysicsBodyScale(scene);
        child->updatePhysicsBodyPosition(scene);
        child->updatePhysicsBodyRotation(scene);
        scene->addChildToPhysicsWorld(child);
    }

    // The child enters with the colour and opacity it shows here.
    if (_cascadeColorEnabled && _displayedColor != Color3B::WHITE) {
        child->updateDisplayedColor(_displayedColor);
    }
    if (_cascadeOpacityEnabled && _displayedOpacity != 255) {
        child->updateDisplayedOpacity(_displayedOpacity);
    }
    enterAddedChild(child);
}

void Node::enterAddedChild(Node* child) {
    if (!entersAddedChildren()) return;
    // What the enter hooks take out of the tree stays until this ends
    // (ChildDetach.h).
    const ChildDetach::Change change;
    child->onEnter();
    // If this node has already had its transition end, no later walk will bring it to the child,
    // so it is sent now. The other tests cover an enter hook that moved the child away or already
    // led to this call.
    if (_running && _isTransitionFinished && child->_parent == this && child->isRunning() &&
        !child->_isTransitionFinished) {
        child->onEnterTransitionDidFinish();
    }
    // The hooks above may also have taken this node out of the running tree, in which case the
    // child must not be left running.
    leaveIfStranded(child);
}

// Looks at direct children and returns the first match in list order, so with duplicate tags the
// answer can change once the children are sorted.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        // Comparing hashes first avoids most string comparisons; the names are still compared,
        // because different names can share a hash.
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

namespace {

// One compiled path component per level; matches whole names.
using PatternList = std::vector<std::unique_ptr<NamePattern>>;

// Single-level search: children of `node` matching patterns[level]; the last
// level calls the callback. Returns true when the search must stop.
// The callback may add, remove or end children anywhere: each level walks a
// held copy of the list as it was, and passes over a child that has left
// `node` since (the copy keeps it alive until the walk moves on).
bool searchLevel(const Node* node, const PatternList& patterns, size_t level,
                 const std::function<bool(Node*)>& callback) {
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        if (!patterns[level]->matchesWhole(child->getName())) continue;
        // For "a/b", level 0 finds children that match "a" and searches them with level 1, where a
        // child matching "b" is the last component and goes to the callback.
        if (level + 1 == patterns.size()) {
            if (callback(child)) return true;
        } else if (searchLevel(child, patterns, level + 1, callback)) {
            return true;
        }
    }
    return false;
}

// Tries the whole pattern below this node first, then below each child in turn, so matches come
// from the node's own level before deeper starts. A true from the callback ends the search at
// every level.
bool searchRecursive(const Node* node, const PatternList& patterns, const std::function<bool(Node*)>& callback) {
    if (searchLevel(node, patterns, 0, callback)) return true;
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        if (searchRecursive(child, patterns, callback)) return true;
    }
    return false;
}

}  // namespace

// Names are patterns split at slashes, one component per tree level. A leading "//" starts the
// search at every depth below this node. The callback returns true to stop.
void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (!callback) return;
    std::string pattern = name;
    bool recursive = false;
    // The length test keeps a bare "//" from being cut down to an empty pattern.
    if (pattern.size() > 2 && pattern.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern.erase(0, 2);
    }
    if (pattern.size() > 3 && pattern.compare(pattern.size() - 3, 3, "/..") == 0) {
        // A trailing "/.." becomes a leading wildcard level: "foo/.." turns into
        // "[[:alnum:]]+/foo", which matches foo one level further down, under a child with an
        // alphanumeric name.
        pattern.erase(pattern.size() - 3);
        pattern.insert(0, "[[:alnum:]]+/");
    }

    // Compile every component once, before anything is called, so that a bad
    // pattern changes nothing.
    PatternList patterns;
    size_t start = 0;
    while (true) {
        size_t slash = pattern.find('/', start);
        // "a/b" is cut into "a" and "b"; the last component has no slash after it and takes the
        // rest of the string.
        std::string component = pattern.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string error;
        patterns.push_back(NamePattern::compile(component, error));
        if (!patterns.back()) {
            log("ge: Node::enumerateChildren: invalid name pattern \"%s\": %s", name.c_str(), error.c_str());
            return;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }

    // The callback may also take this node from its parent, its last holder.
    const RefPtr<Node> self(const_cast<Node*>(this));
    if (recursive) {
        searchRecursive(this, patterns, callback);
    } else {
        searchLevel(this, patterns, 0, callback);
    }
}

// Sets the back link alone; the children lists and the references they hold are the caller's
// business. The matrix is marked because the model-view matrix now depends on another parent.
void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

// The search starts at the parent, so a node without one gets null, as does a node whose root is
// not a Scene. The cost grows with the depth, and nothing is cached.
Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// Ties the node to an owner it is a part of; mayLeaveParent then refuses. A null owner makes it an
// ordinary node again.
void Node::markAsPartOf(Node* owner) { _partOwner = owner; }

bool Node::mayLeaveParent(const char* function) const {
    const Node* owner = _partOwner;
    if (!owner) return true;
    log("ge: %s: the node is a part of its %s and stays; refused", function, owner->getDescription().c_str());
    return false;
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    ssize_t index = _children.getIndex(child);
    // A node that is not a child here, or null, is passed over without a message; the lookups by
    // tag and name log instead.
    if (index != -1) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (child) {
        removeChild(child, cleanup);
    } else {
        log("ge: removeChildByTag(tag = %d): child not found!", tag);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (child) {
        removeChild(child, cleanup);
    } else {
        log("ge: removeChildByName(name = %s): child not found!", name.c_str());
    }
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) { ChildDetach::detachAll(this, _children, cleanup); }

void Node::detachChild(Node* child, ssize_t, bool doCleanup) {
    ChildDetach::detach(this, _children, child, doCleanup, "Node::removeChild");
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) {
        log("ge: Node::reorderChild: the node is not a child of this node");
        return;
    }
    // The sort itself waits for sortAllChildren, so many reorderings between two visits cost one
    // sort.
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // std::sort does not keep equal elements in order, so the arrival number decides between them.
    // Nodes with z and arrival (0, 5), (0, 3) and (-1, 9) end as (-1, 9), (0, 3), (0, 5).
    std::sort(_children.raw().begin(), _children.raw().end(), [](const Node* a, const Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder() ||
               (a->getLocalZOrder() == b->getLocalZOrder() && a->_orderOfArrival < b->_orderOfArrival);
    });
    _reorderChildDirty = false;
}

void Node::setName(const std::string& name) {
    _name = name;
    // Must change together with the name: getChildByName compares the hash first and would miss
    // the node if it were stale.
    _hashOfName = std::hash<std::string>{}(name);
}

void Node::setUserObject(Ref* userObject) {
    // A node holding itself would never be freed.
    if (userObject == this) {
        log("ge: Node::setUserObject: a node cannot hold itself; refused");
        return;
    }
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState) { _glProgramState = glProgramState; }

void Node::setGLProgram(GLProgram* glProgram) {
    // A state that already uses this program is kept, along with what was set on it, instead of
    // being replaced by the shared one. A null program clears the state.
    if (_glProgramState && _glProgramState->getGLProgram() == glProgram) return;
    _glProgramState = glProgram ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr;
}

GLProgram* Node::getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

// ---------------------------------------------------------------- running state

// Children may add or remove siblings from their hooks: each of these walks a
// held copy of the list and passes over a child that has left this node since
// (its removal sent it what it needed: ChildDetach). A child a hook added
// during an enter walk entered at once (enterAddedChild): the enter walks
// pass over a child running already, and the walk of the transition's end
// over one that has had it or does not run. The exit walks also pass over a
// child leaving now, in the same hooks already, or not running
// (exitWalkReaches).
//
// Each hook runs once per pass, from "enter" to "exit", whatever the hooks
// do to the tree: a hook may move its node (or another handler move it)
// into a parent that enters it while its own enter is under way, or take it
// out again. `_entered` opens the pass as its enter hook begins and closes it
// as its exit hook begins: an enter within the pass completes it without
// the hook, an exit outside one runs no hook, and the transition hooks run
// once between the two.
void Node::onEnter() {
    // An enter that arrives while the pass is already open skips the hook and goes on to finish
    // the children and the running state.
    if (!_entered) {
        _entered = true;
        if (_onEnterCallback) {
            const bool wasRunning = _running;
            _onEnterCallback();
            // Its hook moved it into a running or entering parent, which
            // completed this pass there; or took it in and out again, which
            // ended the pass with its exit.
            if (_running != wasRunning || !_entered) return;
        }
    }
    // Both are cleared so that the transition hooks can run once more in this new pass.
    _isTransitionFinished = false;
    _exitTransitionStarted = false;
    // Children enter while this node does not count as running yet. Its own timers, actions and
    // listeners are resumed after that, once the subtree has entered.
    enterChildren(_children);
    resume();
    _running = true;
}

void Node::enterChildren(const Vector<Node*>& children) {
    // The old value is kept and put back at the end, not simply cleared: a hook can start a second
    // walk on the same node, and the outer walk must still count as under way when the inner one
    // ends.
    const bool underWay = std::exchange(_enterWalkUnderWay, true);
    const Vector<Node*> held = children;
    for (Node* child : held) {
        // A child whose exit hook is under way (it still runs) enters again:
        // a hook brought this node back into the running tree. One whose
        // removal is under way does not: the removal ends it.
        if (child->_parent != this || child->_leavingParent || (child->isRunning() && child->_entered)) continue;
        child->onEnter();
        leaveIfStranded(child);
    }
    _enterWalkUnderWay = underWay;
}

// Undoes an enter that ended in the wrong place. The child's current parent is asked, which may be
// another node by now: if there is none, or it is not part of a running tree, the child exits.
void Node::leaveIfStranded(Node* child) {
    if (!child->isRunning()) return;
    const Node* parent = child->_parent;
    if (!parent || !parent->entersAddedChildren()) child->onExit();
}

void Node::onEnterTransitionDidFinish() {
    // Once per pass, and only to a node that runs (a hook may have taken it
    // out of the tree before its turn came).
    if (_isTransitionFinished || !_running) return;
    // Set before the callback, so that a call made from inside it returns at once.
    _isTransitionFinished = true;
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    // The node's own callback comes first, then the children's, so a parent has finished before
    // anything below it.
    finishChildrenEntering(_children);
}

void Node::finishChildrenEntering(const Vector<Node*>& children) {
    const Vector<Node*> held = children;
    for (Node* child : held) {
        if (child->_parent == this && child->_running && !child->_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    const bool underWay = std::exchange(_exitTransitionUnderWay, true);
    // Once per pass: a node whose exit transition started and which stayed
    // (a hook moved an ancestor back into the running tree) leaves later
    // with its exit alone.
    if (!_exitTransitionStarted) {
        // Set before the callback for the same reason as in the other hooks: a nested call must
        // not run it again.
        _exitTransitionStarted = true;
        if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    }
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        if (exitWalkReaches(child, true)) child->onExitTransitionDidStart();
    }
    _exitTransitionUnderWay = underWay;
}

void Node::onExit() {
    const bool underWay = std::exchange(_exitUnderWay, true);
    if (_entered) {
        // Closed before the hook runs. If the hook brings the node back into a running tree, the
        // enter sets it to true again, and that is how the test below tells that the node has come
        // back.
        _entered = false;
        if (_onExitCallback) {
            _onExitCallback();
            // Its hook brought it back into the running tree (moved it into
            // another running or entering parent, or moved its parent there),
            // which entered it again: it stays running there.
            if (_entered) {
                if (_parent && _parent->entersAddedChildren()) {
                    // The early return must put the old value back too, or the node would seem to
                    // be exiting from then on.
                    _exitUnderWay = underWay;
                    return;
                }
                // The node was entered again but its parent no longer runs, so the new pass is
                // closed here and the exit carries on.
                _entered = false;
            }
        }
    }
    // This node stops before its children do, so its timers and actions are paused by the time
    // their exit hooks run.
    pause();
    _running = false;
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        if (exitWalkReaches(child, false)) child->onExit();
    }
    _exitUnderWay = underWay;
}

// Drops actions and timers for the whole subtree, where pause merely holds them. Event listeners
// are not touched here; the destructor removes them.
void Node::cleanup() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    // Walks a copy, which also holds the children, so a change to the list during the walk does
    // not disturb it.
    Vector<Node*> children = _children;
    for (Node* child : children) child->cleanup();
}

// ---------------------------------------------------------------- physics

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) return;
    PhysicsSeam* physics = physicsseam::get();
    if (!physics) return;  // no body exists before the physics library is installed
    if (body) {
        // A body belongs to one node at a time, so it is first taken from its present owner, which
        // also drops that owner's reference and count.
        if (Node* owner = physics->getNode(body)) owner->setPhysicsBody(nullptr);
        physics->setNode(body, this);
        physics->asRef(body)->retain();
        ++s_attachedPhysicsBodies;
        // A node with a body must have its anchor in the middle; setAnchorPoint refuses other
        // values once the body is attached.
        if (!_anchorPoint.fuzzyEquals(Vec2::ANCHOR_MIDDLE, FLT_EPSILON)) {
            logDebug("Node warning: setPhysicsBody sets anchor point to Vec2::ANCHOR_MIDDLE.");
            setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        }
    }
    if (PhysicsBody* old = _physicsBody) {
        _physicsBody = nullptr;
        // The world is read before the removal below, since afterwards the old body may no longer
        // know it. A replacement body then joins the same world.
        PhysicsWorld* world = physics->getWorld(old);
        physics->removeFromWorld(old);
        physics->setNode(old, nullptr);
        --s_attachedPhysicsBodies;
        physics->asRef(old)->release();
        if (body && world) physics->addBody(world, body);
    }
    _physicsBody = body;
    // The scale at the time of attaching becomes the reference, so the body sees changes relative
    // to it: attached at scale 2 and later set to 3, it is given 1.5.
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;
    if (!body) return;

    // Looks upward for a scene with a physics world. If one is found the body joins it and is
    // placed in that scene's coordinates; otherwise the calls after the loop give it the node's
    // local values.
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->_parent) {
        auto* scene = dynamic_cast<Scene*>(ancestor);
        if (scene && scene->getPhysicsWorld()) {
            physics->addBody(scene->getPhysicsWorld(), body);
            updatePhysicsBodyScale(scene);
            updatePhysicsBodyPosition(scene);
            updatePhysicsBodyRotation(scene);
            return;
        }
    }
    updatePhysicsBodyScale(nullptr);
    updatePhysicsBodyPosition(nullptr);
    updatePhysicsBodyRotation(nullptr);
}

void Node::removeFromPhysicsWorld() {
    // With no bodies attached anywhere there is nothing to find, so the walk through the subtree
    // is saved.
    if (s_attachedPhysicsBodies == 0) return;
    if (_physicsBody) physicsseam::get()->removeFromWorld(_physicsBody);
    for (Node* child : _children) child->removeFromPhysicsWorld();
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (_physicsBody) {
        Vec2 position = _position;
        // Bodies live in scene coordinates, so the position goes from the parent's space to world
        // space and from there to the scene's. Directly under the scene the node's own position is
        // already right.
        if (scene && scene->getPhysicsWorld() && _parent && _parent != scene) {
            position = scene->convertToNodeSpace(_parent->convertToWorldSpace(_position));
        }
        physicsseam::get()->setPosition(_physicsBody, position);
    }
    // Children are updated even if this node has no body, because moving it moves any body further
    // down.
    for (Node* child : _children) child->updatePhysicsBodyPosition(scene);
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    if (_physicsBody) {
        float rotation = _rotationZ_X;
        if (scene && scene->getPhysicsWorld()) {
            // Angles add up along the way to the scene: a node at 30 degrees under a parent at 15
            // gives its body 45. The scene's own rotation is left out.
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->_parent) {
                rotation += ancestor->getRotation();
            }
        }
        physicsseam::get()->setRotation(_physicsBody, rotation);
    }
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        // Turning a node swings its descendants around it, so their scene positions change as well
        // as their angles.
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    if (_physicsBody) {
        // Scale relative to the value at attaching, then multiplied by the ancestors up to the
        // scene: 1.5 under a parent scaled by 2 gives 3.
        float scaleX = _scaleX / _physicsScaleStartX;
        float scaleY = _scaleY / _physicsScaleStartY;
        if (scene && scene->getPhysicsWorld()) {
            for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->_parent) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        physicsseam::get()->setScale(_physicsBody, scaleX, scaleY);
    }
    for (Node* child : _children) child->updatePhysicsBodyScale(scene);
}

void Node::pushPhysicsScale() {
    if (Scene::getPhysicsSceneCount() == 0 || s_attachedPhysicsBodies == 0) return;
    Scene* scene = getScene();
    // A scene without a physics world needs nothing. A node outside a scene goes on with null, and
    // its bodies get local values.
    if (scene && !scene->getPhysicsWorld()) return;
    updatePhysicsBodyScale(scene);
    // Scaling a node moves the bodies below it, so their positions are sent again and not just the
    // scale.
    updatePhysicsBodyPosition(scene);
    updatePhysicsBodyRotation(scene);
}

// ---------------------------------------------------------------- drawing

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {}

// Draws with the model-view matrix left by the last visit, so it shows nothing newer than that.
void Node::draw() { draw(Director::getInstance()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::visit() {
    Director* director = Director::getInstance();
    visit(director->getRenderer(), director->getMatrix(Director::MATRIX_STACK_MODELVIEW), FLAGS_TRANSFORM_DIRTY);
}

// Brings the model-view matrix up to date before drawing and returns the flags for the children.
// The parent's flags are passed on with this node's own added, so a change high in the tree
// reaches every visible node below it.
uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (_usingNormalizedPosition && _parent &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        // Writes _position directly, because setPosition would switch normalized placement off. In
        // a parent of 200 by 100, the fraction (0.5, 0.25) gives (100, 25).
        _position.set(_normalizedPosition.x * size.width, _normalizedPosition.y * size.height);
        markTransformDirty();
        _normalizedPositionDirty = false;
    }
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    // Without a dirty flag from above or from here, the matrix of the previous visit still holds
    // and is used again.
    if (flags & FLAGS_DIRTY_MASK) {
        // Most nodes are flat: their matrix has the 2D form, and the shorter
        // product gives the same elements.
        const Mat4& local = getNodeToParentTransform();
        if (MathUtil::isAffine2D(local.m)) {
            MathUtil::multiplyMatrixAffine2D(parentTransform.m, local.m, _modelViewTransform.m);
        } else {
            Mat4::multiply(parentTransform, local, &_modelViewTransform);
        }
    }
    // Cleared after they went into the returned flags, so that the children still learn of the
    // change in this visit.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Hides the whole subtree. The dirty marks stay set, as processParentFlags has not run.
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Keeps the legacy matrix stack in step for code that still reads it.
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The camera test decides on this node's own draw alone; the children are visited either way
    // and test their own masks.
    bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        // The live list is walked here, not a copy, so draw and visit code must not add or remove
        // children of this node.
        const auto& children = _children.raw();
        size_t i = 0;
        for (; i < children.size(); ++i) {
            Node* child = children[i];
            // The list is sorted, so the first child at 0 or above ends the part drawn behind this
            // node. With z-orders -1, 0 and 2, the first is visited, then this node draws, then
            // the other two are visited.
            if (!child || child->_localZOrder >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        for (; i < children.size(); ++i) {
            children[i]->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    // Balances the push above; the code in between must not return early, or the stack would keep
    // this node's matrix.
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

// The result is in the parent's coordinates. For a rotated node it is the upright rectangle around
// the turned corners and so larger than the content.
Rect Node::getBoundingBox() const {
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform() {
    for (Node* child : _children) child->updateTransform();
}

// ---------------------------------------------------------------- matrices

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;

    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;
    // Adds back what the anchor step below takes away. An unscaled, unrotated node at (100, 100)
    // with its anchor at (50, 25) has its origin at (100, 100) when the anchor is ignored, and at
    // (50, 75) otherwise.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    if (_rotationTrigDirty) {
        // Angles are negated so that positive rotations turn clockwise.
        float cx = 1, sx = 0, cy = 1, sy = 0;
        // Without a turn the sines and cosines keep their exact 0 and 1, which also saves the
        // calls. The results are cached, so moving or scaling does not compute them again.
        if (_rotationZ_X != 0 || _rotationZ_Y != 0) {
            float radiansX = -_rotationZ_X * kDegreesToRadians;
            float radiansY = -_rotationZ_Y * kDegreesToRadians;
            cx = std::cos(radiansX);
            sx = std::sin(radiansX);
            cy = std::cos(radiansY);
            sy = std::sin(radiansY);
        }
        _rotationCosX = cx;
        _rotationSinX = sx;
        _rotationCosY = cy;
        _rotationSinY = sy;
        _rotationTrigDirty = false;
    }
    const float cx = _rotationCosX, sx = _rotationSinX, cy = _rotationCosY, sy = _rotationSinY;

    bool needsSkew = _skewX != 0 || _skewY != 0;
    Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    bool anchorIsZero = _anchorPointInPoints.equals(Vec2::ZERO);
    // Shifts the origin by the scaled and rotated anchor, so that the anchor lands on the
    // position. With skew this must wait until the skew is in the matrix, and is done further
    // down.
    if (!needsSkew && !anchorIsZero) {
        x += -cy * anchor.x + sx * anchor.y;
        y += -sy * anchor.x - cx * anchor.y;
    }

    // The Z rotation is folded into the scale columns.
    float* m = _transform.m;
    m[0] = cy * _scaleX;  m[1] = sy * _scaleX;  m[2] = 0;        m[3] = 0;
    m[4] = -sx * _scaleY; m[5] = cx * _scaleY;  m[6] = 0;        m[7] = 0;
    m[8] = 0;             m[9] = 0;             m[10] = _scaleZ; m[11] = 0;
    m[12] = x;            m[13] = y;            m[14] = z;       m[15] = 1;

    // 3D rotations turn about the anchor point.
    if (_rotationX != 0 || _rotationY != 0) {
        if (!_ignoreAnchorPointForPosition) _transform.translate(anchor.x, anchor.y, 0);
        if (_rotationY != 0) _transform.rotateY(_rotationY * kDegreesToRadians);
        if (_rotationX != 0) _transform.rotateX(_rotationX * kDegreesToRadians);
        if (!_ignoreAnchorPointForPosition) _transform.translate(-anchor.x, -anchor.y, 0);
    }

    if (needsSkew) {
        if (_skewTanDirty) {
            // A skew of 45 degrees gives a tangent of 1: a point then shifts by as much as its
            // distance along the other axis.
            _skewTanX = std::tan(_skewX * kDegreesToRadians);
            _skewTanY = std::tan(_skewY * kDegreesToRadians);
            _skewTanDirty = false;
        }
        Mat4 skew(1, _skewTanX, 0, 0,
                  _skewTanY, 1, 0, 0,
                  0, 0, 1, 0,
                  0, 0, 0, 1);
        // m still points at the elements of _transform, which are replaced in place, so the lines
        // below read the skewed matrix.
        _transform = _transform * skew;
        if (!anchorIsZero) {
            // The columns already contain scale, rotation and skew, so the anchor goes in unscaled
            // here, unlike in the step without skew.
            m[12] += m[0] * -_anchorPointInPoints.x + m[4] * -_anchorPointInPoints.y;
            m[13] += m[1] * -_anchorPointInPoints.x + m[5] * -_anchorPointInPoints.y;
        }
    }

    // As the right-hand factor it acts on the node's points first, before the node's own scale,
    // rotation and position.
    if (_useAdditionalTransform) _transform = _transform * _additionalTransform;

    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return toAffine(getNodeToParentTransform());
}

// Replaces the matrix without touching position, scale or rotation. The next setter that marks the
// transform dirty makes it be rebuilt from those, and this matrix is lost.
void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    // The cached inverse belongs to the replaced matrix.
    _inverseDirty = true;
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    AffineTransformToMat4(additionalTransform, _additionalTransform.m);
    _useAdditionalTransform = true;
    markTransformDirty();
}

// The matrix is copied, so the caller's may go away afterwards. Null turns the extra transform off
// again.
void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform) {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        // Rebuild first: the inverse of a stale matrix would map points wrongly.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return toAffine(getParentToNodeTransform());
}

// Multiplies the ancestors' matrices on the left up to the root. The local matrices are cached but
// the product is not, so each call costs the depth of the node.
Mat4 Node::getNodeToWorldTransform() const {
    Mat4 transform = getNodeToParentTransform();
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->_parent) {
        transform = ancestor->getNodeToParentTransform() * transform;
    }
    return transform;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform transform = getNodeToParentAffineTransform();
    for (const Node* ancestor = _parent; ancestor; ancestor = ancestor->_parent) {
        // The arguments run the other way round from the matrix product above: the transform
        // applied first comes first.
        transform = AffineTransformConcat(transform, ancestor->getNodeToParentAffineTransform());
    }
    return transform;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Vec3 point;
    // The 1 makes the translation apply to the point; a 0 would turn it as a direction. The z of
    // the result is dropped.
    getWorldToNodeTransform().transformVector(worldPoint.x, worldPoint.y, 0, 1, &point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Vec3 point;
    getNodeToWorldTransform().transformVector(nodePoint.x, nodePoint.y, 0, 1, &point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measures from the anchor and not from the node's origin: with the anchor at (50, 25), node
    // point (60, 25) becomes (10, 0). convertToWorldSpaceAR adds the anchor back first.
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const { return convertToNodeSpaceAR(touch->getLocation()); }

// ---------------------------------------------------------------- collaborators

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    // Running actions end with the old manager and are not carried over to the new one.
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    // The old scheduler must forget this node now: the destructor tells just the current one, and
    // a timer left behind would call a freed node.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    _scheduler = scheduler;
}

// Handles this node's timers, actions and listeners. Children are resumed by their own onEnter,
// and paused by their own onExit in the same way.
void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta) {
    // The script may remove this node, its last holder, while it runs.
    RefPtr<Node> self(this);
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            SchedulerScriptData data{_updateScriptHandler, delta, nullptr};
            ScriptEvent event{kScheduleEvent, &data};
            engine->sendEvent(&event);
        }
    }
    // The container is created by the first addComponent, so null means there are none. Components
    // run after the script handler and see what it changed.
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
    if (!action) {
        log("ge: Node::runAction: the action is null");
        return nullptr;
    }
    // The last argument starts the action paused on a node that is not running; resume in onEnter
    // then sets it going.
    if (_actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (_actionManager) _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) { return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr; }

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---------------------------------------------------------------- scheduling

bool Node::isScheduled(const std::string& key) const { return _scheduler && _scheduler->isScheduled(key, this); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    // Paused at first if the node is not running, so scheduling from an init is fine: calls begin
    // after onEnter.
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Comes before the new handler is stored, because it gives the old one back to the script
    // engine and sets the field to 0.
    unscheduleUpdate();
    _updateScriptHandler = handler;
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
    if (_updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_updateScriptHandler);
        }
        // Cleared so that neither a second call nor the destructor gives the same handler back
        // again.
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!selector) {
        log("ge: Node::schedule: the selector is null");
        return;
    }
    if (_scheduler) _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

// A repeat count of 0 adds no calls after the first one.
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector && _scheduler) _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
}

// ---------------------------------------------------------------- components

bool Node::addComponent(Component* component) {
    // Made on first use, so nodes without components carry just a null pointer; the destructor
    // deletes it.
    if (!_componentContainer) _componentContainer = new ComponentContainer(this);
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// ---------------------------------------------------------------- colour and opacity

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    // Works out the displayed value again from the parent, replacing the plain one stored above if
    // the parent cascades.
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = blendChannel(_realOpacity, parentOpacity);
    // Called after the displayed value is stored, and before the children are updated.
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        // The children were dimmed by this node until now, so they are updated once more as if
        // under a full 255.
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // Uses the parent's displayed opacity and not its real one, because that already contains the
    // ancestors above it: 200 under a displayed 128 shows as 100.
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Blends from the real colour each time, not from the last displayed one, so repeated updates
    // do not darken the node further.
    _displayedColor.r = blendChannel(_realColor.r, parentColor.r);
    _displayedColor.g = blendChannel(_realColor.g, parentColor.g);
    _displayedColor.b = blendChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    // White stands for no tint: blending with 255 in each channel returns the node's own colour.
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

// ---------------------------------------------------------------- cameras

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        // Overwrites the masks in the whole subtree. Children added later keep their own mask, as
        // addChild does not set it.
        for (Node* child : _children) child->setCameraMask(mask, applyChildren);
    }
}

bool Node::isVisitableByVisitingCamera() const {
    Camera* camera = Camera::getVisitingCamera();
    // Outside a camera's visit everything is drawn. Otherwise one shared bit is enough: mask 5 is
    // drawn by a camera with flag 4, but not by one with flag 2.
    return !camera || (camera->getCameraFlag() & _cameraMask) != 0;
}

}  // namespace ge
