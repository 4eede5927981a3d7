/*
 * Builds skeleton data from JSON text and keeps the reason for a failure on the skSkeletonJson it
 * is called with. The text is parsed into a tree, and one Reader walks that tree and fills a
 * single skSkeletonData. The order of the steps matters, because later parts refer to earlier ones
 * by name: bones come before IK constraints and slots, slots before skins, and skins and events
 * before animations. A failure in the setup parts discards the whole result, while a failure
 * inside an animation drops just that animation and leaves the error set. Work that grows with the
 * number of key frames is charged to a load budget, and exceeding that budget also discards the
 * result.
 */
#include "editor-support/skel/SkeletonJson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor-support/skel/Animation.h"
#include "editor-support/skel/Json.h"
#include "core/LoadBudget.h"

namespace skel {
namespace {

// The longest error text kept, in bytes, not counting the terminating zero. Names quoted from the
// document can be of any length, so setError cuts the joined message here.
constexpr size_t kMaxErrorLength = 255;
// The bytes of the text quoted where a skeleton's JSON stops parsing.
constexpr size_t kErrorExcerptLength = 24;



// Joins message and detail, and replaces the error held by self. The detail is given with a length
// because it may be a slice of a larger text with no zero at its end, as with the excerpt of
// unparsable JSON.
void setError(skSkeletonJson* self, const char* message, const char* detail, size_t detailLength) {
    std::string text = message ? message : "";
    if (detail) text.append(detail, detailLength);
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    // The old error is freed only after the new text has been built, so message or detail may
    // point into the old error without being read after release.
    _free(const_cast<char*>(self->error));
    self->error = copyText(text.c_str());
}

// For a detail that ends in a zero. A null detail leaves the message to stand alone.
void setError(skSkeletonJson* self, const char* message, const char* detail) {
    setError(self, message, detail, detail ? std::strlen(detail) : 0);
}

// Channel `index` of an RRGGBBAA colour text; -1 for a text of another
// length or a pair that is not hexadecimal.
float toColor(const char* value, int index) {
    if (!value || std::strlen(value) != 8) return -1;
    // Two characters per channel: for "FF8000C0" and index 1 this takes "80", which parses to 128
    // and returns 128 / 255, about 0.502.
    char digits[3] = {value[index * 2], value[index * 2 + 1], 0};
    char* end = nullptr;
    long color = std::strtol(digits, &end, 16);
    // strtol stops at the first character it can't use, so anything but the terminating zero here
    // means that the pair was not fully read as a number.
    if (*end != 0) return -1;
    return static_cast<float>(color) / 255;
}

// The reading of one document: the reader, the data built so far.
struct Reader {
    // The reader owns neither pointer. The data goes to the caller on success and is disposed of
    // by skSkeletonJson_readSkeletonData on failure, so the methods here can return early without
    // releasing it.
    skSkeletonJson* json;
    skSkeletonData* data;
    // Multiplies lengths, positions, sizes and deform values as they are read. Angles, scale
    // factors, texture coordinates and bone weights are left as they stand in the document.
    float scale;

    // Returns false in every case, so that a reading method can record the reason and leave in one
    // return statement.
    bool fail(const char* message, const char* detail) {
        setError(json, message, detail);
        return false;
    }

    bool missing(const char* member) { return fail("Missing required member: ", member); }

    // Charges a timeline of `frames` key frames, each copying `values`
    // numbers of its own (a deform's vertices, a draw order), to the load
    // before the timeline is made.
    bool chargeTimeline(int frames, size_t values = 0) {
        using ge::LoadBudget;
        // A frame count below zero counts as none, since a negative int turned into size_t would
        // become a huge charge. With 10 frames of 8 values each, the charges are one timeline, 10
        // key frames and 80 frame values, and the first refusal ends the chain.
        const size_t count = frames > 0 ? static_cast<size_t>(frames) : 0;
        if (LoadBudget::charge(LoadBudget::Kind::Timeline) && LoadBudget::charge(LoadBudget::Kind::KeyFrame, count) &&
            LoadBudget::charge(LoadBudget::Kind::FrameValue, count * values))
            return true;
        return fail("The animation asks for more key frames than the load allows", nullptr);
    }

    // Bones and slots by name, the first of a name winning as in the lookups
    // of SkeletonData.h, so that every reference resolves in constant time.
    std::unordered_map<std::string_view, int> boneIndexByName;
    std::unordered_map<std::string_view, int> slotIndexByName;
    static int indexIn(const std::unordered_map<std::string_view, int>& table, const char* name) {
        // A member missing from the document arrives here as null. It must be caught before the
        // lookup, because building a string_view from a null pointer is undefined. It gives -1,
        // the same as an unknown name.
        if (!name) return -1;
        auto it = table.find(name);
        return it == table.end() ? -1 : it->second;
    }
    int findBoneIndex(const char* name) const { return indexIn(boneIndexByName, name); }
    // Null stands for both a missing and an unknown name. The pointer belongs to data->bones.
    skBoneData* findBone(const char* name) const {
        const int index = findBoneIndex(name);
        return index < 0 ? nullptr : data->bones[index];
    }
    int findSlotIndex(const char* name) const { return indexIn(slotIndexByName, name); }

    // Bones, IK constraints, slots, skins, events.
    bool readBones(const skJson* root);
    bool readIk(const skJson* root);
    bool readSlots(const skJson* root);
    bool readSkins(const skJson* root);
    bool readAttachment(skSkin* skin, int slotIndex, const skJson* map);
    bool readMesh(skMeshAttachment* mesh, const skJson* map);
    bool readSkinnedMesh(skSkinnedMeshAttachment* mesh, const skJson* map);
    void readEvents(const skJson* root);
    bool readAnimation(const skJson* root, skAnimation* animation);
    bool readSlotTimelines(const skJson* slots, skAnimation* animation);
    bool readBoneTimelines(const skJson* bones, skAnimation* animation);
    bool readIkTimelines(const skJson* ik, skAnimation* animation);
    bool readFFDTimelines(const skJson* ffd, skAnimation* animation);
    bool readDrawOrderTimeline(const skJson* frames, skAnimation* animation);
    bool readEventTimeline(const skJson* frames, skAnimation* animation);
};

// The members of an array or object, in order.
struct Members {
    // May be null, which makes an empty range. Loops over an optional member therefore need no
    // check of their own.
    const skJson* node;
    struct Iterator {
        const skJson* item;
        const skJson* operator*() const { return item; }
        Iterator& operator++() {
            // Children form a linked list through next, so the loop body must leave the current
            // node in place until the step to the following one.
            item = item->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return item != other.item; }
    };
    // Starts at the first child and runs until next is null, which matches the null item in end().
    Iterator begin() const { return {node ? node->child : nullptr}; }
    Iterator end() const { return {nullptr}; }
};

// Sets how the timeline moves on from the given frame. The frame must already have its index.
// Without a "curve" member, or with a string other than "stepped", the timeline keeps the curve it
// was created with.
void readCurve(skCurveTimeline* timeline, int frameIndex, const skJson* frame) {
    const skJson* curve = skJson_getItem(frame, "curve");
    if (!curve) return;
    if (curve->type == SK_JSON_STRING && std::strcmp(curve->valueString, "stepped") == 0) {
        skCurveTimeline_setStepped(timeline, frameIndex);
    } else if (curve->type == SK_JSON_ARRAY) {
        // Missing control points stay 0 and entries after the fourth are ignored, so an array of
        // any length yields exactly four numbers.
        float points[4] = {0, 0, 0, 0};
        int i = 0;
        for (const skJson* point : Members{curve}) {
            if (i == 4) break;
            points[i++] = point->valueFloat;
        }
        skCurveTimeline_setCurve(timeline, frameIndex, points[0], points[1], points[2], points[3]);
    }
}

// The time of a timeline's last frame, for the animation's duration.
void extendDuration(skAnimation* animation, const float* frames, int framesCount, int step) {
    // The frames array is flat, with `step` floats per key frame and the time first. Three colour
    // frames at step 5 give 15 floats, and frames[10] is the last time. An empty timeline has no
    // last frame, so it returns before the index could go negative.
    if (framesCount < step) return;
    float last = frames[framesCount - step];
    // The duration only grows, so it ends as the latest last frame among the timelines, in
    // whatever order they are read.
    if (last > animation->duration) animation->duration = last;
}

bool Reader::readBones(const skJson* root) {
    const skJson* bones = skJson_getItem(root, "bones");
    if (!bones) return missing("bones");
    // Room for every entry is made up front, while bonesCount grows one by one as bones are
    // stored. On an early return the count therefore covers just the entries that have been
    // filled.
    data->bones = newArray<skBoneData>(bones->size);
    for (const skJson* boneMap : Members{bones}) {
        const char* name = skJson_getString(boneMap, "name", nullptr);
        if (!name) return missing("name");
        skBoneData* parent = nullptr;
        if (const char* parentName = skJson_getString(boneMap, "parent", nullptr)) {
            // Looks only among the bones read so far, so a parent must stand before its children
            // in the document. A bone that names itself fails too, because it is entered in the
            // table further down. Parents thus always have a lower index than their children, and
            // cycles can't arise.
            parent = findBone(parentName);
            if (!parent) return fail("Parent bone not found: ", parentName);
        }
        skBoneData* bone = skBoneData_create(name, parent);
        bone->index = data->bonesCount;
        // The key is a view of the bone's own name, not a copy, so that name must stay unchanged
        // and allocated for as long as the table is searched. emplace keeps the existing entry
        // when a name occurs twice.
        boneIndexByName.emplace(bone->name, bone->index);
        data->bones[data->bonesCount++] = bone;
        bone->length = skJson_getFloat(boneMap, "length", 0) * scale;
        bone->x = skJson_getFloat(boneMap, "x", 0) * scale;
        bone->y = skJson_getFloat(boneMap, "y", 0) * scale;
        // Rotation and the scale factors below don't take the reader's scale: it converts
        // distances, and these are not distances.
        bone->rotation = skJson_getFloat(boneMap, "rotation", 0);
        bone->scaleX = skJson_getFloat(boneMap, "scaleX", 1);
        bone->scaleY = skJson_getFloat(boneMap, "scaleY", 1);
        bone->inheritScale = skJson_getInt(boneMap, "inheritScale", 1) != 0;
        bone->inheritRotation = skJson_getInt(boneMap, "inheritRotation", 1) != 0;
    }
    return true;
}

bool Reader::readIk(const skJson* root) {
    const skJson* ik = skJson_getItem(root, "ik");
    // IK constraints are optional, so a document without them succeeds, unlike one without bones.
    if (!ik) return true;
    data->ikConstraints = newArray<skIkConstraintData>(ik->size);
    for (const skJson* ikMap : Members{ik}) {
        const char* name = skJson_getString(ikMap, "name", nullptr);
        if (!name) return missing("name");
        const skJson* boneNames = skJson_getItem(ikMap, "bones");
        if (!boneNames || boneNames->type != SK_JSON_ARRAY) return missing("bones");
        skIkConstraintData* constraint = skIkConstraintData_create(name);
        // The constraint is stored in data before its bones and target are resolved. If one of
        // them is not found, it is released together with the rest of data and needs no cleanup
        // here.
        data->ikConstraints[data->ikConstraintsCount++] = constraint;
        constraint->bones = newArray<skBoneData>(boneNames->size);
        for (const skJson* boneName : Members{boneNames}) {
            // valueString may be null for an entry that is not text. findBone gives null for that,
            // and the message then quotes an empty name.
            skBoneData* boneData = findBone(boneName->valueString);
            if (!boneData) return fail("IK bone not found: ", boneName->valueString ? boneName->valueString : "");
            constraint->bones[constraint->bonesCount++] = boneData;
        }
        const char* targetName = skJson_getString(ikMap, "target", nullptr);
        constraint->target = findBone(targetName);
        if (!constraint->target) return fail("Target bone not found: ", targetName ? targetName : "");
        // Turns the flag into a sign: 0 gives -1, and any other number or a missing member gives
        // 1.
        constraint->bendDirection = skJson_getInt(ikMap, "bendPositive", 1) ? 1 : -1;
        constraint->mix = skJson_getFloat(ikMap, "mix", 1);
    }
    return true;
}

bool Reader::readSlots(const skJson* root) {
    const skJson* slots = skJson_getItem(root, "slots");
    if (!slots) return true;
    data->slots = newArray<skSlotData>(slots->size);
    for (const skJson* slotMap : Members{slots}) {
        const char* name = skJson_getString(slotMap, "name", nullptr);
        if (!name) return missing("name");
        const char* boneName = skJson_getString(slotMap, "bone", nullptr);
        skBoneData* boneData = findBone(boneName);
        // Every slot must hang on a known bone. A missing "bone" member and an unknown name both
        // end here, the first with an empty name in the message.
        if (!boneData) return fail("Slot bone not found: ", boneName ? boneName : "");
        skSlotData* slot = skSlotData_create(name, boneData);
        slot->index = data->slotsCount;
        // As with bones, the key is a view of the slot's own name and the first slot of a name
        // wins. Skins, slot timelines, deforms and draw orders all resolve their slots through
        // this table.
        slotIndexByName.emplace(slot->name, slot->index);
        data->slots[data->slotsCount++] = slot;
        if (const skJson* color = skJson_getItem(slotMap, "color")) {
            // The four channels are parsed separately, so one unreadable pair sets its own channel
            // to -1 and leaves the others as read. A text of the wrong length sets all four to -1.
            slot->r = toColor(color->valueString, 0);
            slot->g = toColor(color->valueString, 1);
            slot->b = toColor(color->valueString, 2);
            slot->a = toColor(color->valueString, 3);
        }
        const skJson* attachment = skJson_getItem(slotMap, "attachment");
        // Only a text names a setup attachment. With JSON null, or no member at all, the slot
        // keeps the state skSlotData_create gave it.
        if (attachment && attachment->type == SK_JSON_STRING) skSlotData_setAttachmentName(slot, attachment->valueString);
        slot->additiveBlending = skJson_getInt(slotMap, "additive", 0) != 0;
    }
    return true;
}

// Reads an array of numbers into `count` floats (scaled); false when the
// member is missing.
float* readFloats(const skJson* array, float scale, int* count) {
    *count = array->size;
    // At least one element is allocated, so an empty array also yields a real block. The caller
    // takes ownership and frees it with _free. The loop below writes one float per child, which
    // relies on array->size being the number of children.
    auto* values = static_cast<float*>(_calloc(array->size > 0 ? static_cast<size_t>(array->size) : 1, sizeof(float)));
    int i = 0;
    for (const skJson* value : Members{array}) values[i++] = value->valueFloat * scale;
    return values;
}

int* readInts(const skJson* array, int* count) {
    *count = array->size;
    // Allocated and owned in the same way as the result of readFloats, but never scaled, because
    // these are indexes.
    auto* values = static_cast<int*>(_calloc(array->size > 0 ? static_cast<size_t>(array->size) : 1, sizeof(int)));
    int i = 0;
    for (const skJson* value : Members{array}) values[i++] = value->valueInt;
    return values;
}

template <class Mesh>
void readMeshColor(Mesh* mesh, const skJson* map) {
    // Without a "color" member the mesh keeps the colour it was created with.
    if (const char* color = skJson_getString(map, "color", nullptr)) {
        mesh->r = toColor(color, 0);
        mesh->g = toColor(color, 1);
        mesh->b = toColor(color, 2);
        mesh->a = toColor(color, 3);
    }
}

// Triangles must name vertices of the mesh, and fit the renderer's batch.
bool trianglesValid(const int* triangles, int trianglesCount, int vertices) {
    // The count is of indexes, not of triangles, and is compared with the batch limit in the same
    // unit.
    if (trianglesCount > kMaxBatchIndices) return false;
    for (int i = 0; i < trianglesCount; ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertices) return false;
    }
    return true;
}

template <class Mesh>
void readMeshExtras(Mesh* mesh, const skJson* map, float scale) {
    mesh->hullLength = skJson_getInt(map, "hull", 0);
    // Edges are optional, and nothing in this reader checks their values against the vertices,
    // unlike the triangles.
    if (const skJson* edges = skJson_getItem(map, "edges")) mesh->edges = readInts(edges, &mesh->edgesCount);
    mesh->width = skJson_getFloat(map, "width", 32) * scale;
    mesh->height = skJson_getFloat(map, "height", 32) * scale;
}

bool Reader::readMesh(skMeshAttachment* mesh, const skJson* map) {
    const skJson* vertices = skJson_getItem(map, "vertices");
    if (!vertices) return missing("vertices");
    mesh->vertices = readFloats(vertices, scale, &mesh->verticesCount);
    // verticesCount counts floats, two per vertex, so an odd number would leave half a vertex. The
    // arrays already stored on the mesh are not freed here: readAttachment disposes of the whole
    // attachment when this returns false.
    if (mesh->verticesCount % 2 != 0 || mesh->verticesCount > kMaxAttachmentFloats)
        return fail("Mesh too large or odd vertex count: ", mesh->super.name);
    const skJson* triangles = skJson_getItem(map, "triangles");
    if (!triangles) return missing("triangles");
    mesh->triangles = readInts(triangles, &mesh->trianglesCount);
    // Halved to compare with vertices: 8 floats are 4 vertices, so indexes 0 to 3 are accepted and
    // 4 is refused.
    if (!trianglesValid(mesh->triangles, mesh->trianglesCount, mesh->verticesCount / 2))
        return fail("Mesh triangles out of range: ", mesh->super.name);
    const skJson* uvs = skJson_getItem(map, "uvs");
    if (!uvs) return missing("uvs");
    // As many as the vertices, whatever the array holds.
    mesh->regionUVs = static_cast<float*>(_calloc(static_cast<size_t>(mesh->verticesCount) + 1, sizeof(float)));
    int i = 0;
    for (const skJson* value : Members{uvs}) {
        // Surplus coordinates are dropped, and if there are too few the rest stay at the zeros
        // from _calloc. Either way the array has an entry for each vertex float.
        if (i == mesh->verticesCount) break;
        mesh->regionUVs[i++] = value->valueFloat;
    }
    // Comes after regionUVs is filled, since the final coordinates are worked out from those of
    // the region.
    skMeshAttachment_updateUVs(mesh);
    readMeshColor(mesh, map);
    readMeshExtras(mesh, map, scale);
    return true;
}

bool Reader::readSkinnedMesh(skSkinnedMeshAttachment* mesh, const skJson* map) {
    // The texture coordinates come first here because they give the number of vertices: the vertex
    // data has a varying length per vertex and is checked against this count further down.
    const skJson* uvs = skJson_getItem(map, "uvs");
    if (!uvs) return missing("uvs");
    mesh->regionUVs = readFloats(uvs, 1, &mesh->uvsCount);
    if (mesh->uvsCount % 2 != 0 || mesh->uvsCount > kMaxAttachmentFloats)
        return fail("Mesh too large or odd vertex count: ", mesh->super.name);
    const skJson* verticesMap = skJson_getItem(map, "vertices");
    if (!verticesMap) return missing("vertices");
    int count = 0;
    // Read with a factor of 1, because the array mixes counts, bone indexes, positions and
    // weights. Scale is applied below to the positions alone.
    float* vertices = readFloats(verticesMap, 1, &count);
    // Groups: a count n, then n quadruples (bone index, x, y, weight).
    std::vector<int> bones;
    // Three floats per influence, in the order x, y, weight. The matching bone indexes go into
    // `bones`, each group preceded by its count.
    std::vector<float> weights;
    bool valid = true;
    int groups = 0;
    // Counts and indexes that are no integers in range read as -1.
    auto toIndex = [](float value) { return value >= 0 && value < 1e9f ? static_cast<int>(value) : -1; };
    for (int i = 0; i < count && valid;) {
        // With 9 numbers 2, 0, 10, 20, 0.5, 1, 5, 5, 0.5 and scale 1, the count is 2 and (9 - 1) /
        // 4 = 2 quadruples fit. `bones` becomes 2, 0, 1 and `weights` becomes 10, 20, 0.5, 5, 5,
        // 0.5. The array is used up after one vertex, so uvs must hold two floats.
        int boneCount = toIndex(vertices[i++]);
        // Dividing what remains, instead of multiplying the count, keeps the test free of
        // overflow. It also proves that boneCount * 4 below fits in an int and that the inner loop
        // stays within the array.
        if (boneCount < 0 || boneCount > (count - i) / 4) {
            valid = false;
            break;
        }
        bones.push_back(boneCount);
        for (int end = i + boneCount * 4; i < end; i += 4) {
            int boneIndex = toIndex(vertices[i]);
            // Bone indexes are checked against the bones already read, so readBones must have
            // finished. The stored indexes can then be used on data->bones directly.
            if (boneIndex < 0 || boneIndex >= data->bonesCount) {
                valid = false;
                break;
            }
            bones.push_back(boneIndex);
            weights.push_back(vertices[i + 1] * scale);
            weights.push_back(vertices[i + 2] * scale);
            weights.push_back(vertices[i + 3]);
        }
        // One group is one vertex, even when its bone count is 0. After a bad bone index the count
        // no longer matters, because `valid` alone fails the test below.
        ++groups;
    }
    // Freed before the result is tested, so the failing and the succeeding path both release this
    // temporary array.
    _free(vertices);
    if (!valid || groups != mesh->uvsCount / 2) return fail("Skinned mesh vertices do not match its uvs: ", mesh->super.name);
    mesh->bonesCount = static_cast<int>(bones.size());
    // One extra element keeps the size above zero when there are no groups. bonesCount is the
    // length of the whole list, counts included, and not a number of bones.
    mesh->bones = static_cast<int*>(_calloc(bones.size() + 1, sizeof(int)));
    if (!bones.empty()) std::memcpy(mesh->bones, bones.data(), bones.size() * sizeof(int));
    mesh->weightsCount = static_cast<int>(weights.size());
    mesh->weights = static_cast<float*>(_calloc(weights.size() + 1, sizeof(float)));
    if (!weights.empty()) std::memcpy(mesh->weights, weights.data(), weights.size() * sizeof(float));
    const skJson* triangles = skJson_getItem(map, "triangles");
    if (!triangles) return missing("triangles");
    mesh->triangles = readInts(triangles, &mesh->trianglesCount);
    if (!trianglesValid(mesh->triangles, mesh->trianglesCount, mesh->uvsCount / 2))
        return fail("Mesh triangles out of range: ", mesh->super.name);
    skSkinnedMeshAttachment_updateUVs(mesh);
    readMeshColor(mesh, map);
    readMeshExtras(mesh, map, scale);
    return true;
}

bool Reader::readAttachment(skSkin* skin, int slotIndex, const skJson* map) {
    const char* key = map->name;
    // The fallbacks form a chain: the path defaults to the name, and the name to the key in the
    // skin. Key "arm" with name "arm2" and no path loads from "arm2". The null checks repeat the
    // fallback for a lookup that still comes back null.
    const char* name = skJson_getString(map, "name", key);
    if (!name) name = key;
    const char* path = skJson_getString(map, "path", name);
    if (!path) path = name;
    const char* typeName = skJson_getString(map, "type", "region");
    int type;
    if (!typeName) return fail("Unknown attachment type: ", "");
    if (std::strcmp(typeName, "region") == 0) type = SK_ATTACHMENT_REGION;
    else if (std::strcmp(typeName, "boundingbox") == 0) type = SK_ATTACHMENT_BOUNDING_BOX;
    else if (std::strcmp(typeName, "mesh") == 0) type = SK_ATTACHMENT_MESH;
    else if (std::strcmp(typeName, "skinnedmesh") == 0) type = SK_ATTACHMENT_SKINNED_MESH;
    else return fail("Unknown attachment type: ", typeName);

    skAttachmentLoader* loader = json->attachmentLoader;
    // The loader decides what is created, so the switch below goes by attachment->type and not by
    // the type asked for.
    skAttachment* attachment = skAttachmentLoader_createAttachment(loader, skin, type, name, path);
    if (!attachment) {
        // A null attachment has two meanings. With error1 set it is a failure that ends the
        // reading of the skeleton; without it the entry is passed over and the reading goes on.
        if (loader->error1) return fail(loader->error1, loader->error2);
        return true;  // the loader skips it
    }
    bool ok = true;
    switch (attachment->type) {
        case SK_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            setText(const_cast<char**>(&region->path), path);
            region->x = skJson_getFloat(map, "x", 0) * scale;
            region->y = skJson_getFloat(map, "y", 0) * scale;
            region->scaleX = skJson_getFloat(map, "scaleX", 1);
            region->scaleY = skJson_getFloat(map, "scaleY", 1);
            region->rotation = skJson_getFloat(map, "rotation", 0);
            region->width = skJson_getFloat(map, "width", 32) * scale;
            region->height = skJson_getFloat(map, "height", 32) * scale;
            readMeshColor(region, map);
            // Called once position, scale, rotation and size hold their final values, so it must
            // stay after them.
            skRegionAttachment_updateOffset(region);
            break;
        }
        case SK_ATTACHMENT_BOUNDING_BOX: {
            auto* box = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
            const skJson* vertices = skJson_getItem(map, "vertices");
            if (!vertices) ok = missing("vertices");
            else box->vertices = readFloats(vertices, scale, &box->verticesCount);
            break;
        }
        case SK_ATTACHMENT_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            setText(const_cast<char**>(&mesh->path), path);
            ok = readMesh(mesh, map);
            break;
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = reinterpret_cast<skSkinnedMeshAttachment*>(attachment);
            setText(const_cast<char**>(&mesh->path), path);
            ok = readSkinnedMesh(mesh, map);
            break;
        }
        default: break;
    }
    if (!ok) {
        // The attachment has not been added to the skin yet, so nothing else would release it, nor
        // the arrays read into it so far.
        skAttachment_dispose(attachment);
        return false;
    }
    // Filed under the key and not under the name or path. Deform timelines look it up by the same
    // key and slot index.
    skSkin_addAttachment(skin, slotIndex, key, attachment);
    return true;
}

bool Reader::readSkins(const skJson* root) {
    const skJson* skins = skJson_getItem(root, "skins");
    if (!skins) return true;
    data->skins = newArray<skSkin>(skins->size);
    for (const skJson* skinMap : Members{skins}) {
        if (!skinMap->name) return missing("skin name");
        skSkin* skin = skSkin_create(skinMap->name);
        // Stored before its attachments are read, so that a failure further down leaves the skin
        // to be released with data.
        data->skins[data->skinsCount++] = skin;
        // A second pointer to a skin that is also in data->skins, not a separate copy.
        if (std::strcmp(skinMap->name, "default") == 0) data->defaultSkin = skin;
        for (const skJson* slotMap : Members{skinMap}) {
            int slotIndex = findSlotIndex(slotMap->name);
            if (slotIndex < 0) return fail("Slot not found: ", slotMap->name ? slotMap->name : "");
            for (const skJson* attachmentMap : Members{slotMap}) {
                if (!attachmentMap->name) return missing("attachment name");
                if (!readAttachment(skin, slotIndex, attachmentMap)) return false;
            }
        }
    }
    return true;
}

void Reader::readEvents(const skJson* root) {
    const skJson* events = skJson_getItem(root, "events");
    if (!events) return;
    data->events = newArray<skEventData>(events->size);
    for (const skJson* eventMap : Members{events}) {
        // An entry without a name can't be referred to and is passed over, so eventsCount may end
        // below the size allocated. Events never make the reading fail.
        if (!eventMap->name) continue;
        skEventData* event = skEventData_create(eventMap->name);
        event->intValue = skJson_getInt(eventMap, "int", 0);
        event->floatValue = skJson_getFloat(eventMap, "float", 0);
        event->stringValue = copyText(skJson_getString(eventMap, "string", nullptr));
        data->events[data->eventsCount++] = event;
    }
}

bool Reader::readSlotTimelines(const skJson* slots, skAnimation* animation) {
    for (const skJson* slotMap : Members{slots}) {
        int slotIndex = findSlotIndex(slotMap->name);
        if (slotIndex < 0) return fail("Slot not found: ", slotMap->name ? slotMap->name : "");
        for (const skJson* timelineMap : Members{slotMap}) {
            const char* type = timelineMap->name ? timelineMap->name : "";
            if (std::strcmp(type, "color") == 0) {
                // Charged before the timeline is created, so a document asking for too many frames
                // is stopped before memory is taken for them. The same order holds for the other
                // timelines.
                if (!chargeTimeline(timelineMap->size)) return false;
                skColorTimeline* timeline = skColorTimeline_create(timelineMap->size);
                timeline->slotIndex = slotIndex;
                int frameIndex = 0;
                for (const skJson* frame : Members{timelineMap}) {
                    const char* color = skJson_getString(frame, "color", nullptr);
                    if (!color) {
                        // Until skAnimation_addTimeline the timeline belongs to this method and
                        // must be disposed of on each early return. Those added earlier stay with
                        // the animation, which the caller disposes of.
                        skTimeline_dispose(&timeline->super.super);
                        return missing("color");
                    }
                    skColorTimeline_setFrame(timeline, frameIndex, skJson_getFloat(frame, "time", 0), toColor(color, 0),
                                             toColor(color, 1), toColor(color, 2), toColor(color, 3));
                    readCurve(&timeline->super, frameIndex, frame);
                    ++frameIndex;
                }
                // Five floats per frame: the time and four colour channels.
                extendDuration(animation, timeline->super.frames, timeline->super.framesCount, 5);
                skAnimation_addTimeline(animation, &timeline->super.super);
            } else if (std::strcmp(type, "attachment") == 0) {
                if (!chargeTimeline(timelineMap->size)) return false;
                skAttachmentTimeline* timeline = skAttachmentTimeline_create(timelineMap->size);
                timeline->slotIndex = slotIndex;
                int frameIndex = 0;
                for (const skJson* frame : Members{timelineMap}) {
                    const skJson* name = skJson_getItem(frame, "name");
                    // The member must be there, but it may hold something other than text. JSON
                    // null is passed on as a null name, a key frame that names no attachment.
                    if (!name) {
                        skTimeline_dispose(&timeline->super);
                        return missing("name");
                    }
                    skAttachmentTimeline_setFrame(timeline, frameIndex++, skJson_getFloat(frame, "time", 0),
                                                  name->type == SK_JSON_STRING ? name->valueString : nullptr);
                }
                extendDuration(animation, timeline->frames, timeline->framesCount, 1);
                skAnimation_addTimeline(animation, &timeline->super);
            } else {
                return fail("Invalid timeline type for a slot: ", type);
            }
        }
    }
    return true;
}

bool Reader::readBoneTimelines(const skJson* bones, skAnimation* animation) {
    for (const skJson* boneMap : Members{bones}) {
        int boneIndex = findBoneIndex(boneMap->name);
        if (boneIndex < 0) return fail("Bone not found: ", boneMap->name ? boneMap->name : "");
        for (const skJson* timelineMap : Members{boneMap}) {
            const char* type = timelineMap->name ? timelineMap->name : "";
            if (std::strcmp(type, "rotate") == 0) {
                if (!chargeTimeline(timelineMap->size)) return false;
                skBoneTimeline* timeline = skRotateTimeline_create(timelineMap->size);
                timeline->boneIndex = boneIndex;
                int frameIndex = 0;
                for (const skJson* frame : Members{timelineMap}) {
                    skRotateTimeline_setFrame(timeline, frameIndex, skJson_getFloat(frame, "time", 0),
                                              skJson_getFloat(frame, "angle", 0));
                    // The index is raised here and not in the call above, because both calls must
                    // work on the same frame.
                    readCurve(&timeline->super, frameIndex++, frame);
                }
                extendDuration(animation, timeline->super.frames, timeline->super.framesCount, 2);
                skAnimation_addTimeline(animation, &timeline->super.super);
            } else if (std::strcmp(type, "translate") == 0 || std::strcmp(type, "scale") == 0) {
                // Only "translate" and "scale" reach this point, so the first letter tells them
                // apart.
                bool translate = type[0] == 't';
                if (!chargeTimeline(timelineMap->size)) return false;
                skBoneTimeline* timeline = translate ? skTranslateTimeline_create(timelineMap->size)
                                                     : skScaleTimeline_create(timelineMap->size);
                // Translations are distances and take the reader's scale; scale factors don't. At
                // a scale of 0.5 an x of 10 is stored as 5 in a translate frame and as 10 in a
                // scale frame.
                float factor = translate ? scale : 1;
                timeline->boneIndex = boneIndex;
                int frameIndex = 0;
                for (const skJson* frame : Members{timelineMap}) {
                    // Both kinds are laid out alike, as time, x and y, so one setter serves both.
                    // The step of 3 below follows from that layout.
                    skTranslateTimeline_setFrame(timeline, frameIndex, skJson_getFloat(frame, "time", 0),
                                                 skJson_getFloat(frame, "x", 0) * factor,
                                                 skJson_getFloat(frame, "y", 0) * factor);
                    readCurve(&timeline->super, frameIndex++, frame);
                }
                extendDuration(animation, timeline->super.frames, timeline->super.framesCount, 3);
                skAnimation_addTimeline(animation, &timeline->super.super);
            } else {
                return fail("Invalid timeline type for a bone: ", type);
            }
        }
    }
    return true;
}

bool Reader::readIkTimelines(const skJson* ik, skAnimation* animation) {
    for (const skJson* ikMap : Members{ik}) {
        skIkConstraintData* constraint = skSkeletonData_findIkConstraint(data, ikMap->name);
        if (!constraint) return fail("IK constraint not found: ", ikMap->name ? ikMap->name : "");
        // The timeline refers to its constraint by index, so the pointer is turned back into a
        // position. The loop has no bound and relies on the constraint found being one of those in
        // data->ikConstraints.
        int index = 0;
        while (data->ikConstraints[index] != constraint) ++index;
        if (!chargeTimeline(ikMap->size)) return false;
        skIkConstraintTimeline* timeline = skIkConstraintTimeline_create(ikMap->size);
        timeline->ikConstraintIndex = index;
        int frameIndex = 0;
        for (const skJson* frame : Members{ikMap}) {
            skIkConstraintTimeline_setFrame(timeline, frameIndex, skJson_getFloat(frame, "time", 0),
                                            skJson_getFloat(frame, "mix", 0),
                                            skJson_getInt(frame, "bendPositive", 1) ? 1 : -1);
            readCurve(&timeline->super, frameIndex++, frame);
        }
        extendDuration(animation, timeline->super.frames, timeline->super.framesCount, 3);
        skAnimation_addTimeline(animation, &timeline->super.super);
    }
    return true;
}

bool Reader::readFFDTimelines(const skJson* ffd, skAnimation* animation) {
    for (const skJson* skinMap : Members{ffd}) {
        // Deforms name a skin, a slot and an attachment, and all three must already exist. This is
        // why skins are read before animations.
        skSkin* skin = skSkeletonData_findSkin(data, skinMap->name);
        if (!skin) return fail("Skin not found: ", skinMap->name ? skinMap->name : "");
        for (const skJson* slotMap : Members{skinMap}) {
            int slotIndex = findSlotIndex(slotMap->name);
            if (slotIndex < 0) return fail("Slot not found: ", slotMap->name ? slotMap->name : "");
            for (const skJson* meshMap : Members{slotMap}) {
                skAttachment* attachment = skSkin_getAttachment(skin, slotIndex, meshMap->name);
                if (!attachment) return fail("Attachment not found: ", meshMap->name ? meshMap->name : "");
                const float* setup = nullptr;
                // The number of floats in a deform frame. It stays 0 for an attachment that is no
                // mesh, so the range check below refuses any values given for one.
                int n = 0;
                if (attachment->type == SK_ATTACHMENT_MESH) {
                    auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
                    n = mesh->verticesCount;
                    setup = mesh->vertices;
                } else if (attachment->type == SK_ATTACHMENT_SKINNED_MESH) {
                    // Weights hold x, y and weight per influence, while a deform moves only x and
                    // y. Two influences make 6 weights and so 4 deform values.
                    n = reinterpret_cast<skSkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;
                }
                if (!chargeTimeline(meshMap->size, static_cast<size_t>(std::max(n, 0)))) return false;
                skFFDTimeline* timeline = skFFDTimeline_create(meshMap->size, n);
                timeline->slotIndex = slotIndex;
                timeline->attachment = attachment;
                // Reused for every frame, which works because the timeline copies the values it is
                // given. The extra element keeps the buffer from being empty when n is 0.
                std::vector<float> frameValues(static_cast<size_t>(n) + 1);
                int frameIndex = 0;
                for (const skJson* frame : Members{meshMap}) {
                    // Cleared each time, since a frame may list only part of the values and the
                    // rest must not carry over from the frame before.
                    std::fill(frameValues.begin(), frameValues.end(), 0.0f);
                    const skJson* vertices = skJson_getItem(frame, "vertices");
                    if (vertices) {
                        int offset = skJson_getInt(frame, "offset", 0);
                        // The values must lie within the attachment's vertices.
                        if (offset < 0 || offset > n || vertices->size > n - offset) {
                            skTimeline_dispose(&timeline->super.super);
                            return fail("Attachment vertices out of range: ", meshMap->name ? meshMap->name : "");
                        }
                        int i = offset;
                        for (const skJson* value : Members{vertices}) frameValues[static_cast<size_t>(i++)] = value->valueFloat * scale;
                    }
                    if (setup) {  // a mesh frame holds absolute positions
                        // Runs for frames without "vertices" too, so such a frame holds exactly
                        // the setup shape. For a skinned mesh there is no setup array and the
                        // values remain offsets.
                        for (int i = 0; i < n; ++i) frameValues[static_cast<size_t>(i)] += setup[i];
                    }
                    skFFDTimeline_setFrame(timeline, frameIndex, skJson_getFloat(frame, "time", 0), frameValues.data());
                    readCurve(&timeline->super, frameIndex++, frame);
                }
                // The step is 1 because this timeline's frames array holds only times; the deform
                // values are kept apart from it.
                extendDuration(animation, timeline->super.frames, timeline->super.framesCount, 1);
                skAnimation_addTimeline(animation, &timeline->super.super);
            }
        }
    }
    return true;
}

bool Reader::readDrawOrderTimeline(const skJson* frames, skAnimation* animation) {
    int slotsCount = data->slotsCount;
    if (!chargeTimeline(frames->size, static_cast<size_t>(std::max(slotsCount, 0)))) return false;
    skDrawOrderTimeline* timeline = skDrawOrderTimeline_create(frames->size, slotsCount);
    // drawOrder maps a position to a slot index, and unchanged collects the slots no entry
    // mentions. Each has one element to spare, so neither is empty in a skeleton without slots.
    std::vector<int> drawOrder(static_cast<size_t>(slotsCount) + 1), unchanged(static_cast<size_t>(slotsCount) + 1);
    int frameIndex = 0;
    // Each rejection has to release the unfinished timeline, so the two steps are joined here. The
    // detail may be null when the "slot" member is missing.
    auto reject = [&](const char* message, const char* detail) {
        skTimeline_dispose(&timeline->super);
        return fail(message, detail ? detail : "");
    };
    for (const skJson* frame : Members{frames}) {
        const skJson* offsets = skJson_getItem(frame, "offsets");
        if (!offsets) {
            // A frame without "offsets" passes null in place of an order. An empty "offsets" list
            // takes the path below instead and stores the explicit order 0, 1, 2 and so on.
            skDrawOrderTimeline_setFrame(timeline, frameIndex++, skJson_getFloat(frame, "time", 0), nullptr);
            continue;
        }
        // -1 marks a free position. It can't be mistaken for a slot, whose index is never
        // negative.
        std::fill(drawOrder.begin(), drawOrder.end(), -1);
        int originalIndex = 0, unchangedIndex = 0;
        for (const skJson* offsetMap : Members{offsets}) {
            const char* slotName = skJson_getString(offsetMap, "slot", nullptr);
            int slotIndex = findSlotIndex(slotName);
            // Take four slots and one entry that moves slot 0 by 2. Slot 0 goes to position 2, and
            // slots 1, 2 and 3 are collected as unchanged. Filled from the back, position 3 gets
            // slot 3, position 1 gets slot 2 and position 0 gets slot 1, which gives the order 1,
            // 2, 0, 3.
            if (slotIndex < 0) return reject("Slot not found: ", slotName);
            // Entries go in setup order, and each sends its slot to a free
            // position within the list.
            if (slotIndex < originalIndex) return reject("Draw order offsets out of setup order: ", slotName);
            while (originalIndex != slotIndex) unchanged[static_cast<size_t>(unchangedIndex++)] = originalIndex++;
            // Added in a wider type, because an offset near the limits of int would overflow
            // before the range could be tested.
            long long target = static_cast<long long>(originalIndex) + skJson_getInt(offsetMap, "offset", 0);
            if (target < 0 || target >= slotsCount || drawOrder[static_cast<size_t>(target)] != -1)
                return reject("Draw order offset out of range: ", slotName);
            // Stepping past the placed slot keeps it out of the unchanged list. It also makes a
            // second entry for the same slot fail the order test above.
            drawOrder[static_cast<size_t>(target)] = originalIndex++;
        }
        while (originalIndex < slotsCount) unchanged[static_cast<size_t>(unchangedIndex++)] = originalIndex++;
        // Each slot is either placed or unchanged, so the free positions and the unchanged slots
        // are equal in number. Filling both from the end keeps the unchanged slots in their setup
        // order.
        for (int i = slotsCount - 1; i >= 0; --i) {
            if (drawOrder[static_cast<size_t>(i)] == -1 && unchangedIndex > 0)
                drawOrder[static_cast<size_t>(i)] = unchanged[static_cast<size_t>(--unchangedIndex)];
        }
        skDrawOrderTimeline_setFrame(timeline, frameIndex++, skJson_getFloat(frame, "time", 0), drawOrder.data());
    }
    extendDuration(animation, timeline->frames, timeline->framesCount, 1);
    skAnimation_addTimeline(animation, &timeline->super);
    return true;
}

bool Reader::readEventTimeline(const skJson* frames, skAnimation* animation) {
    if (!chargeTimeline(frames->size)) return false;
    skEventTimeline* timeline = skEventTimeline_create(frames->size);
    int frameIndex = 0;
    for (const skJson* frame : Members{frames}) {
        const char* name = skJson_getString(frame, "name", nullptr);
        // Key frames refer to events by name, so readEvents has to run before the animations are
        // read.
        skEventData* eventData = skSkeletonData_findEvent(data, name);
        if (!eventData) {
            skTimeline_dispose(&timeline->super);
            return fail("Event not found: ", name ? name : "");
        }
        skEvent* event = skEvent_create(eventData);
        // Each value a frame leaves out is taken from the event's definition, so a frame needs to
        // state only what differs.
        event->intValue = skJson_getInt(frame, "int", eventData->intValue);
        event->floatValue = skJson_getFloat(frame, "float", eventData->floatValue);
        const char* text = skJson_getString(frame, "string", eventData->stringValue);
        // A long default text would be copied for every frame.
        if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::StringByte, text ? std::strlen(text) : 0)) {
            // The event has not been handed to the timeline yet, so it is disposed of separately.
            skEvent_dispose(event);
            skTimeline_dispose(&timeline->super);
            return fail("The animation asks for more text than the load allows", nullptr);
        }
        event->stringValue = copyText(text);
        skEventTimeline_setFrame(timeline, frameIndex++, skJson_getFloat(frame, "time", 0), event);
    }
    extendDuration(animation, timeline->frames, timeline->framesCount, 1);
    skAnimation_addTimeline(animation, &timeline->super);
    return true;
}

// Each member is optional, and the first failure ends the reading. Timelines added up to then stay
// in the animation, so after false the caller must dispose of it and not use it. A new kind of
// timeline also has to be counted in timelineCapacity.
bool Reader::readAnimation(const skJson* root, skAnimation* animation) {
    const skJson* slots = skJson_getItem(root, "slots");
    const skJson* bones = skJson_getItem(root, "bones");
    const skJson* ik = skJson_getItem(root, "ik");
    const skJson* ffd = skJson_getItem(root, "ffd");
    const skJson* drawOrder = skJson_getItem(root, "draworder");
    const skJson* events = skJson_getItem(root, "events");
    if (slots && !readSlotTimelines(slots, animation)) return false;
    if (bones && !readBoneTimelines(bones, animation)) return false;
    if (ik && !readIkTimelines(ik, animation)) return false;
    if (ffd && !readFFDTimelines(ffd, animation)) return false;
    if (drawOrder && !readDrawOrderTimeline(drawOrder, animation)) return false;
    if (events && !readEventTimeline(events, animation)) return false;
    return true;
}

// The number of timelines an animation's members can make.
int timelineCapacity(const skJson* root) {
    // Must keep step with the reading methods, since it sets the capacity passed to
    // skAnimation_create. Slots and bones count one per named timeline, ik one per constraint, ffd
    // one per attachment, and the draw order and events one each. One slot with "color" and
    // "attachment" and a second with "color" make 3.
    int count = 0;
    for (const char* group : {"slots", "bones"}) {
        for (const skJson* map : Members{skJson_getItem(root, group)}) count += map->size;
    }
    if (const skJson* ik = skJson_getItem(root, "ik")) count += ik->size;
    for (const skJson* skinMap : Members{skJson_getItem(root, "ffd")}) {
        for (const skJson* slotMap : Members{skinMap}) count += slotMap->size;
    }
    if (skJson_getItem(root, "draworder")) ++count;
    if (skJson_getItem(root, "events")) ++count;
    return count;
}

}  // namespace

skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader) {
    // The loader stays the caller's and must remain valid for as long as self reads. The code
    // relies on newRecord clearing the record: error is freed later, and ownsLoader tested,
    // without being set here.
    auto* self = newRecord<skSkeletonJson>();
    self->scale = 1;
    self->attachmentLoader = attachmentLoader;
    return self;
}

skSkeletonJson* skSkeletonJson_create(skAtlas* atlas) {
    skSkeletonJson* self = skSkeletonJson_createWithLoader(&skAtlasAttachmentLoader_create(atlas)->super);
    // The loader was made here and no one else holds it, so skSkeletonJson_dispose must release
    // it.
    self->ownsLoader = 1;
    return self;
}

// Skeleton data already returned is not touched, as self keeps no record of it; the caller
// disposes of that separately.
void skSkeletonJson_dispose(skSkeletonJson* self) {
    if (self->ownsLoader) skAttachmentLoader_dispose(self->attachmentLoader);
    _free(const_cast<char*>(self->error));
    _free(self);
}

// Returns data the caller must dispose of, or null. The error is cleared at the start, but a
// non-null result can still come with an error set, when an animation was left out. Callers should
// therefore judge success by the pointer.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json, size_t length) {
    _free(const_cast<char*>(self->error));
    self->error = nullptr;
    // Within the load that reads the file, or a load of its own.
    ge::LoadBudget::Scope budget("a skeleton", ge::LoadBudget::Names::Content);
    skJson* root = skJson_create(json, length);
    if (!root) {
        // A few bytes of the text where it stops making sense, up to the
        // line's end: the rest of the file is no part of the reason.
        const char* at = skJson_getError();
        // With no position known the excerpt is empty, and the test of `at` below also keeps
        // memchr from being given a null pointer.
        size_t excerpt = at ? std::min(skJson_getErrorLength(), kErrorExcerptLength) : 0;
        if (const void* lineEnd = at ? std::memchr(at, '\n', excerpt) : nullptr) {
            excerpt = static_cast<size_t>(static_cast<const char*>(lineEnd) - at);
        }
        setError(self, "Invalid skeleton JSON: ", at ? at : "", excerpt);
        return nullptr;
    }
    // An aggregate, so the values follow the order of the struct's fields; reordering those means
    // changing this line too. The scale is copied here, and setting self->scale later affects only
    // the next read.
    Reader reader{self, skSkeletonData_create(), self->scale, {}, {}};
    skSkeletonData* data = reader.data;
    if (const skJson* skeleton = skJson_getItem(root, "skeleton")) {
        // Copied because the tree and its strings are released before data is returned.
        data->hash = copyText(skJson_getString(skeleton, "hash", nullptr));
        data->version = copyText(skJson_getString(skeleton, "skel", nullptr));
        data->width = skJson_getFloat(skeleton, "width", 0);
        data->height = skJson_getFloat(skeleton, "height", 0);
    }
    // Each step relies on the ones before it, and || stops at the first failure, so no step runs
    // against tables that are only partly filled.
    if (!reader.readBones(root) || !reader.readIk(root) || !reader.readSlots(root) || !reader.readSkins(root)) {
        skSkeletonData_dispose(data);
        skJson_dispose(root);
        return nullptr;
    }
    reader.readEvents(root);
    if (const skJson* animations = skJson_getItem(root, "animations")) {
        data->animations = newArray<skAnimation>(animations->size);
        for (const skJson* animationMap : Members{animations}) {
            if (!animationMap->name) continue;
            // Nameless animations are passed over above and failed ones are disposed of below.
            // Neither raises animationsCount, so the stored animations stay without gaps.
            skAnimation* animation = skAnimation_create(animationMap->name, timelineCapacity(animationMap));
            if (reader.readAnimation(animationMap, animation)) data->animations[data->animationsCount++] = animation;
            else skAnimation_dispose(animation);  // left out; the error stays set
        }
    }
    skJson_dispose(root);
    // Checked once at the end, because running out inside an animation would otherwise drop only
    // that animation and return a skeleton that is partly read.
    if (budget.exceeded()) {  // the load gives nothing
        skSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}

skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json) {
    // Null text is passed on with length 0, since strlen must not be given a null pointer.
    return skSkeletonJson_readSkeletonData(self, json, json ? std::strlen(json) : 0);
}

skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path) {
    int length = 0;
    char* json = _skUtil_readFile(path, &length);
    if (!json) {
        // A failed read never reaches the parsing call that clears the error, so the old one is
        // dropped here.
        _free(const_cast<char*>(self->error));
        self->error = nullptr;
        setError(self, "Unable to read skeleton file: ", path ? path : "");
        return nullptr;
    }
    // A missing file reads as zero bytes: invalid JSON.
    skSkeletonData* data = skSkeletonJson_readSkeletonData(self, json, static_cast<size_t>(length));
    // The buffer belongs to this function and must last through the parsing, because the excerpt
    // in an error is taken from it. setError has copied that excerpt by now.
    _free(json);
    return data;
}

}  // namespace skel
