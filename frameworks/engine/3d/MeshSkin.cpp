/*
 * Binds a list of bone names to a skeleton's bones and turns their poses into the palette the
 * shaders read. Bones and inverse bind poses sit in two arrays paired by position, and that
 * position is also the vertex blend index, so neither array may be reordered or filtered alone.
 * init fills both once, and the lookups and getMatrixPalette rely on their equal length.
 */
#include "3d/MeshSkin.h"

#include "core/Log.h"

namespace ge {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    return createWith<MeshSkin>(&MeshSkin::init, skeleton, boneNames, invBindPose);
}

bool MeshSkin::init(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                    const std::vector<Mat4>& invBindPose) {
    if (!skeleton) return false;
    if (boneNames.size() > kMaxBones) {
        log("warning: MeshSkin: %zu bones, more than the %zu a skin may have", boneNames.size(), kMaxBones);
        return false;
    }
    if (invBindPose.size() != boneNames.size()) {
        log("warning: MeshSkin: %zu inverse bind poses for %zu bones", invBindPose.size(), boneNames.size());
        return false;
    }
    _skeleton = skeleton;
    for (const std::string& name : boneNames) {
        Bone3D* bone = skeleton->getBoneByName(name);
        if (!bone) {
            log("warning: MeshSkin: bone %s is not in the skeleton", name.c_str());
            // One missing bone fails the whole skin: skipping it would shift every later bone to a
            // wrong blend index.
            return false;
        }
        _skinBones.emplace_back(bone);
    }
    _invBindPoses = invBindPose;
    return true;
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const {
    return index < _skinBones.size() ? _skinBones[index].get() : nullptr;
}

Bone3D* MeshSkin::getBoneByName(const std::string& id) const {
    for (const RefPtr<Bone3D>& bone : _skinBones) {
        if (bone->getName() == id) return bone.get();
    }
    return nullptr;
}

int MeshSkin::getSkinBoneIndex(Bone3D* bone) const {
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        // The first match wins, so a bone listed twice reports its lower index, and
        // getInverseBindPose returns the pose stored there.
        if (_skinBones[i] == bone) return static_cast<int>(i);
    }
    return -1;
}

const Mat4& MeshSkin::getInverseBindPose(Bone3D* bone) const {
    const int index = getSkinBoneIndex(bone);
    return index >= 0 ? _invBindPoses[static_cast<size_t>(index)] : Mat4::IDENTITY;
}

Bone3D* MeshSkin::getRootBone() const {
    if (_skinBones.empty()) return nullptr;
    // Climbing stops at the first parent outside the skin. If the skin lists hand and arm, and the
    // arm's parent is a torso it does not list, the result is the arm.
    Bone3D* root = _skinBones[0].get();
    while (root->getParentBone() && getSkinBoneIndex(root->getParentBone()) >= 0) root = root->getParentBone();
    return root;
}

const Vec4* MeshSkin::getMatrixPalette() {
    // Allocated on first use and then refilled in place: the bone count is fixed after init, and a
    // pointer returned earlier sees the values of the latest call.
    if (!_matrixPalette) _matrixPalette = std::make_unique<Vec4[]>(_skinBones.size() * 3);
    for (size_t i = 0; i < _skinBones.size(); ++i) {
        const Mat4 t = _skinBones[i]->getWorldMatrix() * _invBindPoses[i];
        // Mat4 is column-major, so elements 0, 4, 8 and 12 form the first row, with the
        // translation in the last component. The fourth row is left out because it is 0, 0, 0, 1
        // for an affine matrix. Bone 2 fills entries 6 to 8.
        _matrixPalette[i * 3] = Vec4(t.m[0], t.m[4], t.m[8], t.m[12]);
        _matrixPalette[i * 3 + 1] = Vec4(t.m[1], t.m[5], t.m[9], t.m[13]);
        _matrixPalette[i * 3 + 2] = Vec4(t.m[2], t.m[6], t.m[10], t.m[14]);
    }
    return _matrixPalette.get();
}

}  // namespace ge
