/*
 * Loads an atlas and a skeleton file, then turns the skeleton's slots into coloured, textured
 * triangles when the renderer runs the command that draw() queued. initWithFile builds the chain
 * of atlas, skeleton data and skeleton instance, and the destructor releases it in reverse.
 * drawSkeleton and getBoundingBox both compute attachment vertices into the one scratch buffer
 * _worldVertices, so its contents last only until the next attachment is computed. Vertices follow
 * the bones' current world transforms, which are computed here only once, at load; whoever moves
 * bones later must update them before drawing.
 */
#include "editor-support/skel/SkeletonRenderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "editor-support/skel/SkeletonJson.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/DrawPrimitives.h"

namespace skel {
namespace {

// A colour product as a byte; channels outside 0..1 (an odd colour text
// reads as -1) are clamped rather than wrapped.
uint8_t toByte(float value) {
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and returns 127.
    float scaled = value * 255;
    // Written as a negated test so that NaN, which fails every comparison, also returns 0 instead
    // of reaching the integer cast.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

// Applied to each factor before multiplying, because two negative channels would otherwise give a
// positive product: -1 * -1 would count as full colour. NaN passes through and is turned into 0 by
// toByte.
float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

// Attachments carry their atlas region as an untyped pointer, and the region's page carries its
// texture the same way. Both casts rely on exactly those types having been stored. Null means
// there is nothing to draw with.
ge::Texture2D* pageTexture(const void* regionObject) {
    const auto* region = static_cast<const skAtlasRegion*>(regionObject);
    if (!region || !region->page) return nullptr;
    return static_cast<ge::Texture2D*>(region->page->rendererObject);
}

// Two triangles over the four corners of a region, sharing the diagonal from corner 0 to corner 2.
const int kQuadTrianglesInt[6] = {0, 1, 2, 2, 3, 0};

}  // namespace

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    return ge::createWith<SkeletonRenderer>(&SkeletonRenderer::initWithFile, skeletonDataFile, atlasFile, scale);
}

// Must run once per object and before the atlas is loaded, since it overwrites _atlas and
// _worldVertices without releasing what they held.
void SkeletonRenderer::initialize() {
    _atlas = nullptr;
    _debugSlots = false;
    _debugBones = false;
    _timeScale = 1;
    // Holds kMaxAttachmentFloats floats, two per vertex. Meshes needing more are skipped by the
    // code that fills it.
    _worldVertices = new float[kMaxAttachmentFloats]();
    _batch = PolygonBatch::createWithCapacity(kMaxBatchVertices);
    // GL_ONE as source factor expects colours already multiplied by alpha, which the flag set on
    // the next line makes drawSkeleton do. Change the two together.
    _blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(true);
    if (ge::GLProgramCache* cache = ge::GLProgramCache::getInstance())
        setGLProgram(cache->getGLProgram(ge::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    scheduleUpdate();
}

// Each object is stored in its member as soon as it exists, so after a false return the destructor
// can free whatever had been loaded.
bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    ge::LoadBudget::Scope budget(skeletonDataFile);
    if (!Node::init()) return false;
    initialize();
    _atlas = skAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!_atlas) {
        budget.failed("Skel: the skeleton was not loaded: no atlas");  // quiet after the atlas's own line
        return false;
    }
    skSkeletonJson* json = skSkeletonJson_create(_atlas);
    json->scale = scale;
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    // The message is read before the reader is disposed. An error does not always mean null data:
    // a failed animation still leaves a usable skeleton, so the result is tested separately below.
    if (json->error) ge::LoadBudget::refuse("Skel: %s", json->error);
    skSkeletonJson_dispose(json);
    if (!data) return false;
    _skeletonData = data;
    // Makes the destructor dispose the data, also when creating the skeleton fails just below.
    _ownsSkeletonData = true;
    _skeleton = skSkeleton_create(data);
    if (!_skeleton) {
        ge::LoadBudget::refuse("Skel: the skeleton has no bones");
        return false;
    }
    // A bare renderer shows the setup pose.
    skSkeleton_updateWorldTransform(_skeleton);
    return true;
}

// The skeleton refers to its data, and the data's attachments point at atlas regions, so users go
// before what they use. The null tests cover a load that stopped halfway.
SkeletonRenderer::~SkeletonRenderer() {
    if (_skeleton) skSkeleton_dispose(_skeleton);
    if (_ownsSkeletonData && _skeletonData) skSkeletonData_dispose(_skeletonData);
    if (_atlas) skAtlas_dispose(_atlas);
    delete[] _worldVertices;
}

void SkeletonRenderer::update(float delta) {
    // With a scale of 2, a 0.016 s frame advances the clock by 0.032 s; 0 stops it and a negative
    // scale runs it backwards.
    if (_skeleton) skSkeleton_update(_skeleton, delta * _timeScale);
}

void SkeletonRenderer::draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) {
    if (!renderer || !_skeleton) return;
    // The callback runs later, when the renderer executes the command, so the transform is kept in
    // a member rather than captured by reference. The callback also captures this, so the node
    // must outlive the queued command.
    _drawTransform = transform;
    _drawFlags = flags;
    _drawCommand.init(_globalZOrder, transform, flags);
    _drawCommand.func = [this] { drawSkeleton(_drawTransform, _drawFlags); };
    renderer->addCommand(&_drawCommand, this);
}

// The three overloads are virtual, so a subclass can supply another texture. Returning null makes
// drawSkeleton leave the slot out.
ge::Texture2D* SkeletonRenderer::getTexture(const skRegionAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

ge::Texture2D* SkeletonRenderer::getTexture(const skMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

ge::Texture2D* SkeletonRenderer::getTexture(const skSkinnedMeshAttachment* attachment) const {
    return pageTexture(attachment->rendererObject);
}

void SkeletonRenderer::drawSkeleton(const ge::Mat4& transform, uint32_t) {
    if (!_skeleton) return;
    if (ge::GLProgramState* state = getGLProgramState()) state->apply(transform);
    const ge::Color3B& color = getColor();
    // The node's tint and opacity overwrite the skeleton's own colour on every draw, so values set
    // directly on the skeleton do not survive.
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;

    // Matches neither blend mode, so the first slot with a texture always sets the blend function.
    int additive = -1;
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const skSlot* slot = _skeleton->drawOrder[i];
        const skAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        ge::Texture2D* texture = nullptr;
        const float* uvs = nullptr;
        int verticesCount = 0;
        const int* triangles = nullptr;
        int trianglesCount = 0;
        float r = 0, g = 0, b = 0, a = 0;
        switch (attachment->type) {
            case SK_ATTACHMENT_REGION: {
                const auto* region = reinterpret_cast<const skRegionAttachment*>(attachment);
                skRegionAttachment_computeWorldVertices(region, slot->bone, _worldVertices);
                texture = getTexture(region);
                uvs = region->uvs;
                // Counts floats, not vertices: four corners with x and y each.
                verticesCount = 8;
                triangles = kQuadTrianglesInt;
                trianglesCount = 6;
                r = region->r, g = region->g, b = region->b, a = region->a;
                break;
            }
            case SK_ATTACHMENT_MESH: {
                const auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
                // The limit is tested before computing, as a larger mesh would write past the end
                // of _worldVertices. The continue moves on to the next slot.
                if (mesh->verticesCount > kMaxAttachmentFloats) continue;
                skMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
                texture = getTexture(mesh);
                uvs = mesh->uvs;
                verticesCount = mesh->verticesCount;
                triangles = mesh->triangles;
                trianglesCount = mesh->trianglesCount;
                r = mesh->r, g = mesh->g, b = mesh->b, a = mesh->a;
                break;
            }
            case SK_ATTACHMENT_SKINNED_MESH: {
                const auto* mesh = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment);
                // Each vertex has one uv pair and one x, y pair, so the uv count is also the
                // number of floats written.
                if (mesh->uvsCount > kMaxAttachmentFloats) continue;
                skSkinnedMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
                texture = getTexture(mesh);
                uvs = mesh->uvs;
                verticesCount = mesh->uvsCount;
                triangles = mesh->triangles;
                trianglesCount = mesh->trianglesCount;
                r = mesh->r, g = mesh->g, b = mesh->b, a = mesh->a;
                break;
            }
            default: continue;  // bounding boxes are not drawn
        }
        if (!texture) continue;
        if (slot->data->additiveBlending != additive) {
            // Triangles already queued belong to the old blend mode and must be submitted before
            // the state changes.
            _batch->flush();
            ge::GL::blendFunc(_blendFunc.src, slot->data->additiveBlending ? GL_ONE : _blendFunc.dst);
            additive = slot->data->additiveBlending;
        }
        // Skeleton, slot and attachment alpha multiply: 0.5 * 1 * 0.5 is 0.25, stored as 63.
        uint8_t alpha = toByte(clamp01(_skeleton->a) * clamp01(slot->a) * clamp01(a));
        // With premultiplied alpha each colour is scaled by the final alpha: a red product of 0.5
        // at alpha 63 gives 31. Otherwise the factor is 255, which cancels the division, and the
        // same red gives 127.
        float multiplier = _premultipliedAlpha ? alpha : 255;
        ge::Color4B vertexColor;
        vertexColor.a = alpha;
        vertexColor.r = toByte(clamp01(r) * clamp01(_skeleton->r) * clamp01(slot->r) * multiplier / 255);
        vertexColor.g = toByte(clamp01(g) * clamp01(_skeleton->g) * clamp01(slot->g) * multiplier / 255);
        vertexColor.b = toByte(clamp01(b) * clamp01(_skeleton->b) * clamp01(slot->b) * multiplier / 255);
        _batch->add(texture, _worldVertices, uvs, verticesCount, triangles, trianglesCount, vertexColor);
    }
    // Submits the last group, and does so before the debug shapes so that they land on top.
    _batch->flush();
    if (_debugSlots || _debugBones) drawDebug(transform);
}

void SkeletonRenderer::drawDebug(const ge::Mat4& transform) {
    ge::Director* director = ge::Director::getInstance();
    if (!director) return;
    // The node's transform is loaded for the debug shapes, whose points are in skeleton space. The
    // pop at the end restores the caller's matrix, so any return added in between must pop too.
    director->pushMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(ge::Director::MATRIX_STACK_MODELVIEW, transform);
    if (_debugSlots) {
        ge::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        for (int i = 0; i < _skeleton->slotsCount; ++i) {
            const skSlot* slot = _skeleton->drawOrder[i];
            if (!slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) continue;
            float corners[8];
            skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(slot->attachment),
                                                    slot->bone, corners);
            const ge::Vec2 points[4] = {{corners[0], corners[1]}, {corners[2], corners[3]},
                                        {corners[4], corners[5]}, {corners[6], corners[7]}};
            ge::DrawPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBones) {
        glLineWidth(2);
        ge::DrawPrimitives::setDrawColor4B(255, 0, 0, 255);
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            // The bone's tip is the point (length, 0) taken through its world matrix. For length
            // 10, m00 0, m10 1 and an origin of (5, 5), the tip is (5, 15).
            float x = bone->data->length * bone->m00 + bone->worldX;
            float y = bone->data->length * bone->m10 + bone->worldY;
            ge::DrawPrimitives::drawLine(ge::Vec2(bone->worldX, bone->worldY), ge::Vec2(x, y));
        }
        ge::DrawPrimitives::setPointSize(4);
        ge::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);  // the root in blue
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            const skBone* bone = _skeleton->bones[i];
            ge::DrawPrimitives::drawPoint(ge::Vec2(bone->worldX, bone->worldY));
            // Takes effect from the second bone on, so only the first point stays blue.
            if (i == 0) ge::DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
        }
    }
    director->popMatrix(ge::Director::MATRIX_STACK_MODELVIEW);
}

// The box is in the parent's space and takes in position and scale but not the node's rotation.
// Slots without a texture still count, unlike in drawSkeleton.
ge::Rect SkeletonRenderer::getBoundingBox() const {
    if (!_skeleton) return ge::Rect(getPosition().x, getPosition().y, 0, 0);
    // The limits start inverted so that the first vertex replaces all four; if they are still
    // inverted at the end, no vertex was seen.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    float scaleX = getScaleX(), scaleY = getScaleY();
    for (int i = 0; i < _skeleton->slotsCount; ++i) {
        const skSlot* slot = _skeleton->slots[i];
        const skAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        int count;
        if (attachment->type == SK_ATTACHMENT_REGION) {
            skRegionAttachment_computeWorldVertices(reinterpret_cast<const skRegionAttachment*>(attachment),
                                                    slot->bone, _worldVertices);
            count = 8;
        } else if (attachment->type == SK_ATTACHMENT_MESH) {
            const auto* mesh = reinterpret_cast<const skMeshAttachment*>(attachment);
            if (mesh->verticesCount > kMaxAttachmentFloats) continue;
            skMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            count = mesh->verticesCount;
        } else if (attachment->type == SK_ATTACHMENT_SKINNED_MESH) {
            const auto* mesh = reinterpret_cast<const skSkinnedMeshAttachment*>(attachment);
            if (mesh->uvsCount > kMaxAttachmentFloats) continue;
            skSkinnedMeshAttachment_computeWorldVertices(mesh, slot, _worldVertices);
            count = mesh->uvsCount;
        } else {
            continue;
        }
        for (int j = 0; j + 1 < count; j += 2) {
            // Scaling comes before the comparison so that a negative scale still gives an ordered
            // box: x from 10 to 30 at scale -1 becomes -30 to -10, width 20.
            float x = _worldVertices[j] * scaleX, y = _worldVertices[j + 1] * scaleY;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    const ge::Vec2& position = getPosition();
    // Nothing drawable: an empty box at the node's position.
    if (minX > maxX) return ge::Rect(position.x, position.y, 0, 0);
    return ge::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

// Like the two methods below, this makes no world transform update of its own, unlike
// initWithFile.
void SkeletonRenderer::setToSetupPose() {
    if (_skeleton) skSkeleton_setToSetupPose(_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton) skSkeleton_setBonesToSetupPose(_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton) skSkeleton_setSlotsToSetupPose(_skeleton);
}

bool SkeletonRenderer::setSkin(const std::string& skinName) { return setSkin(skinName.c_str()); }

bool SkeletonRenderer::setSkin(const char* skinName) {
    // Also false when there is no skeleton.
    return _skeleton && skSkeleton_setSkinByName(_skeleton, skinName) != 0;
}

void SkeletonRenderer::setTimeScale(float scale) {
    // NaN or infinity would spread through the product in update into the skeleton's clock, so the
    // previous scale is kept.
    if (!std::isfinite(scale)) {
        ge::log("Skel: the time scale %f is not a finite number", static_cast<double>(scale));
        return;
    }
    _timeScale = scale;
}

}  // namespace skel
