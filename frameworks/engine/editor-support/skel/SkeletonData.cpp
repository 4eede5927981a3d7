#include "editor-support/skel/SkeletonData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor-support/skel/Animation.h"

namespace skel {

void* _malloc(size_t size) { return std::malloc(size); }

void* _calloc(size_t count, size_t size) { return std::calloc(count, size); }

void _free(void* pointer) { std::free(pointer); }

char* copyText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(_malloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

void setText(char** field, const char* text) {
    char* copy = copyText(text);
    _free(*field);
    *field = copy;
}

namespace {

void freeText(const char* text) { _free(const_cast<char*>(text)); }


}  // namespace

// ---------------------------------------------------------------- bones, slots, constraints, events

skBoneData* skBoneData_create(const char* name, skBoneData* parent) {
    auto* self = newRecord<skBoneData>();
    self->name = copyText(name);
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritScale = 1;
    self->inheritRotation = 1;
    return self;
}

void skBoneData_dispose(skBoneData* self) {
    freeText(self->name);
    _free(self);
}

skSlotData* skSlotData_create(const char* name, skBoneData* boneData) {
    auto* self = newRecord<skSlotData>();
    self->name = copyText(name);
    self->boneData = boneData;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void skSlotData_dispose(skSlotData* self) {
    freeText(self->name);
    freeText(self->attachmentName);
    _free(self);
}

void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName) {
    char* copy = copyText(attachmentName);
    freeText(self->attachmentName);
    self->attachmentName = copy;
}

skIkConstraintData* skIkConstraintData_create(const char* name) {
    auto* self = newRecord<skIkConstraintData>();
    self->name = copyText(name);
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

void skIkConstraintData_dispose(skIkConstraintData* self) {
    freeText(self->name);
    _free(self->bones);
    _free(self);
}

skEventData* skEventData_create(const char* name) {
    auto* self = newRecord<skEventData>();
    self->name = copyText(name);
    return self;
}

void skEventData_dispose(skEventData* self) {
    freeText(self->name);
    freeText(self->stringValue);
    _free(self);
}

skEvent* skEvent_create(skEventData* data) {
    auto* self = newRecord<skEvent>();
    self->data = data;
    return self;
}

void skEvent_dispose(skEvent* self) {
    freeText(self->stringValue);
    _free(self);
}

// ---------------------------------------------------------------- attachments

void skAttachment_dispose(skAttachment* self) { self->dispose(self); }

namespace {

void initAttachment(skAttachment* self, const char* name, int type, void (*dispose)(skAttachment*)) {
    self->name = copyText(name);
    self->type = type;
    self->dispose = dispose;
}

void finishAttachment(skAttachment* self) {
    freeText(self->name);
    _free(self);
}

void disposeRegion(skAttachment* attachment) {
    auto* self = reinterpret_cast<skRegionAttachment*>(attachment);
    freeText(self->path);
    finishAttachment(attachment);
}

void disposeBoundingBox(skAttachment* attachment) {
    auto* self = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
    _free(self->vertices);
    finishAttachment(attachment);
}

void disposeMesh(skAttachment* attachment) {
    auto* self = reinterpret_cast<skMeshAttachment*>(attachment);
    freeText(self->path);
    _free(self->vertices);
    _free(self->regionUVs);
    _free(self->uvs);
    _free(self->triangles);
    _free(self->edges);
    finishAttachment(attachment);
}

void disposeSkinnedMesh(skAttachment* attachment) {
    auto* self = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
    freeText(self->path);
    _free(self->bones);
    _free(self->weights);
    _free(self->triangles);
    _free(self->regionUVs);
    _free(self->uvs);
    _free(self->edges);
    finishAttachment(attachment);
}

// Texture coordinates of a mesh's vertices within its region.
float* regionUVsToTexture(const float* regionUVs, int count, float uMin, float vMin, float uMax, float vMax,
                          int rotate) {
    auto* uvs = static_cast<float*>(_calloc(count > 0 ? count : 1, sizeof(float)));
    float width = uMax - uMin, height = vMax - vMin;
    for (int i = 0; i + 1 < count; i += 2) {
        if (rotate) {
            uvs[i] = uMin + regionUVs[i + 1] * width;
            uvs[i + 1] = vMin + height - regionUVs[i] * height;
        } else {
            uvs[i] = uMin + regionUVs[i] * width;
            uvs[i + 1] = vMin + regionUVs[i + 1] * height;
        }
    }
    return uvs;
}

}  // namespace

skRegionAttachment* skRegionAttachment_create(const char* name) {
    auto* self = newRecord<skRegionAttachment>();
    initAttachment(&self->super, name, SK_ATTACHMENT_REGION, disposeRegion);
    self->scaleX = self->scaleY = 1;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2, int rotate) {
    float* uvs = self->uvs;
    if (rotate) {
        uvs[0] = u2; uvs[1] = v2;
        uvs[2] = u;  uvs[3] = v2;
        uvs[4] = u;  uvs[5] = v;
        uvs[6] = u2; uvs[7] = v;
    } else {
        uvs[0] = u;  uvs[1] = v2;
        uvs[2] = u;  uvs[3] = v;
        uvs[4] = u2; uvs[5] = v;
        uvs[6] = u2; uvs[7] = v2;
    }
}

void skRegionAttachment_updateOffset(skRegionAttachment* self) {
    // A region without an untrimmed size (no atlas region) scales by 1.
    float originalWidth = self->regionOriginalWidth ? static_cast<float>(self->regionOriginalWidth) : self->width;
    float originalHeight = self->regionOriginalHeight ? static_cast<float>(self->regionOriginalHeight) : self->height;
    float regionScaleX = originalWidth != 0 ? self->width / originalWidth * self->scaleX : 0;
    float regionScaleY = originalHeight != 0 ? self->height / originalHeight * self->scaleY : 0;
    float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
    float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
    float localX2 = localX + self->regionWidth * regionScaleX;
    float localY2 = localY + self->regionHeight * regionScaleY;
    float radians = self->rotation * 0.017453292f;
    float c = std::cos(radians), s = std::sin(radians);
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        float px = corners[i], py = corners[i + 1];
        self->offset[i] = px * c - py * s + self->x;
        self->offset[i + 1] = px * s + py * c + self->y;
    }
}

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name) {
    auto* self = newRecord<skBoundingBoxAttachment>();
    initAttachment(&self->super, name, SK_ATTACHMENT_BOUNDING_BOX, disposeBoundingBox);
    return self;
}

skMeshAttachment* skMeshAttachment_create(const char* name) {
    auto* self = newRecord<skMeshAttachment>();
    initAttachment(&self->super, name, SK_ATTACHMENT_MESH, disposeMesh);
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void skMeshAttachment_updateUVs(skMeshAttachment* self) {
    _free(self->uvs);
    self->uvs = regionUVsToTexture(self->regionUVs, self->verticesCount, self->regionUMin, self->regionVMin,
                                   self->regionUMax, self->regionVMax, self->regionRotate);
}

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name) {
    auto* self = newRecord<skSkinnedMeshAttachment>();
    initAttachment(&self->super, name, SK_ATTACHMENT_SKINNED_MESH, disposeSkinnedMesh);
    self->r = self->g = self->b = self->a = 1;
    return self;
}

void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self) {
    _free(self->uvs);
    self->uvs = regionUVsToTexture(self->regionUVs, self->uvsCount, self->regionUMin, self->regionVMin,
                                   self->regionUMax, self->regionVMax, self->regionRotate);
}

// ---------------------------------------------------------------- skins

skSkin* skSkin_create(const char* name) {
    auto* self = newRecord<skSkin>();
    self->name = copyText(name);
    return self;
}

void skSkin_dispose(skSkin* self) {
    skSkinEntry* entry = self->entries;
    while (entry) {
        skSkinEntry* next = entry->next;
        skAttachment_dispose(entry->attachment);
        freeText(entry->name);
        _free(entry);
        entry = next;
    }
    freeText(self->name);
    _free(self);
}

void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment) {
    auto* entry = newRecord<skSkinEntry>();
    entry->slotIndex = slotIndex;
    entry->name = copyText(name);
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;
}

skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name) {
    if (!name) return nullptr;
    for (const skSkinEntry* entry = self->entries; entry; entry = entry->next) {
        if (entry->slotIndex == slotIndex && std::strcmp(entry->name, name) == 0) return entry->attachment;
    }
    return nullptr;
}

// ---------------------------------------------------------------- skeleton data

skSkeletonData* skSkeletonData_create() { return newRecord<skSkeletonData>(); }

void skSkeletonData_dispose(skSkeletonData* self) {
    for (int i = 0; i < self->bonesCount; ++i) skBoneData_dispose(self->bones[i]);
    _free(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) skSlotData_dispose(self->slots[i]);
    _free(self->slots);
    for (int i = 0; i < self->skinsCount; ++i) skSkin_dispose(self->skins[i]);
    _free(self->skins);
    for (int i = 0; i < self->eventsCount; ++i) skEventData_dispose(self->events[i]);
    _free(self->events);
    for (int i = 0; i < self->animationsCount; ++i) skAnimation_dispose(self->animations[i]);
    _free(self->animations);
    for (int i = 0; i < self->ikConstraintsCount; ++i) skIkConstraintData_dispose(self->ikConstraints[i]);
    _free(self->ikConstraints);
    freeText(self->version);
    freeText(self->hash);
    _free(self);
}

namespace {

template <class T>
int findIndex(T* const* items, int count, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(items[i]->name, name) == 0) return i;
    }
    return -1;
}

template <class T>
T* findNamed(T* const* items, int count, const char* name) {
    int index = findIndex(items, count, name);
    return index < 0 ? nullptr : items[index];
}

}  // namespace

skBoneData* skSkeletonData_findBone(const skSkeletonData* self, const char* name) {
    return findNamed(self->bones, self->bonesCount, name);
}

int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name) {
    return findIndex(self->bones, self->bonesCount, name);
}

int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name) {
    return findIndex(self->slots, self->slotsCount, name);
}

skSkin* skSkeletonData_findSkin(const skSkeletonData* self, const char* name) {
    return findNamed(self->skins, self->skinsCount, name);
}

skEventData* skSkeletonData_findEvent(const skSkeletonData* self, const char* name) {
    return findNamed(self->events, self->eventsCount, name);
}

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name) {
    return findNamed(self->animations, self->animationsCount, name);
}

skIkConstraintData* skSkeletonData_findIkConstraint(const skSkeletonData* self, const char* name) {
    return findNamed(self->ikConstraints, self->ikConstraintsCount, name);
}

}  // namespace skel
