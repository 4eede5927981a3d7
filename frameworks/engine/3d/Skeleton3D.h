#pragma once
// Bones and the skeleton of a skinned 3D sprite. Animate actions record one
// blend state per tag in a bone; the skeleton's refresh turns them into
// local matrices and recomputes world matrices from the roots down.
#include <string>
#include <vector>

#include "3d/Bundle3DData.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec3.h"

namespace ge {

class Bone3D : public Ref {
public:
    struct BoneBlendState {
        Vec3 localTranslate{0, 0, 0};
        Quaternion localRot{0, 0, 0, 1};
        Vec3 localScale{1, 1, 1};
        float weight = 1;
        void* tag = nullptr;
    };

    static Bone3D* create(const std::string& id);

    const std::string& getName() const { return _name; }
    Bone3D* getParentBone() const { return _parent; }
    size_t getChildBoneCount() const { return _children.size(); }
    Bone3D* getChildBoneByIndex(size_t index) const;
    // Appends the bone unless it is a child already.
    void addChildBone(Bone3D* bone);
    void setParentBone(Bone3D* parent) { _parent = parent; }
    void setOriPose(const Mat4& m) { _oriPose = m; }
    const Mat4& getOriPose() const { return _oriPose; }

    // Local matrix = rest pose, here and below.
    void resetPose();
    void setWorldMatrixDirty(bool dirty);
    const Mat4& getWorldMatrix();
    void updateWorldMatrix();
    const Mat4& getLocalMatrix() const { return _local; }
    // Records (or overwrites, for the same tag) one blend state; null values are left as they are.
    void setAnimationValue(const float* trans, const float* rot, const float* scale, void* tag = nullptr,
                           float weight = 1.0f);
    const std::vector<BoneBlendState>& getBlendStates() const { return _blendStates; }

    Bone3D() = default;
    ~Bone3D() override = default;

private:
    void updateLocalMat();

    std::string _name;
    Mat4 _oriPose = Mat4::IDENTITY;
    Bone3D* _parent = nullptr;
    std::vector<RefPtr<Bone3D>> _children;
    bool _worldDirty = true;
    Mat4 _world = Mat4::IDENTITY;
    Mat4 _local = Mat4::IDENTITY;
    std::vector<BoneBlendState> _blendStates;
};

class Skeleton3D : public Ref {
public:
    // The bone forest of the skeleton node trees; bones in post-order.
    static Skeleton3D* create(const std::vector<std::unique_ptr<NodeData>>& skeletondata);

    size_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    int getBoneIndex(Bone3D* bone) const;
    size_t getRootCount() const { return _rootBones.size(); }
    Bone3D* getRootBone(int index) const;
    // Every bone dirty, then world matrices recomputed from each root down.
    void updateBoneMatrix();

    Skeleton3D() = default;
    ~Skeleton3D() override = default;

private:
    bool init(const std::vector<std::unique_ptr<NodeData>>& skeletondata);
    Bone3D* createBone3D(const NodeData& nodedata);

    std::vector<RefPtr<Bone3D>> _bones;
    std::vector<RefPtr<Bone3D>> _rootBones;
};

}  // namespace ge
