#pragma once
// The sprite a bone shows for a sprite display. Its node-to-parent transform
// is the bone's transform relative to the armature combined with the skin's
// own offset from the editor, so its quad is in armature coordinates and it
// draws with the model-view matrix the armature loads for its visit.
#include <string>

#include "core/WeakRef.h"
#include "armature/ArmatureData.h"
#include "core/math/Mat4.h"
#include "renderer/QuadCommand.h"
#include "scene/Sprite.h"

namespace studio {

class Armature;
class Bone;

class Skin : public ge::Sprite {
public:
    // Each returns an autoreleased skin, or null when its init fails.
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& frameName);

    Skin();
    ~Skin() override = default;

    bool initWithSpriteFrameName(const std::string& frameName) override;
    bool initWithFile(const std::string& fileName) override;

    // Takes the skin's offset from its bone (position, skews in radians,
    // scales) and moves the skin there.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    // The bone or armature is going away (null: whichever the skin has).
    void forgetOwners(const Bone* bone, const Armature* armature);

    // The bone's armature-space transform times the skin's offset.
    void updateArmatureTransform();
    // The node-to-world transform with the translation at the anchor point.
    ge::Mat4 getNodeToWorldTransformAR() const;

    // Places the quad's corners in armature coordinates (all at the origin
    // while hidden).
    void updateTransform() override;
    void draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) override;
    ge::Mat4 getNodeToWorldTransform() const override;

private:
    using ge::Sprite::initWithFile;
    using ge::Sprite::initWithSpriteFrameName;

    // The armature the skin draws in: the bone's, or the one stored when the
    // bone was given.
    Armature* drawingArmature() const;

    BaseData _skinData;
    ge::WeakRef<Bone> _bone;          // not retained: the bone owns the display
    ge::WeakRef<Armature> _armature;  // not retained
    ge::Mat4 _offsetTransform;
    std::string _displayName;
    ge::QuadCommand _skinQuadCommand;
};

}  // namespace studio
