#pragma once
// One bone of an armature: its rest values (the bone record), the values the
// animation writes each frame (the tween data) and the transform relative to
// the armature made from both, which its display and collision bodies
// follow. A bone is a node so that it sits in the armature's child list
// (drawing order by z order, colour and opacity cascading), but it is never
// visited itself. Child bones are kept in the bone's own list of child
// bones, not among its node children. Main thread only.
#include <string>

#include "armature/ArmatureData.h"
#include "armature/ColliderDetector.h"
#include "armature/DisplayManager.h"
#include "armature/Tween.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/WeakRef.h"
#include "core/math/Mat4.h"
#include "core/math/Color.h"
#include "scene/Node.h"

namespace studio {

class Armature;

class Bone : public ge::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);
    Bone() = default;
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    virtual void setTransformDirty(bool dirty) { _transformDirty = dirty; }
    virtual bool isTransformDirty() const { return _transformDirty; }
    virtual ge::Mat4 getNodeToArmatureTransform() const { return _armatureTransform; }
    virtual ColliderDetector* getColliderDetector() const;

    // Takes the record (rest values, z order, displays); null is refused.
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData.get(); }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return _childArmature.get(); }
    virtual DisplayManager* getDisplayManager() const { return _displayManager.get(); }

    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const ge::BlendFunc& blendFunc);
    virtual ge::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenData() const { return _tweenData.get(); }
    virtual BaseData* getWorldInfo() const { return _worldInfo.get(); }

    // Appends the child (detached from an earlier parent bone first). The
    // bone itself or one of its ancestors is refused: the tree would loop.
    void addChildBone(Bone* child);
    void removeChildBone(Bone* child, bool recursion);
    // Leaves the parent bone (with its own child bones when `recursion`).
    void removeFromParent(bool recursion);
    using ge::Node::removeFromParent;
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    const ge::Vector<Bone*>& getChildBones() const { return _childBones; }
    Tween* getTween() const { return _tween.get(); }
    void updateZOrder();

    ge::Node* getDisplayRenderNode() const { return _displayManager->getDisplayRenderNode(); }
    int getDisplayRenderNodeType() const { return _displayManager->getDisplayRenderNodeType(); }
    void addDisplay(DisplayData* displayData, int index) { _displayManager->addDisplay(displayData, index); }
    void addDisplay(ge::Node* display, int index) { _displayManager->addDisplay(display, index); }
    void removeDisplay(int index) { _displayManager->removeDisplay(index); }
    void changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }
    void changeDisplayWithName(const std::string& name, bool force) {
        _displayManager->changeDisplayWithName(name, force);
    }

    // Only when the z order changes (so the armature re-sorts only then).
    void setLocalZOrder(int localZOrder) override;
    // Recomputes the transform relative to the armature when the bone or a
    // parent moved, moves the display, then updates the child bones.
    void update(float dt) override;
    ge::Mat4 getNodeToWorldTransform() const override;
    // A bone shows the colour and opacity cascaded from its armature only.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const ge::Color3B& parentColor) override;
    // The display's colour and opacity: the displayed ones times the tween's.
    void updateColor() override;

    // Whether `bone` is this bone or one of its parent bones.
    bool isSelfOrAncestor(const Bone* bone) const;

protected:
    // The bone's display nodes, drawn by its armature (Node::mayKeep).
    void appendHeldNodes(std::vector<const ge::Node*>& held) const override;

private:
    void applyParentValues(const Bone* parent);

    ge::RefPtr<BoneData> _boneData;
    ge::WeakRef<Armature> _armature;  // not retained: the armature holds the bone
    ge::RefPtr<Armature> _childArmature;
    ge::RefPtr<DisplayManager> _displayManager;
    bool _ignoreMovementBoneData = false;
    ge::BlendFunc _blendFunc = ge::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    ge::RefPtr<Tween> _tween;
    ge::RefPtr<FrameData> _tweenData;
    ge::WeakRef<Bone> _parentBone;  // not retained
    ge::Vector<Bone*> _childBones;
    bool _transformDirty = true;
    ge::Mat4 _armatureTransform;
    ge::RefPtr<BaseData> _worldInfo;
    ge::WeakRef<Bone> _outerParentBone;  // not retained
    float _dataVersion = 0.0f;
};

}  // namespace studio
