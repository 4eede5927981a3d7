#pragma once
// The scene-graph node that shows one skeletal character: made from an
// armature name, it builds one bone per bone record, keeps them by name and
// as a tree, owns the player that moves them, and draws what the bones show
// (skins, nested armatures, particle systems) in the bones' z order. Its
// content rectangle covers the drawn bones while the bones' own origin
// stays at the node's position. Main thread only.
#include <string>

#include "armature/ArmatureAnimation.h"
#include "armature/ArmatureData.h"
#include "armature/Bone.h"
#include "core/Map.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/WeakRef.h"
#include "core/math/Color.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace studio {

class BatchNode;

class Armature : public ge::Node, public ge::BlendProtocol {
public:
    // Each returns an autoreleased armature, or null when its init fails.
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature() = default;
    ~Armature() override;

    bool init() override;
    // An empty name makes an empty armature "new_armature". A name the data
    // manager does not know, or an armature that would show itself through
    // its bones' displays, fails with a log line.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const { return _boneDic.at(name); }
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const ge::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // The last drawn bone whose sprite display holds the world point.
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const ge::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const ge::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Content size and anchor from the bones' bounding box.
    virtual void updateOffsetPoint();
    virtual const ge::Vec2& getOffsetPoints() const { return _offsetPoint; }
    // Replaces the player; the bones' tweens report to the new one. Null is
    // refused.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation.get(); }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    virtual void drawColliders();
    virtual void setArmatureData(ArmatureData* data) { _armatureData = data; }
    virtual ArmatureData* getArmatureData() const { return _armatureData.get(); }
    virtual void setParentBone(Bone* bone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    void setAnchorPoint(const ge::Vec2& anchorPoint) override;
    const ge::Vec2& getAnchorPointInPoints() const override { return _reportedAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) override;
    void visit(ge::Renderer* renderer, const ge::Mat4& parentTransform, uint32_t parentFlags) override;
    using ge::Node::draw;
    using ge::Node::visit;
    ge::Rect getBoundingBox() const override;
    // Advances the player (delivering its events), then updates the bones.
    void update(float dt) override;
    const ge::Mat4& getNodeToParentTransform() const override;

    // Whether this armature shows `other` through a bone, or is shown by it:
    // walks the chain of parent bones.
    bool isShownThrough(const Armature* other) const;

private:
    Bone* buildBone(const std::string& boneName);
    void clearBones();

    // Retained: the data manager may replace or drop the record while the
    // armature lives.
    ge::RefPtr<ArmatureData> _armatureData;
    BatchNode* _batchNode = nullptr;        // not retained
    ge::WeakRef<Bone> _parentBone;            // not retained
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    ge::Map<std::string, Bone*> _boneDic;
    ge::Vector<Bone*> _rootBones;
    ge::BlendFunc _blendFunc = ge::BlendFunc::ALPHA_PREMULTIPLIED;
    ge::Vec2 _offsetPoint;
    ge::Vec2 _reportedAnchorPointInPoints;
    ge::RefPtr<ArmatureAnimation> _animation;
};

}  // namespace studio
