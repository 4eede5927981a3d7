#pragma once
// A skeleton instance: the posable copy of a skeleton data record (its own
// bones, slots, draw order, IK constraints and current skin), which
// timelines change and the renderer draws; and how a local pose becomes
// world positions, with flips, inherited scale and rotation and two-bone IK.
#include "editor-support/skel/SkeletonData.h"

namespace skel {

struct skSkeleton;

struct skBone {
    skBoneData* data;
    skSkeleton* skeleton;
    skBone* parent;
    float x, y, rotation, rotationIK, scaleX, scaleY;
    float m00, m01, worldX;
    float m10, m11, worldY;
    float worldRotation, worldScaleX, worldScaleY;
};
skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent);
void skBone_dispose(skBone* self);
void skBone_setToSetupPose(skBone* self);
void skBone_updateWorldTransform(skBone* self);
void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY);
void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY);

struct skSlot {
    skSlotData* data;
    skBone* bone;
    float r, g, b, a;
    skAttachment* attachment;  // owned by its skin
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;  // what a deform timeline made of the attachment
    float attachmentTime;
};
skSlot* skSlot_create(skSlotData* data, skBone* bone);
void skSlot_dispose(skSlot* self);
void skSlot_setAttachment(skSlot* self, skAttachment* attachment);
void skSlot_setToSetupPose(skSlot* self);

struct skIkConstraint {
    skIkConstraintData* data;
    int bonesCount;
    skBone** bones;  // 1 or 2, the parent first
    skBone* target;
    int bendDirection;
    float mix;
};
skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton);
void skIkConstraint_dispose(skIkConstraint* self);
void skIkConstraint_apply(skIkConstraint* self);
void skIkConstraint_solveOneBone(skBone* bone, float targetX, float targetY, float alpha);
void skIkConstraint_solveTwoBones(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                                  float alpha);

struct skSkeleton {
    skSkeletonData* data;  // not owned
    int bonesCount;
    skBone** bones;
    skBone* root;
    int slotsCount;
    skSlot** slots;
    skSlot** drawOrder;
    int ikConstraintsCount;
    skIkConstraint** ikConstraints;
    skSkin* skin;
    float r, g, b, a;
    float time;
    int flipX, flipY;
    float x, y;
    // Bones in update order: list 0, then per IK constraint i the bones
    // it moves, updated again after it applies.
    int boneCacheCount;
    int* boneCacheCounts;
    skBone*** boneCache;
};
// Null for null data or data without bones.
skSkeleton* skSkeleton_create(skSkeletonData* data);
void skSkeleton_dispose(skSkeleton* self);
void skSkeleton_updateCache(skSkeleton* self);
void skSkeleton_updateWorldTransform(const skSkeleton* self);
void skSkeleton_setToSetupPose(const skSkeleton* self);
void skSkeleton_setBonesToSetupPose(const skSkeleton* self);
void skSkeleton_setSlotsToSetupPose(const skSkeleton* self);
skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName);
// True when the skin was found (or the name is null, which clears the skin).
int skSkeleton_setSkinByName(skSkeleton* self, const char* skinName);
void skSkeleton_setSkin(skSkeleton* self, skSkin* skin);
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex, const char* attachmentName);
void skSkeleton_update(skSkeleton* self, float deltaTime);

// Sets each slot's attachment from this skin where the slot shows the old
// skin's attachment of the same slot and name.
void skSkin_attachFromOldSkin(const skSkin* self, const skSkeleton* skeleton, const skSkin* oldSkin);

// World vertices. `out` holds 8 floats for a region, verticesCount for a
// mesh and uvsCount for a skinned mesh.
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone, float* out);
void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot, float* out);
void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* out);

}  // namespace skel
