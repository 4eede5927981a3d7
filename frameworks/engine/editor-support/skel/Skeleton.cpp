/*
 * Builds a posable skeleton from shared setup data, turns its local pose into world matrices with
 * inverse kinematics applied, and produces the world vertices of attachments. Creation makes
 * bones, slots and constraints in that order, then sorts the bones into update lists. Per frame, a
 * caller changes local values, runs skSkeleton_updateWorldTransform, and then computes vertices
 * from the resulting matrices. Bone world values leave out the skeleton's own x and y, which are
 * added when vertices are computed. The data records are borrowed and outlive the skeleton; the
 * runtime bones, slots and constraints belong to it.
 */
#include "editor-support/skel/Skeleton.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skel {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.2957763671875f;

// The place of a bone or slot data in its skeleton data's list: the index it
// carries when it holds there (the reader sets it), else a scan; -1 when it
// is not listed.
template <class T>
int placeOf(T* const* items, int count, const T* item) {
    if (!item) return -1;
    if (item->index >= 0 && item->index < count && items[item->index] == item) return item->index;
    for (int i = 0; i < count; ++i) {
        if (items[i] == item) return i;
    }
    return -1;
}

// The skeleton's bone made from `data`, or null.
skBone* boneMadeFrom(const skSkeleton* skeleton, const skBoneData* data) {
    // Bones are created in the order of the data's list, so one place serves both lists.
    const int place = placeOf(skeleton->data->bones, skeleton->data->bonesCount, data);
    return place < 0 || place >= skeleton->bonesCount ? nullptr : skeleton->bones[place];
}



}  // namespace

// ---------------------------------------------------------------- bones

skBone* skBone_create(skBoneData* data, skSkeleton* skeleton, skBone* parent) {
    auto* self = newRecord<skBone>();
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    // This fills the local pose; the world matrix is valid after the first
    // skBone_updateWorldTransform.
    skBone_setToSetupPose(self);
    return self;
}

void skBone_dispose(skBone* self) { _free(self); }

void skBone_setToSetupPose(skBone* self) {
    const skBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    // The world transform reads rotationIK, not rotation, so the two must agree for a bone that no
    // constraint turns.
    self->rotationIK = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
}

// The parent's world values must already be current, since they are read and not recomputed. The
// matrix columns are the bone's local x and y axes in world space. For a rotation of 90 degrees
// and scales 2 and 1 without flips, m00 is 0, m10 is 2, m01 is -1 and m11 is 0.
void skBone_updateWorldTransform(skBone* self) {
    const skSkeleton* skeleton = self->skeleton;
    if (const skBone* parent = self->parent) {
        // The position goes through the parent's full matrix even when the bone does not inherit
        // rotation or scale; those flags affect the bone's own axes.
        self->worldX = self->x * parent->m00 + self->y * parent->m01 + parent->worldX;
        self->worldY = self->x * parent->m10 + self->y * parent->m11 + parent->worldY;
        if (self->data->inheritScale) {
            self->worldScaleX = parent->worldScaleX * self->scaleX;
            self->worldScaleY = parent->worldScaleY * self->scaleY;
        } else {
            self->worldScaleX = self->scaleX;
            self->worldScaleY = self->scaleY;
        }
        self->worldRotation =
            self->data->inheritRotation ? parent->worldRotation + self->rotationIK : self->rotationIK;
    } else {
        // Flipping negates a root's position here; children receive it through the parent's
        // matrix.
        self->worldX = skeleton->flipX ? -self->x : self->x;
        self->worldY = skeleton->flipY ? -self->y : self->y;
        self->worldScaleX = self->scaleX;
        self->worldScaleY = self->scaleY;
        self->worldRotation = self->rotationIK;
    }
    float radians = self->worldRotation * kDegreesToRadians;
    float c = std::cos(radians), s = std::sin(radians);
    // worldRotation itself stays unflipped, and the mirror enters only in the matrix: flipX
    // negates the first row, flipY the second.
    if (skeleton->flipX) {
        self->m00 = -c * self->worldScaleX;
        self->m01 = s * self->worldScaleY;
    } else {
        self->m00 = c * self->worldScaleX;
        self->m01 = -s * self->worldScaleY;
    }
    if (skeleton->flipY) {
        self->m10 = -s * self->worldScaleX;
        self->m11 = -c * self->worldScaleY;
    } else {
        self->m10 = s * self->worldScaleX;
        self->m11 = c * self->worldScaleY;
    }
}

// Takes a point in the same space as the bone's worldX and worldY, without the skeleton's
// position.
void skBone_worldToLocal(const skBone* self, float worldX, float worldY, float* localX, float* localY) {
    float dx = worldX - self->worldX, dy = worldY - self->worldY;
    float m00 = self->m00, m11 = self->m11;
    // With equal scales, m00 and m11 are equal, or opposite when exactly one axis is flipped.
    // Negating both then lets each take the other's place in the inverse below, and leaves their
    // product, and so det, unchanged.
    if ((self->skeleton->flipX != 0) != (self->skeleton->flipY != 0)) {
        m00 = -m00;
        m11 = -m11;
    }
    float det = m00 * m11 - self->m01 * self->m10;
    float invDet = det != 0 ? 1 / det : 0;  // a bone scaled to nothing maps everything to its origin
    *localX = dx * m00 * invDet - dy * self->m01 * invDet;
    *localY = dy * m11 * invDet - dx * self->m10 * invDet;
}

void skBone_localToWorld(const skBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->m00 + localY * self->m01 + self->worldX;
    *worldY = localX * self->m10 + localY * self->m11 + self->worldY;
}

// ---------------------------------------------------------------- slots

skSlot* skSlot_create(skSlotData* data, skBone* bone) {
    auto* self = newRecord<skSlot>();
    self->data = data;
    self->bone = bone;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// The deformed vertices belong to the slot, while the attachment itself is not released here.
void skSlot_dispose(skSlot* self) {
    _free(self->attachmentVertices);
    _free(self);
}

// Setting the attachment already shown is not skipped: it restarts attachmentTime and drops the
// deformation too. A vertex count of zero makes the mesh functions fall back to the attachment's
// own vertices, and the buffer stays allocated for reuse.
void skSlot_setAttachment(skSlot* self, skAttachment* attachment) {
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    self->attachmentVerticesCount = 0;
}

void skSlot_setToSetupPose(skSlot* self) {
    const skSlotData* data = self->data;
    self->r = data->r;
    self->g = data->g;
    self->b = data->b;
    self->a = data->a;
    if (!data->attachmentName) {
        skSlot_setAttachment(self, nullptr);
        return;
    }
    const skSkeleton* skeleton = self->bone->skeleton;
    // An unlisted slot gives -1, for which the lookup returns null, so the slot ends up empty.
    const int index = placeOf(skeleton->data->slots, skeleton->data->slotsCount, data);
    skSlot_setAttachment(self, skSkeleton_getAttachmentForSlotIndex(skeleton, index, data->attachmentName));
}

// ---------------------------------------------------------------- IK constraints

skIkConstraint* skIkConstraint_create(skIkConstraintData* data, const skSkeleton* skeleton) {
    // The skeleton's bones must exist by now, because the data's bones are resolved to them. One
    // that cannot be resolved is stored as null, and skIkConstraint_apply then does nothing.
    auto* self = newRecord<skIkConstraint>();
    self->data = data;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    self->bones = newArray<skBone>(data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) self->bones[i] = boneMadeFrom(skeleton, data->bones[i]);
    self->target = boneMadeFrom(skeleton, data->target);
    return self;
}

// Frees the array of pointers; the bones in it belong to the skeleton.
void skIkConstraint_dispose(skIkConstraint* self) {
    _free(self->bones);
    _free(self);
}

void skIkConstraint_apply(skIkConstraint* self) {
    if (!self->target) return;
    for (int i = 0; i < self->bonesCount; ++i) {
        if (!self->bones[i]) return;
    }
    // Chains of any other length are left unsolved, so their bones keep their own rotation.
    if (self->bonesCount == 1) {
        skIkConstraint_solveOneBone(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
    } else if (self->bonesCount == 2) {
        skIkConstraint_solveTwoBones(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                                     self->bendDirection, self->mix);
    }
}

// Turns the bone so that its x axis points at the target. The world angle is made local by
// subtracting the parent's rotation, if inherited, then blended: a rotation of 10 and a solved
// angle of 50 with alpha 0.5 give 30. Only rotationIK changes, so the matrix must be updated
// afterwards.
void skIkConstraint_solveOneBone(skBone* bone, float targetX, float targetY, float alpha) {
    float parentRotation = (bone->data->inheritRotation && bone->parent) ? bone->parent->worldRotation : 0;
    float rotation = bone->rotation;
    float rotationIK =
        std::atan2(targetY - bone->worldY, targetX - bone->worldX) * kRadiansToDegrees - parentRotation;
    bone->rotationIK = rotation + (rotationIK - rotation) * alpha;
}

namespace {

// Corrects by at most one turn, so 200 becomes -160 and the blend takes the shorter way. An input
// beyond 540 degrees either way stays out of range.
float wrapOnce(float rotation) {
    if (rotation > 180) return rotation - 360;
    if (rotation < -180) return rotation + 360;
    return rotation;
}

}  // namespace

// Solves the triangle formed by the two bones and the target with the law of cosines. Example with
// bendDirection 1, lengths 3 and 4, and the target at (5, 0) from the parent: cosine is 0, the
// child bends 90 degrees, adjacent is 3 and opposite 4, so the parent turns to atan2(-20, 15),
// about -53 degrees, and the child's tip lands on the target.
void skIkConstraint_solveTwoBones(skBone* parent, skBone* child, float targetX, float targetY, int bendDirection,
                                  float alpha) {
    float childRotation = child->rotation, parentRotation = parent->rotation;
    if (alpha == 0) {
        child->rotationIK = childRotation;
        parent->rotationIK = parentRotation;
        return;
    }
    float positionX, positionY;
    // Brings the target into the grandparent's axes, measured from the parent's origin.
    // Multiplying by the grandparent's world scale restores world lengths, so they compare with
    // len1 and len2.
    if (const skBone* parentParent = parent->parent) {
        skBone_worldToLocal(parentParent, targetX, targetY, &positionX, &positionY);
        targetX = (positionX - parent->x) * parentParent->worldScaleX;
        targetY = (positionY - parent->y) * parentParent->worldScaleY;
    } else {
        targetX -= parent->x;
        targetY -= parent->y;
    }
    // The child's origin is needed in the parent's axes. When other bones lie between the two, it
    // is carried through world space instead of being read directly.
    if (child->parent == parent) {
        positionX = child->x;
        positionY = child->y;
    } else if (child->parent) {
        float worldX, worldY;
        skBone_localToWorld(child->parent, child->x, child->y, &worldX, &worldY);
        skBone_worldToLocal(parent, worldX, worldY, &positionX, &positionY);
    } else {
        positionX = child->x;
        positionY = child->y;
    }
    float childX = positionX * parent->worldScaleX, childY = positionY * parent->worldScaleY;
    // The child's origin need not lie on the parent's x axis; offset is its angle from that axis,
    // removed from the parent's result and added back to the child's.
    float offset = std::atan2(childY, childX);
    float len1 = std::sqrt(childX * childX + childY * childY), len2 = child->data->length * child->worldScaleX;
    // With a bone of almost no length there is no triangle, and the division below would blow up.
    // The child alone is aimed, and the parent's rotationIK stays as it was.
    if (2 * len1 * len2 < 0.0001f) {
        child->rotationIK =
            childRotation +
            (std::atan2(targetY, targetX) * kRadiansToDegrees - parentRotation - childRotation) * alpha;
        return;
    }
    float cosine = (targetX * targetX + targetY * targetY - len1 * len1 - len2 * len2) / (2 * len1 * len2);
    // A target out of reach gives a cosine beyond 1, and one too close gives less than -1.
    // Clamping keeps acos defined and leaves the bones fully stretched or folded.
    if (cosine < -1) cosine = -1;
    else if (cosine > 1) cosine = 1;
    // The sign of bendDirection selects which of the two mirrored solutions is used.
    float childAngle = std::acos(cosine) * static_cast<float>(bendDirection);
    float adjacent = len1 + len2 * cosine, opposite = len2 * std::sin(childAngle);
    float parentAngle =
        std::atan2(targetY * adjacent - targetX * opposite, targetX * adjacent + targetY * opposite);
    float rotation = wrapOnce((parentAngle - offset) * kRadiansToDegrees - parentRotation);
    parent->rotationIK = parentRotation + rotation * alpha;
    rotation = wrapOnce((childAngle + offset) * kRadiansToDegrees - childRotation);
    // With the parent directly above the child, the two world rotations cancel. Otherwise this
    // takes out the rotation that the bones between them add.
    float childParentRotation = child->parent ? child->parent->worldRotation : 0;
    child->rotationIK = childRotation + (rotation + parent->worldRotation - childParentRotation) * alpha;
}

// ---------------------------------------------------------------- skeleton

skSkeleton* skSkeleton_create(skSkeletonData* data) {
    // At least one bone is required because root is the first bone.
    if (!data || data->bonesCount <= 0) return nullptr;
    auto* self = newRecord<skSkeleton>();
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = newArray<skBone>(data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        skBoneData* boneData = data->bones[i];
        // Parents come before their children.
        const int parent = placeOf(data->bones, data->bonesCount, boneData->parent);
        // A parent listed at or after its child is ignored, and the bone becomes a root.
        self->bones[i] = skBone_create(boneData, self, parent >= 0 && parent < i ? self->bones[parent] : nullptr);
    }
    self->root = self->bones[0];
    self->slotsCount = data->slotsCount;
    self->slots = newArray<skSlot>(data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        skSlotData* slotData = data->slots[i];
        const int place = placeOf(data->bones, data->bonesCount, slotData->boneData);
        // A slot whose bone is not listed hangs from the root, so slot->bone is not null.
        self->slots[i] = skSlot_create(slotData, place >= 0 ? self->bones[place] : self->root);
        skSlot_setToSetupPose(self->slots[i]);  // its colour and setup attachment
    }
    // The draw order is a second array of pointers to the same slots, which can be rearranged
    // without disturbing slot indices.
    self->drawOrder = newArray<skSlot>(data->slotsCount);
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(skSlot*) * self->slotsCount);
    self->r = self->g = self->b = self->a = 1;
    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = newArray<skIkConstraint>(data->ikConstraintsCount);
    // Constraints look up bones, and the cache needs both, so these steps come last.
    for (int i = 0; i < data->ikConstraintsCount; ++i)
        self->ikConstraints[i] = skIkConstraint_create(data->ikConstraints[i], self);
    skSkeleton_updateCache(self);
    return self;
}

namespace {

// Frees the lists but not the bones they point to. Clearing the fields afterwards lets the cache
// be rebuilt or disposed of again.
void releaseBoneCache(skSkeleton* self) {
    for (int i = 0; i < self->boneCacheCount; ++i) _free(self->boneCache[i]);
    _free(self->boneCache);
    _free(self->boneCacheCounts);
    self->boneCache = nullptr;
    self->boneCacheCounts = nullptr;
    self->boneCacheCount = 0;
}

}  // namespace

void skSkeleton_dispose(skSkeleton* self) {
    releaseBoneCache(self);
    for (int i = 0; i < self->bonesCount; ++i) skBone_dispose(self->bones[i]);
    _free(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) skSlot_dispose(self->slots[i]);
    _free(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) skIkConstraint_dispose(self->ikConstraints[i]);
    _free(self->ikConstraints);
    // Only the array goes here; its slots were released through self->slots.
    _free(self->drawOrder);
    _free(self);
}

// A bone is updated in the list of the first constraint whose chain holds
// its nearest ancestor-or-self on any chain, and in the next list, so that
// the constraint is applied between them; bones on no chain go first. A
// chain runs from a constraint's last bone up to its first (up to the root
// when the first is not above the last). Linear in the bones and chains:
// each bone is put on a chain once, the chains skipping bones already on one.
void skSkeleton_updateCache(skSkeleton* self) {
    releaseBoneCache(self);
    const int count = self->bonesCount;
    const int constraints = self->ikConstraintsCount;

    // Places, parents and depths; parents come before their children.
    std::unordered_map<const skBone*, int> placeOfBone;
    placeOfBone.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) placeOfBone.emplace(self->bones[i], i);
    auto place = [&placeOfBone](const skBone* bone) {
        auto it = bone ? placeOfBone.find(bone) : placeOfBone.end();
        return it == placeOfBone.end() ? -1 : it->second;
    };
    std::vector<int> parent(static_cast<size_t>(count), -1), depth(static_cast<size_t>(count), 0);
    std::vector<int> firstChild(static_cast<size_t>(count), -1), nextSibling(static_cast<size_t>(count), -1);
    // Going backwards while inserting at the front leaves each list of children in ascending
    // order.
    for (int i = count - 1; i >= 0; --i) {
        const int p = place(self->bones[i]->parent);
        // The same parent rule as in skSkeleton_create: a parent must come earlier in the list.
        if (p < 0 || p >= i) continue;
        parent[i] = p;
        nextSibling[i] = firstChild[p];
        firstChild[p] = i;
    }
    for (int i = 0; i < count; ++i) depth[i] = parent[i] < 0 ? 0 : depth[parent[i]] + 1;

    // Entry and exit times of a walk of the trees, to tell an ancestor.
    std::vector<int> entered(static_cast<size_t>(count), 0), left(static_cast<size_t>(count), 0);
    // The walk is a loop, so a long bone chain cannot exhaust the call stack. For bones 0, 1, 2 in
    // one line, the entry times are 0, 1, 2 and the exit times 5, 4, 3; a bone is an ancestor when
    // its interval encloses the other's.
    int clock = 0;
    for (int root = 0; root < count; ++root) {
        if (parent[root] >= 0) continue;
        int bone = root;
        entered[bone] = clock++;
        while (bone >= 0) {
            int next = firstChild[bone];
            if (next >= 0) {
                firstChild[bone] = nextSibling[next];  // consumed: the walk never comes down here again
                entered[next] = clock++;
                bone = next;
            } else {
                left[bone] = clock++;
                bone = bone == root ? -1 : parent[bone];
            }
        }
    }
    auto isAncestorOrSelf = [&](int above, int below) {
        return entered[above] <= entered[below] && left[below] <= left[above];
    };

    // Each bone's first chain: walked from each chain's last bone upwards,
    // bones already on a chain skipped (`up` leads past them; `count` is
    // above every root).
    std::vector<int> chainOf(static_cast<size_t>(count), -1);
    std::vector<int> up(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) up[i] = i;
    auto firstFree = [&up](int bone) {
        // Returns the bone itself when it is on no chain, else the nearest free ancestor, or
        // `count` when none is left. The second loop points every step of the path at the result,
        // which keeps repeated lookups short.
        int free = bone;
        while (up[free] != free) free = up[free];
        while (up[bone] != free) bone = std::exchange(up[bone], free);
        return free;
    };
    for (int j = 0; j < constraints; ++j) {
        const skIkConstraint* constraint = self->ikConstraints[j];
        if (constraint->bonesCount <= 0) continue;
        const int last = place(constraint->bones[constraint->bonesCount - 1]);
        if (last < 0) continue;
        const int first = place(constraint->bones[0]);
        // Depth 0 lets the walk reach the root when the first bone is not above the last.
        const int topDepth = first >= 0 && isAncestorOrSelf(first, last) ? depth[first] : 0;
        // The test against count must come first, since depth has no entry for it. Bones claimed
        // by an earlier constraint keep that constraint.
        for (int bone = firstFree(last); bone < count && depth[bone] >= topDepth; bone = firstFree(bone)) {
            chainOf[bone] = j;
            up[bone] = parent[bone] >= 0 ? parent[bone] : count;
        }
    }

    // The deciding chain of each bone: its own, else its parent's.
    std::vector<int> list(static_cast<size_t>(count), -1);
    // One more list than there are constraints, so that each constraint has a list before it and
    // one after it.
    self->boneCacheCount = constraints + 1;
    self->boneCacheCounts = static_cast<int*>(_calloc(static_cast<size_t>(self->boneCacheCount), sizeof(int)));
    std::vector<int> sizes(static_cast<size_t>(self->boneCacheCount), 0);
    for (int i = 0; i < count; ++i) {
        // Parents come first, so the parent's entry is already final here.
        list[i] = chainOf[i] >= 0 ? chainOf[i] : parent[i] >= 0 ? list[parent[i]] : -1;
        if (list[i] < 0) {
            ++sizes[0];
        } else {
            ++sizes[list[i]];
            ++sizes[list[i] + 1];
        }
    }
    self->boneCache = newArray<skBone*>(self->boneCacheCount);
    for (int i = 0; i < self->boneCacheCount; ++i) self->boneCache[i] = newArray<skBone>(sizes[i]);
    // The count doubles as the write position: it starts at zero and ends equal to the counted
    // size.
    auto append = [self](int cache, skBone* bone) { self->boneCache[cache][self->boneCacheCounts[cache]++] = bone; };
    // Appending in bone order keeps parents ahead of children within a list. For bones 0, 1, 2 in
    // one line and a single constraint on bone 1, list 0 holds 0, 1, 2 and list 1 holds 1, 2: the
    // constraint turns bone 1 in between, and bone 2 is recomputed to follow it.
    for (int i = 0; i < count; ++i) {
        if (list[i] < 0) {
            append(0, self->bones[i]);
        } else {
            append(list[i], self->bones[i]);
            append(list[i] + 1, self->bones[i]);
        }
    }
}

void skSkeleton_updateWorldTransform(const skSkeleton* self) {
    // Starts again from the unconstrained rotation, so no result of the previous update carries
    // over.
    for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->rotationIK = self->bones[i]->rotation;
    int last = self->boneCacheCount - 1;
    for (int i = 0; i <= last; ++i) {
        for (int j = 0; j < self->boneCacheCounts[i]; ++j) skBone_updateWorldTransform(self->boneCache[i][j]);
        // The list just updated gives the constraint current world values, and the next list turns
        // its new rotationIK into matrices. The last list has no constraint after it.
        if (i < last) skIkConstraint_apply(self->ikConstraints[i]);
    }
}

void skSkeleton_setToSetupPose(const skSkeleton* self) {
    skSkeleton_setBonesToSetupPose(self);
    skSkeleton_setSlotsToSetupPose(self);
}

void skSkeleton_setBonesToSetupPose(const skSkeleton* self) {
    for (int i = 0; i < self->bonesCount; ++i) skBone_setToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        skIkConstraint* constraint = self->ikConstraints[i];
        // Both can be changed on the runtime constraint, so they are restored from the data along
        // with the bones.
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

void skSkeleton_setSlotsToSetupPose(const skSkeleton* self) {
    // Slots return to their creation order. The copy is skipped without slots because memcpy needs
    // valid pointers even for zero bytes.
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(skSlot*) * self->slotsCount);
    for (int i = 0; i < self->slotsCount; ++i) skSlot_setToSetupPose(self->slots[i]);
}

skBone* skSkeleton_findBone(const skSkeleton* self, const char* boneName) {
    if (!boneName) return nullptr;
    for (int i = 0; i < self->bonesCount; ++i) {
        // Names are held in the data, whose list has the same order as the bones; the comparison
        // is case-sensitive and the first match wins.
        if (std::strcmp(self->data->bones[i]->name, boneName) == 0) return self->bones[i];
    }
    return nullptr;
}

// Returns 1 on success and 0 for an unknown name, which leaves the current skin in place. A null
// name removes the skin but leaves the slots' attachments as they are.
int skSkeleton_setSkinByName(skSkeleton* self, const char* skinName) {
    if (!skinName) {
        self->skin = nullptr;
        return 1;
    }
    skSkin* skin = skSkeletonData_findSkin(self->data, skinName);
    if (!skin) return 0;
    skSkeleton_setSkin(self, skin);
    return 1;
}

// With a skin already set, only slots still showing one of its attachments are switched. Without
// one, slots take their setup attachment from the new skin where it has it.
void skSkeleton_setSkin(skSkeleton* self, skSkin* newSkin) {
    if (newSkin) {
        if (self->skin) {
            skSkin_attachFromOldSkin(newSkin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                skSlot* slot = self->slots[i];
                if (!slot->data->attachmentName) continue;
                if (skAttachment* attachment = skSkin_getAttachment(newSkin, i, slot->data->attachmentName))
                    skSlot_setAttachment(slot, attachment);
            }
        }
    }
    // Assigned last because the old skin is still needed above.
    self->skin = newSkin;
}

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* attachmentName) {
    if (slotIndex == -1) return nullptr;
    // The current skin takes precedence, and the default skin supplies what it lacks.
    if (self->skin) {
        if (skAttachment* attachment = skSkin_getAttachment(self->skin, slotIndex, attachmentName))
            return attachment;
    }
    if (self->data->defaultSkin) return skSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

void skSkeleton_update(skSkeleton* self, float deltaTime) { self->time += deltaTime; }

void skSkin_attachFromOldSkin(const skSkin* self, const skSkeleton* skeleton, const skSkin* oldSkin) {
    for (const skSkinEntry* entry = oldSkin->entries; entry; entry = entry->next) {
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) continue;
        skSlot* slot = skeleton->slots[entry->slotIndex];
        // A slot that has since been given another attachment, or none, is left alone. If the new
        // skin has no attachment of that name, the slot keeps the old one.
        if (slot->attachment != entry->attachment) continue;
        if (skAttachment* attachment = skSkin_getAttachment(self, entry->slotIndex, entry->name))
            skSlot_setAttachment(slot, attachment);
    }
}

// ---------------------------------------------------------------- world vertices

void skRegionAttachment_computeWorldVertices(const skRegionAttachment* self, const skBone* bone, float* out) {
    // `out` receives four corners as x, y pairs, so it must hold 8 floats.
    const skSkeleton* skeleton = bone->skeleton;
    float x = skeleton->x + bone->worldX, y = skeleton->y + bone->worldY;
    const float* offset = self->offset;
    for (int i = 0; i < 8; i += 2) {
        out[i] = offset[i] * bone->m00 + offset[i + 1] * bone->m01 + x;
        out[i + 1] = offset[i] * bone->m10 + offset[i + 1] * bone->m11 + y;
    }
}

void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot, float* out) {
    const skBone* bone = slot->bone;
    const skSkeleton* skeleton = bone->skeleton;
    float x = skeleton->x + bone->worldX, y = skeleton->y + bone->worldY;
    // The slot's deformed vertices replace the mesh's own only when the counts match, so a buffer
    // of another size is not read.
    const float* vertices =
        slot->attachmentVerticesCount == self->verticesCount ? slot->attachmentVertices : self->vertices;
    for (int i = 0; i + 1 < self->verticesCount; i += 2) {
        float vx = vertices[i], vy = vertices[i + 1];
        out[i] = vx * bone->m00 + vy * bone->m01 + x;
        out[i + 1] = vx * bone->m10 + vy * bone->m11 + y;
    }
}

void skSkinnedMeshAttachment_computeWorldVertices(const skSkinnedMeshAttachment* self, const skSlot* slot,
                                                  float* out) {
    // `bones` holds, for each vertex, a bone count followed by that many bone indices; `weights`
    // holds x, y and weight for each of those bones. With bones 2, 0, 3, 1, 0, the first vertex
    // blends bones 0 and 3 using weights 0 to 5, and the second follows bone 0 using weights 6 to
    // 8.
    const skSkeleton* skeleton = slot->bone->skeleton;
    float x = skeleton->x, y = skeleton->y;
    // A deformation counts only when it holds one offset pair per weight.
    const float* ffd = slot->attachmentVerticesCount != 0 &&
                               slot->attachmentVerticesCount == self->weightsCount / 3 * 2
                           ? slot->attachmentVertices
                           : nullptr;
    int w = 0, f = 0, o = 0;
    // The second condition stops at uvsCount floats, so `out` needs no more room than that.
    for (int b = 0; b < self->bonesCount && o + 1 < self->uvsCount;) {
        float wx = 0, wy = 0;
        int count = self->bones[b++];
        for (int end = b + count; b < end; ++b, w += 3, f += 2) {
            const skBone* bone = skeleton->bones[self->bones[b]];
            float vx = self->weights[w], vy = self->weights[w + 1], weight = self->weights[w + 2];
            if (ffd) {
                vx += ffd[f];
                vy += ffd[f + 1];
            }
            // Each bone places the point by its own matrix and position, and the weighted results
            // are summed. They are not normalised, so weights should add up to 1 for each vertex.
            wx += (vx * bone->m00 + vy * bone->m01 + bone->worldX) * weight;
            wy += (vx * bone->m10 + vy * bone->m11 + bone->worldY) * weight;
        }
        // The skeleton's position is added once, outside the weighting.
        out[o++] = wx + x;
        out[o++] = wy + y;
    }
}

}  // namespace skel
