/*
 * Keeps a forest of bones and turns the animation values recorded in them into world matrices.
 * Skeleton3D builds the bones from node trees and puts them in their rest pose. Each frame,
 * setAnimationValue calls fill a bone's blend states; updateBoneMatrix then marks the trees dirty
 * and walks them, and getWorldMatrix blends the states into the local matrix and multiplies it by
 * the parent's world matrix. Blend states are used up by that step, so values must be recorded
 * before the refresh.
 */
#include "3d/Skeleton3D.h"

namespace ge {

Bone3D* Bone3D::create(const std::string& id) {
    return createWith<Bone3D>([&](Bone3D* bone) {
        bone->_name = id;
        return true;
    });
}

Bone3D* Bone3D::getChildBoneByIndex(size_t index) const {
    return index < _children.size() ? _children[index].get() : nullptr;
}

// Links in one direction only: the caller must also call setParentBone, or the child's world
// matrix ignores this bone.
void Bone3D::addChildBone(Bone3D* bone) {
    for (const RefPtr<Bone3D>& child : _children) {
        if (child == bone) return;
    }
    _children.emplace_back(bone);
}

// Leaves the cached world matrices alone; they follow at the next refresh that finds the bones
// dirty.
void Bone3D::resetPose() {
    _local = _oriPose;
    for (const RefPtr<Bone3D>& child : _children) child->resetPose();
}

// Passes the flag to the whole subtree, since a moved bone moves all bones below it.
void Bone3D::setWorldMatrixDirty(bool dirty) {
    _worldDirty = dirty;
    for (const RefPtr<Bone3D>& child : _children) child->setWorldMatrixDirty(dirty);
}

// Blends any recorded values first, then climbs to the parent, which refreshes itself if it is
// dirty too. A clean bone returns its cached matrix, and blend states recorded meanwhile wait for
// the flag.
const Mat4& Bone3D::getWorldMatrix() {
    if (_worldDirty) {
        updateLocalMat();
        _world = _parent ? _parent->getWorldMatrix() * _local : _local;
        _worldDirty = false;
    }
    return _world;
}

// Handles the bone before its children, so each child finds its parent's matrix already up to
// date.
void Bone3D::updateWorldMatrix() {
    getWorldMatrix();
    for (const RefPtr<Bone3D>& child : _children) child->updateWorldMatrix();
}

// Several animations can drive one bone at once, each under its own tag; a null tag is a key like
// any other. A new state starts as no movement, no rotation and scale 1, so the parts passed as
// null have neutral values.
void Bone3D::setAnimationValue(const float* trans, const float* rot, const float* scale, void* tag, float weight) {
    BoneBlendState* state = nullptr;
    for (BoneBlendState& s : _blendStates) {
        if (s.tag == tag) {
            state = &s;
            break;
        }
    }
    if (!state) {
        _blendStates.emplace_back();
        state = &_blendStates.back();
        state->tag = tag;
    }
    if (trans) state->localTranslate.set(trans[0], trans[1], trans[2]);
    if (rot) state->localRot.set(rot[0], rot[1], rot[2], rot[3]);
    if (scale) state->localScale.set(scale[0], scale[1], scale[2]);
    state->weight = weight;
}

void Bone3D::updateLocalMat() {
    // With nothing recorded the bone keeps its local matrix: the rest pose at first, later the
    // last blended pose.
    if (_blendStates.empty()) return;
    float total = 0;
    for (const BoneBlendState& s : _blendStates) total += s.weight;
    Vec3 translate(0, 0, 0);
    Vec3 scale(0, 0, 0);
    Quaternion quat(0, 0, 0, 0);
    if (total != 0) {
        if (_blendStates.size() == 1) {
            translate = _blendStates[0].localTranslate;
            quat = _blendStates[0].localRot;
            scale = _blendStates[0].localScale;
        } else {
            // Weights are scaled to add up to 1: weights 1 and 3 count as 0.25 and 0.75. A single
            // state skips this and is used in full, whatever its nonzero weight.
            const float invTotal = 1.0f / total;
            const Quaternion& first = _blendStates[0].localRot;
            for (const BoneBlendState& s : _blendStates) {
                float w = s.weight * invTotal;
                translate += s.localTranslate * w;
                scale.x += s.localScale.x * w;
                scale.y += s.localScale.y * w;
                scale.z += s.localScale.z * w;
                if (!(quat.x == 0 && quat.y == 0 && quat.z == 0 && quat.w == 0)) {
                    const float dot = first.x * quat.x + first.y * quat.y + first.z * quat.z + first.w * quat.w;
                    if (dot < 0) w = -w;
                }
                quat.set(quat.x + s.localRot.x * w, quat.y + s.localRot.y * w, quat.z + s.localRot.z * w,
                         quat.w + s.localRot.w * w);
            }
            // A weighted sum of unit quaternions is generally shorter than one, so it is brought
            // back to unit length before it is used as a rotation.
            quat.normalize();
        }
    }
    // This overwrites the old matrix, so it must come before the rotation and scale, which build
    // on it.
    Mat4::createTranslation(translate, &_local);
    _local.rotate(quat);
    _local.scale(scale);
    // Without this, a state from an animation that has stopped would go on being mixed into later
    // frames.
    _blendStates.clear();
}

Skeleton3D* Skeleton3D::create(const std::vector<std::unique_ptr<NodeData>>& skeletondata) {
    return createWith<Skeleton3D>(&Skeleton3D::init, skeletondata);
}

bool Skeleton3D::init(const std::vector<std::unique_ptr<NodeData>>& skeletondata) {
    for (const std::unique_ptr<NodeData>& node : skeletondata) {
        if (!node) continue;
        Bone3D* root = createBone3D(*node);
        // Must follow createBone3D, which sets only the rest poses; this copies them to the local
        // matrices of the whole tree.
        root->resetPose();
        _rootBones.emplace_back(root);
    }
    return true;
}

// Node trees are owned top-down and nest at most Bundle3D::kMaxNodeDepth
// levels, so the recursion is bounded and a tree cannot loop.
Bone3D* Skeleton3D::createBone3D(const NodeData& nodedata) {
    Bone3D* bone = Bone3D::create(nodedata.id);
    for (const std::unique_ptr<NodeData>& child : nodedata.children) {
        if (!child) continue;
        Bone3D* childBone = createBone3D(*child);
        bone->addChildBone(childBone);
        childBone->setParentBone(bone);
    }
    // Added after its children, so a root A with children B and C is stored as B, C, A, and
    // getBoneIndex gives A index 2.
    _bones.emplace_back(bone);
    bone->setOriPose(nodedata.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    return index < _bones.size() ? _bones[index].get() : nullptr;
}

// With duplicate names the first bone in the stored order wins, which puts a child ahead of its
// parent.
Bone3D* Skeleton3D::getBoneByName(const std::string& id) const {
    for (const RefPtr<Bone3D>& bone : _bones) {
        if (bone->getName() == id) return bone.get();
    }
    return nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    for (size_t i = 0; i < _bones.size(); ++i) {
        if (_bones[i] == bone) return static_cast<int>(i);
    }
    return -1;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    return index >= 0 && static_cast<size_t>(index) < _rootBones.size() ? _rootBones[static_cast<size_t>(index)].get()
                                                                         : nullptr;
}

void Skeleton3D::updateBoneMatrix() {
    for (const RefPtr<Bone3D>& root : _rootBones) {
        // Marking the whole tree first makes every bone take in its new blend states, even where
        // its parent did not move.
        root->setWorldMatrixDirty(true);
        root->updateWorldMatrix();
    }
}

}  // namespace ge
