/*
 * Places one bone of an armature on each update. The tween's frame data, the bone record and the
 * node's own position, scale and rotation are combined into _worldInfo, the parent's values are
 * applied, and the result becomes _armatureTransform, after which the display is updated. Updates
 * run from parent to child, and the dirty flag passes down the same way. init creates the tween,
 * the display manager and the records that the other methods use, so it has to succeed first, and
 * update does nothing until setArmature has supplied an armature.
 */
#include "armature/Bone.h"

#include "armature/Armature.h"
#include "armature/DecorativeDisplay.h"
#include "armature/DisplayManager.h"
#include "armature/DisplayBuilder.h"
#include "armature/TransformUtil.h"
#include "core/Log.h"

namespace studio {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

template <class Init>
Bone* makeBone(Init init) {
    auto* bone = new Bone();
    if (!init(bone)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

}  // namespace

Bone* Bone::create() {
    return makeBone([](Bone* bone) { return bone->init(); });
}

Bone* Bone::create(const std::string& name) {
    return makeBone([&](Bone* bone) { return bone->init(name); });
}

Bone::~Bone() {
    // Whatever a script still holds must not point back at this bone.
    for (Bone* child : _childBones) {
        if (child->_parentBone == this) child->_parentBone = nullptr;
    }
    if (_displayManager) {
        _displayManager->detachFromArmature(nullptr);
        _displayManager->setCurrentDisplay(nullptr);
    }
    // The tween was given this bone in init and can outlive it through another holder.
    if (_tween) _tween->detachBone();
    _displayManager = nullptr;
    _childArmature = nullptr;
}

bool Bone::init() { return init(std::string()); }

bool Bone::init(const std::string& name) {
    if (!ge::Node::init()) return false;
    setName(name);
    _tweenData = ge::RefPtr<FrameData>::adopt(new FrameData());
    // init may run again on the same bone, so the old tween lets go of it and the old display is
    // cleared before both are replaced.
    if (_tween) _tween->detachBone();
    _tween = ge::RefPtr<Tween>::adopt(new Tween());
    _tween->init(this);
    if (_displayManager) _displayManager->setCurrentDisplay(nullptr);
    _displayManager = ge::RefPtr<DisplayManager>::adopt(new DisplayManager());
    _displayManager->init(this);
    _worldInfo = ge::RefPtr<BaseData>::adopt(new BaseData());
    _boneData = ge::RefPtr<BoneData>::adopt(new BoneData());
    return true;
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* current = _displayManager ? _displayManager->getCurrentDisplay() : nullptr;
    return current ? current->getColliderDetector() : nullptr;
}

// Needs init first, for the display manager. Passing the record already held still rebuilds the
// display list from it.
void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) {
        ge::log("studio: Bone::setBoneData: no bone record");
        return;
    }
    if (_boneData.get() != boneData) _boneData = boneData;
    setName(boneData->name);
    _localZOrder = boneData->zOrder;
    _displayManager->buildDisplayList(boneData);
}

void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (armature) {
        _tween->setAnimation(armature->getAnimation());
        // A copy taken at this moment: update and updateZOrder choose their rule by it, and it
        // stays as it is when the armature is taken away.
        _dataVersion = armature->getArmatureData() ? armature->getArmatureData()->version : 0.0f;
        _outerParentBone = armature->getParentBone();
    } else {
        _tween->setAnimation(nullptr);
        _outerParentBone = nullptr;
    }
}

void Bone::appendHeldNodes(std::vector<const ge::Node*>& held) const {
    if (!_displayManager) return;
    for (const DecorativeDisplay* display : _displayManager->getDecorativeDisplayList()) {
        if (display && display->getDisplay()) held.push_back(display->getDisplay());
    }
}

void Bone::setChildArmature(Armature* armature) {
    if (_childArmature.get() == armature) return;
    if (!armature && _childArmature && _childArmature->getParentBone() == this) _childArmature->setParentBone(nullptr);
    _childArmature = armature;
}

void Bone::setBlendFunc(const ge::BlendFunc& blendFunc) {
    if (blendFunc != _blendFunc) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

bool Bone::isSelfOrAncestor(const Bone* bone) const {
    // Bounded by the tree's depth; addChildBone keeps the tree free of loops.
    for (const Bone* b = this; b; b = b->_parentBone) {
        if (b == bone) return true;
    }
    return false;
}

void Bone::addChildBone(Bone* child) {
    if (!child) return;
    if (isSelfOrAncestor(child)) {
        ge::log("studio: a bone cannot be its own child bone or its ancestor's: %s", child->getName().c_str());
        return;
    }
    if (_childBones.contains(child)) return;
    // One parent at a time: a bone listed twice would be updated twice.
    if (child->_parentBone && child->_parentBone != this) child->_parentBone->removeChildBone(child, false);
    if (_childBones.empty()) _childBones.reserve(4);
    _childBones.pushBack(child);
    child->_parentBone = this;
}

void Bone::removeChildBone(Bone* child, bool recursion) {
    if (!child || !_childBones.contains(child)) return;
    // Holds the child to the end, as eraseObject may drop its last reference. With recursion the
    // whole subtree is taken apart, walking a copy because each call erases from the child's list;
    // without it the grandchildren stay with the child.
    ge::RefPtr<Bone> keep(child);
    if (recursion) {
        const ge::Vector<Bone*> grandChildren = child->_childBones;
        for (Bone* grandChild : grandChildren) child->removeChildBone(grandChild, true);
    }
    child->_parentBone = nullptr;
    child->_displayManager->setCurrentDisplay(nullptr);
    _childBones.eraseObject(child);
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

void Bone::updateZOrder() {
    int z = _tweenData->zOrder;
    // From version 0.3 the tweened z is an offset to the record's: 2 on a record of 5 gives 7.
    // Older data uses the 2 alone.
    if (_dataVersion >= 0.3f) z += _boneData->zOrder;
    setLocalZOrder(z);
}

void Bone::setLocalZOrder(int localZOrder) {
    if (localZOrder != _localZOrder) ge::Node::setLocalZOrder(localZOrder);
}

void Bone::applyParentValues(const Bone* parent) {
    const float* m = parent->_armatureTransform.m;
    const BaseData& p = *parent->_worldInfo;
    BaseData& w = *_worldInfo;
    // Both coordinates are copied first, since w.x is overwritten before w.y is computed. With
    // m[0] and m[5] at 2, m[1] and m[4] at 0 and the parent at (100, 0), a child at (10, 5) lands
    // on (120, 10).
    const float x = w.x;
    const float y = w.y;
    w.x = x * m[0] + y * m[4] + p.x;
    w.y = x * m[1] + y * m[5] + p.y;
    w.skewX += p.skewX;
    w.skewY += p.skewY;
    w.scaleX *= p.scaleX;
    w.scaleY *= p.scaleY;
}

void Bone::update(float dt) {
    if (!_armature) return;  // a bone outside an armature has nothing to follow
    if (_parentBone && !_transformDirty) _transformDirty = _parentBone->isTransformDirty();
    if (_outerParentBone && !_transformDirty) _transformDirty = _outerParentBone->isTransformDirty();

    if (_transformDirty) {
        _worldInfo->copy(_tweenData.get());
        if (_dataVersion >= 0.3f) {
            TransformUtil::addValues(*_worldInfo, *_boneData);
            // Both scales rest at 1, so their sum holds one too many: 1.2 and 1.5 make 1.7, and
            // two unscaled values stay at 1.
            _worldInfo->scaleX -= 1.0f;
            _worldInfo->scaleY -= 1.0f;
        }
        _worldInfo->x += _position.x;
        _worldInfo->y += _position.y;
        _worldInfo->scaleX *= _scaleX;
        _worldInfo->scaleY *= _scaleY;
        _worldInfo->skewX += _skewX + _rotationZ_X * kDegreesToRadians;
        // Rotation enters skewY with a minus, so 90 degrees adds 1.5708 to skewX and takes 1.5708
        // from skewY.
        _worldInfo->skewY += _skewY - _rotationZ_Y * kDegreesToRadians;
        if (_parentBone) {
            applyParentValues(_parentBone);
        } else if (_outerParentBone) {
            // Only a bone without a parent takes the outer bone's values directly; the others
            // receive them through their parent's _worldInfo.
            applyParentValues(_outerParentBone);
        }
        TransformUtil::toMatrix(*_worldInfo, _armatureTransform);
        if (_outerParentBone) _armatureTransform = _armatureTransform * _armature->getNodeToParentTransform();
    }

    DisplayBuilder::updateDisplay(this, dt, _transformDirty || _armature->getArmatureTransformDirty());

    // A display change below may let go of child bones: walk a copy.
    const ge::Vector<Bone*> children = _childBones;
    for (Bone* child : children) child->update(dt);
    // Cleared only after the children have run, because a child reads this flag at the start of
    // its own update to learn that its parent moved.
    _transformDirty = false;
}

ge::Mat4 Bone::getNodeToWorldTransform() const {
    if (!_armature) return _armatureTransform;
    return _armature->getNodeToWorldTransform() * _armatureTransform;
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Overwritten on each call, so an opacity set on the bone itself does not last; the colour
    // below is treated alike.
    _realOpacity = 255;
    ge::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateDisplayedColor(const ge::Color3B& parentColor) {
    _realColor = ge::Color3B::WHITE;
    ge::Node::updateDisplayedColor(parentColor);
}

void Bone::updateColor() {
    if (!_displayManager || !_tweenData) return;
    ge::Node* node = _displayManager->getDisplayRenderNode();
    if (!node) return;
    // The tween tints the inherited colour: 200 displayed with 128 tweened gives 200 * 128 / 255,
    // cut to 100. At 255 the displayed value passes unchanged.
    const FrameData& t = *_tweenData;
    node->setColor(ge::Color3B(static_cast<uint8_t>(_displayedColor.r * t.r / 255),
                               static_cast<uint8_t>(_displayedColor.g * t.g / 255),
                               static_cast<uint8_t>(_displayedColor.b * t.b / 255)));
    node->setOpacity(static_cast<uint8_t>(_displayedOpacity * t.a / 255));
}

}  // namespace studio
