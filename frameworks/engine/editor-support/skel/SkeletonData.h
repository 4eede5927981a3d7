#pragma once
// The skel runtime's shared, read-only half: the skeleton data that a
// skeleton file is read into once and that any number of skeleton instances
// share, with its bones, slots, IK constraints, events, skins and the four
// attachment kinds.
//
// The runtime is written as plain records, one module each, created
// zero-filled through _calloc and released with their dispose function; a
// record owns what it creates and every text is an owned copy. Names carry
// the prefix "sk" so that they stay apart from the engine's classes.
#include <cstddef>

namespace skel {

// The runtime's allocation routines (the system allocator).
void* _malloc(size_t size);
void* _calloc(size_t count, size_t size);
void _free(void* pointer);
// An owned copy of `text` made with _malloc, or null for null.
char* copyText(const char* text);
// Replaces an owned text field with a copy of `text` (or null).
void setText(char** field, const char* text);

// A zero-filled record, and a zero-filled array of `count` references (room
// for one at least), from _calloc.
template <class T>
T* newRecord() {
    return static_cast<T*>(_calloc(1, sizeof(T)));
}
template <class T>
T** newArray(int count) {
    return static_cast<T**>(_calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(T*)));
}

// The limits of one drawable attachment: the renderer's scratch buffer holds
// kMaxAttachmentFloats world-vertex floats and its batch kMaxBatchVertices
// vertices and three times as many indices. The reader refuses attachments
// beyond them, so drawing never overruns either.
constexpr int kMaxAttachmentFloats = 1000;
constexpr int kMaxBatchVertices = 2000;
constexpr int kMaxBatchIndices = kMaxBatchVertices * 3;

struct skAnimation;

struct skBoneData {
    const char* name;
    skBoneData* parent;  // not owned
    int index;           // its place in its skeleton data's bones (set by the reader)
    float length;
    float x, y;
    float rotation;
    float scaleX, scaleY;
    int inheritScale;
    int inheritRotation;
};
skBoneData* skBoneData_create(const char* name, skBoneData* parent);
void skBoneData_dispose(skBoneData* self);

struct skSlotData {
    const char* name;
    const skBoneData* boneData;  // not owned
    int index;                   // its place in its skeleton data's slots (set by the reader)
    const char* attachmentName;  // the setup pose's attachment, or null
    float r, g, b, a;
    int additiveBlending;
};
skSlotData* skSlotData_create(const char* name, skBoneData* boneData);
void skSlotData_dispose(skSlotData* self);
void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName);

struct skIkConstraintData {
    const char* name;
    int bonesCount;
    skBoneData** bones;  // 1 or 2: the parent first
    skBoneData* target;
    int bendDirection;  // +1 or -1
    float mix;
};
skIkConstraintData* skIkConstraintData_create(const char* name);
void skIkConstraintData_dispose(skIkConstraintData* self);

struct skEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue;
};
skEventData* skEventData_create(const char* name);
void skEventData_dispose(skEventData* self);

// A keyed event, owned by the event timeline that fires it.
struct skEvent {
    skEventData* data;  // not owned
    int intValue;
    float floatValue;
    const char* stringValue;
};
skEvent* skEvent_create(skEventData* data);
void skEvent_dispose(skEvent* self);

// ---------------------------------------------------------------- attachments

enum skAttachmentType { SK_ATTACHMENT_REGION = 0, SK_ATTACHMENT_BOUNDING_BOX = 1, SK_ATTACHMENT_MESH = 2,
                        SK_ATTACHMENT_SKINNED_MESH = 3 };

// The common head of the attachment kinds; `dispose` is the kind's routine.
struct skAttachment {
    const char* name;
    int type;
    void (*dispose)(skAttachment* self);
};
void skAttachment_dispose(skAttachment* self);

// A textured rectangle.
struct skRegionAttachment {
    skAttachment super;
    const char* path;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    void* rendererObject;  // the atlas region, not owned
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8];
    float uvs[8];
};
skRegionAttachment* skRegionAttachment_create(const char* name);
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
void skRegionAttachment_updateOffset(skRegionAttachment* self);

struct skBoundingBoxAttachment {
    skAttachment super;
    int verticesCount;
    float* vertices;
};
skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name);

struct skMeshAttachment {
    skAttachment super;
    const char* path;
    int verticesCount;  // floats: two per vertex
    float* vertices;
    int hullLength;
    float* regionUVs;
    float* uvs;
    int trianglesCount;
    int* triangles;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionUMin, regionVMin, regionUMax, regionVMax;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};
skMeshAttachment* skMeshAttachment_create(const char* name);
void skMeshAttachment_updateUVs(skMeshAttachment* self);

// A mesh whose vertices are weighted over several bones.
struct skSkinnedMeshAttachment {
    skAttachment super;
    const char* path;
    int bonesCount;
    int* bones;  // per vertex: n, then n bone indices
    int weightsCount;
    float* weights;  // per bone reference: x, y, weight
    int trianglesCount;
    int* triangles;
    int uvsCount;  // floats: two per vertex
    float* regionUVs;
    float* uvs;
    int hullLength;
    float r, g, b, a;
    void* rendererObject;
    int regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
    float regionUMin, regionVMin, regionUMax, regionVMax;
    int regionRotate;
    int edgesCount;
    int* edges;
    float width, height;
};
skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name);
void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self);

// ---------------------------------------------------------------- skins

struct skSkinEntry {
    int slotIndex;
    const char* name;  // the key it was added under
    skAttachment* attachment;
    skSkinEntry* next;
};

struct skSkin {
    const char* name;
    skSkinEntry* entries;  // newest first
};
skSkin* skSkin_create(const char* name);
void skSkin_dispose(skSkin* self);
// Takes the attachment.
void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment);
skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name);

// ---------------------------------------------------------------- skeleton data

struct skSkeletonData {
    const char* version;
    const char* hash;
    float width, height;
    int bonesCount;
    skBoneData** bones;
    int slotsCount;
    skSlotData** slots;
    int skinsCount;
    skSkin** skins;
    skSkin* defaultSkin;
    int eventsCount;
    skEventData** events;
    int animationsCount;
    skAnimation** animations;
    int ikConstraintsCount;
    skIkConstraintData** ikConstraints;
};
skSkeletonData* skSkeletonData_create();
void skSkeletonData_dispose(skSkeletonData* self);
skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* name);
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name);
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name);
skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* name);
skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* name);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name);
skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* name);

}  // namespace skel
