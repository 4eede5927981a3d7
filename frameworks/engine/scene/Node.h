#pragma once
// The element of the scene graph. A node holds its children (retained, kept
// sorted lazily by local z-order and order of arrival), places itself in its
// parent's space with a cached node-to-parent matrix, and shares the
// Director's scheduler, action manager and event dispatcher.
//
// Setters only raise dirty flags; matrices are rebuilt when read or during
// the next visit. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/WeakRef.h"
#include "core/math/AffineTransform.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace ge {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

using SEL_SCHEDULE = void (Ref::*)(float);

class Node : public Ref {
public:
    // Flags passed from parent to child during a visit.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };
    static const int INVALID_TAG = -1;
    // The repeat count meaning "forever" for schedule().
    static constexpr unsigned int REPEAT_FOREVER = 0xfffffffe;

    static Node* create();

    virtual std::string getDescription() const;

    // --- z-order ---------------------------------------------------------
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only (no reordering, no dispatcher notification).
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // --- placement -------------------------------------------------------
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    // Scale X (the single-value scale reads X).
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Degrees; positive angles turn clockwise on screen.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- children --------------------------------------------------------
    // A null child, the node itself, one of its ancestors or a child that
    // already has a parent is refused with a log line.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Path-pattern search: components are regular expressions matched against
    // whole names, separated by "/"; a leading "//" searches recursively and a
    // trailing "/.." is replaced by a leading "[[:alnum:]]+/" component. The
    // callback returns true to stop the search. Matching is bounded in time
    // and stack whatever the name (core/NamePattern.h); an invalid pattern,
    // or one that needs backtracking (back-references, look-ahead), is logged
    // and calls nothing.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;

    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }

    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }

    // Whether drawing this node draws `node`: the node itself, a descendant,
    // or a node one of them holds besides its children (appendHeldNodes).
    bool drawsNode(const Node* node) const;

    // Whether drawing this node itself fills its content size (a sprite, a
    // label, a colour layer, a nine-slice image): a load charges it as drawn
    // area, scaled as the tree scales it (scene/DrawnTree.h). Drawers whose
    // area content sets otherwise charge it as they are made (particles,
    // models, map layers).
    virtual bool fillsContentSize() const { return false; }

    // The one check of every setter that keeps a node to draw or act through:
    // beside its children (a grid's target, a stencil, a render texture's
    // sprite, a toggle's items: Keeping::Beside) or as a child it also names
    // (a button's title, a menu item's images, a scroll view's container:
    // Keeping::AsChild). A node that would make this one draw itself (this
    // node, an ancestor, a node that draws either) is refused, and so, as a
    // child, is one addChild would refuse: the setter then changes nothing,
    // and the line "ge: <setter>: <why>; refused" is logged. Null passes.
    enum class Keeping { Beside, AsChild };
    bool mayKeep(const Node* node, Keeping keeping, const char* setter) const;
    virtual const Node* getParent() const { return _parent; }

    // A node that another made for itself and keeps a pointer to (a widget's
    // renderers, labels and inner containers, a scroll view's container, a
    // scene's default camera) is marked as that owner's part when made. No
    // removal takes a part off its parent: removeChild, removeChildByTag,
    // removeChildByName, removeFromParent and the protected forms refuse it,
    // change nothing and log "ge: <function>: the node is a part of its
    // <owner> and stays; refused"; the removeAll forms remove the other
    // children and leave the parts where they are. The owner's own code lets
    // go of a part (letGoOfPart) before it removes or replaces it. The mark
    // ends with the owner.
    void markAsPartOf(Node* owner);
    void letGoOfPart() { _partOwner = nullptr; }
    // The node this one is a part of, or null.
    Node* getPartOwner() const { return _partOwner; }
    // The one check of every removal path (scene/ChildDetach.h): whether this
    // node may leave its parent, logged under `function` when it may not.
    bool mayLeaveParent(const char* function) const;

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Moves the child to the back of its new z-order (a fresh arrival stamp).
    // A node that is not a child is refused with a log line.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts by (local z-order, order of arrival) when a change asked for it.
    virtual void sortAllChildren();

    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);

    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject.get(); }
    virtual const Ref* getUserObject() const { return _userObject.get(); }
    virtual void setUserObject(Ref* userObject);

    // The shader program and its uniform values used to draw this node.
    virtual void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    // Uses the program's shared state (one per program).
    virtual void setGLProgram(GLProgram* glProgram);
    // The program of the current state, or null without one.
    GLProgram* getGLProgram() const;

    // --- running state ---------------------------------------------------
    virtual bool isRunning() const { return _running; }
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and scheduled callbacks, then its children's.
    virtual void cleanup();

    // --- drawing ---------------------------------------------------------
    // Node draws nothing; subclasses queue render commands here.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // Refreshes model-view matrices where flags or the node ask for it, sorts
    // the children and draws: negative z children, the node, then the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The root of this node's tree when it is a Scene; null for a node
    // without a parent (a scene itself included).
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // --- collaborators -----------------------------------------------------
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager.get(); }
    virtual const ActionManager* getActionManager() const { return _actionManager.get(); }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler.get(); }
    virtual const Scheduler* getScheduler() const { return _scheduler.get(); }

    // Resumes (pause: pauses) this node's scheduled callbacks, actions and
    // event listeners; not recursive.
    virtual void resume();
    virtual void pause();
    // Per-frame update: the script handler, then the components.
    virtual void update(float delta);
    virtual void updateTransform();

    // --- matrices ----------------------------------------------------------
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    void setAdditionalTransform(const AffineTransform& additionalTransform);
    // Null switches the additional transform off.
    void setAdditionalTransform(const Mat4* additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // The model-view matrix of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // --- components --------------------------------------------------------
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    Component* getComponent(const std::string& name);

    // --- colour and opacity --------------------------------------------------
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // --- cameras -------------------------------------------------------------
    // Stores the mask; with applyChildren the whole subtree gets it.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }
    // True when no camera is visiting or the visiting camera's flag shares a
    // bit with this node's mask.
    bool isVisitableByVisitingCamera() const;

    // --- actions (forwarded to the action manager) ---------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // --- scheduling (forwarded to the scheduler) -----------------------------
    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Replaces any earlier script handler (which the script engine forgets).
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    int getUpdateScriptHandler() const { return _updateScriptHandler; }
    int getScriptType() const { return _scriptType; }

    virtual bool init();

    // Physics. The node retains the body it carries; while the node is under a
    // scene with a physics world the body is in that world, and the node
    // pushes its position, rotation and scale into it (and into the bodies
    // of its descendants) whenever they change. The anchor point of a node
    // with a body stays in the middle.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // Takes the bodies of this node and of every descendant out of their worlds.
    void removeFromPhysicsWorld();
    // Push this node's value into its body, then into the bodies below it.
    // `scene` is the node's scene (an ancestor) or null.
    virtual void updatePhysicsBodyPosition(Scene* scene);
    virtual void updatePhysicsBodyRotation(Scene* scene);
    virtual void updatePhysicsBodyScale(Scene* scene);

    // Public for create functions and subclasses; use create().
    Node();
    ~Node() override;

protected:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Raises transform dirty, inverse dirty and transform updated.
    void markTransformDirty() { _transformDirty = _inverseDirty = _transformUpdated = true; }
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Node keeps no vertex colours; subclasses rebuild theirs here.
    virtual void updateColor() {}

    // The nodes this one draws or acts through without them being its
    // children (none by default); every setter of such a node asks mayKeep.
    virtual void appendHeldNodes(std::vector<const Node*>& held) const { (void)held; }

    // Nodes nest at most this deep, the root at 1: the tree is walked by
    // recursion (drawing, entering, leaving), which a longer chain would
    // take past the end of the stack.
    static constexpr int kMaxTreeDepth = 1000;
    // Whether drawing any of `roots` draws `node` (drawsNode of many roots,
    // each node walked once).
    static bool anyDraws(std::vector<const Node*> roots, const Node* node);
    // Why `child` cannot become a child of this node (null, a cycle, a second
    // parent, a tree deeper than kMaxTreeDepth), or null when it can.
    const char* refusalToAdopt(const Node* child) const;
    // Shared by the addChild forms; refuses children that would corrupt the tree.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // Whether a walk of this node's exit hooks (`transition`: the exit
    // transition's) goes on to `child`: not when it has left this node since
    // the walk began, nor when it is leaving it now (its removal runs its
    // hooks), nor when the same hooks of its own are under way (a hook of
    // its took this node away), nor when it is not running (never entered,
    // or still entering: it leaves when its enter ends). A node's exit
    // hooks run once each time it leaves.
    // The walk stops once this node is no longer leaving (a hook entered it
    // again: its children stay with it).
    bool exitWalkReaches(const Node* child, bool transition) const {
        return (transition ? _exitTransitionStarted : !_entered) && child->_parent == this && !child->_leavingParent &&
               !(transition ? child->_exitTransitionUnderWay : child->_exitUnderWay) && child->isRunning();
    }
    // Whether a child added now enters at once: this node runs, or its enter
    // walk is under way (the walk listed its children before the hooks that
    // add one ran, and would never reach it) and it has not left since.
    bool entersAddedChildren() const { return _running || (_enterWalkUnderWay && _entered); }
    // The enter walk over `children` (this node's ordinary or protected
    // list): enters each child still this node's that has not entered since
    // the walk began (a hook added it, which entered it), and marks the walk
    // under way meanwhile. Allocates nothing beyond the held copy.
    void enterChildren(const Vector<Node*>& children);
    // The one door by which a child just added to this node enters (addChild,
    // the protected and the batch forms): at once when entersAddedChildren,
    // the transition's end too when this node has had it, inside a tree
    // change (ChildDetach::Change).
    void enterAddedChild(Node* child);
    // The walk of the transition's end over `children`: passes over a child
    // that has had it since it entered (a hook added it to this node after
    // this node had it, which gave it its own).
    void finishChildrenEntering(const Vector<Node*>& children);
    // After `child`'s enter hooks ran under this node: a child they left
    // running out of the running tree (taken off to a parent that neither
    // runs nor is entering, or this node stopped) leaves again.
    void leaveIfStranded(Node* child);
    // Refreshes the normalized position and the model-view matrix from the
    // parent; returns the flags to pass to the children.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // Stamps the node with the next value of the process-wide arrival counter.
    void updateOrderOfArrival();
    // After a scale setter: while a physics scene exists, pushes scale,
    // position and rotation into the bodies of this subtree.
    void pushPhysicsScale();

    // What a visit reads and writes comes first, close together: the two
    // matrices a moving node rebuilds, what they are built from, the children
    // and the flags. Colder members follow.
    Mat4 _modelViewTransform;
    mutable Mat4 _transform;  // node to parent
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    // Rotation about Z applied to the X and the Y axis (equal unless sheared).
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    // The rotation's cosines and sines and the skew's tangents as the matrix
    // uses them, recomputed on the next rebuild after a rotation or skew
    // setter changed the angles.
    mutable float _rotationCosX = 1.0f;
    mutable float _rotationSinX = 0.0f;
    mutable float _rotationCosY = 1.0f;
    mutable float _rotationSinY = 0.0f;
    mutable float _skewTanX = 0.0f;
    mutable float _skewTanY = 0.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _globalZOrder = 0.0f;
    int _localZOrder = 0;
    Vector<Node*> _children;
    unsigned short _cameraMask = 1;
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _useAdditionalTransform = false;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
    mutable bool _rotationTrigDirty = false;
    mutable bool _skewTanDirty = false;

    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    mutable Mat4 _inverse;  // parent to node
    Mat4 _additionalTransform;

    Node* _parent = nullptr;
    WeakRef<Node> _partOwner;  // see markAsPartOf
    int _tag = INVALID_TAG;
    std::string _name;
    size_t _hashOfName = 0;
    void* _userData = nullptr;
    RefPtr<Ref> _userObject;
    RefPtr<GLProgramState> _glProgramState;
    int _orderOfArrival = 0;

    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;

    bool _running = false;
    bool _isTransitionFinished = false;

    int _updateScriptHandler = 0;
    int _scriptType = 0;
    ComponentContainer* _componentContainer = nullptr;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    PhysicsBody* _physicsBody = nullptr;  // retained
    float _physicsScaleStartX = 1.0f;     // the scale when the body was attached
    float _physicsScaleStartY = 1.0f;

    static int s_globalOrderOfArrival;
    // Bodies attached to nodes, process-wide: while none is, moving a node
    // has nothing to push and skips the walk over its subtree.
    static int s_attachedPhysicsBodies;

private:
    friend class ChildDetach;  // the one door of every removal
    // The removal state: this node is leaving its parent now (its exit
    // hooks are running), and whether a removal asked meanwhile wants it
    // cleaned up; and whether its exit transition hooks or its exit hooks
    // (Node's own, its walk included) are under way now.
    bool _leavingParent = false;
    bool _cleanupOnLeaving = false;
    bool _exitTransitionUnderWay = false;
    bool _exitUnderWay = false;
    // This node's enter walk over its children is under way
    // (entersAddedChildren).
    bool _enterWalkUnderWay = false;
    // The pass from this node's enter hook to its exit hook is open (set as
    // the enter hook begins, cleared as the exit hook begins), and its exit
    // transition hook has run in it: each hook runs once per pass.
    bool _entered = false;
    bool _exitTransitionStarted = false;
};

}  // namespace ge
