#pragma once
// The bones that deform one skinned mesh, with their inverse bind poses, and
// the matrix palette the skinned shaders read (three rows per bone).
#include <memory>
#include <string>
#include <vector>

#include "3d/Skeleton3D.h"
#include "core/math/Vec4.h"

namespace ge {

class MeshSkin : public Ref {
public:
    // The skinned shaders hold 60 bones (180 palette rows).
    static constexpr size_t kMaxBones = 60;

    // Null (logged) when a name is not a bone of the skeleton, when the
    // poses do not pair with the names, or past kMaxBones: vertex blend
    // indices are positions in the name list and must all reach a bone.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    size_t getSkinBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    int getSkinBoneIndex(Bone3D* bone) const;
    // The pose at the bone's first position; identity for another bone.
    const Mat4& getInverseBindPose(Bone3D* bone) const;
    // The first bone, then its parents while they are skin bones; null without bones.
    Bone3D* getRootBone() const;
    // 3 x bone count rows of four floats, filled for the current pose.
    const Vec4* getMatrixPalette();
    int getMatrixPaletteSize() const { return static_cast<int>(_skinBones.size() * 3); }
    Skeleton3D* getSkeleton() const { return _skeleton.get(); }

    MeshSkin() = default;
    ~MeshSkin() override = default;

private:
    bool init(Skeleton3D* skeleton, const std::vector<std::string>& boneNames, const std::vector<Mat4>& invBindPose);

    std::vector<RefPtr<Bone3D>> _skinBones;
    std::vector<Mat4> _invBindPoses;
    RefPtr<Skeleton3D> _skeleton;
    std::unique_ptr<Vec4[]> _matrixPalette;
};

}  // namespace ge
