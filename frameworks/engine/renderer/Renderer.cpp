/*
 * Collects the commands of a frame, sorts them and turns them into GL draws. Quads are moved to
 * world space in a staging array and gathered into batches by material, which are uploaded and
 * drawn together once a command of another kind, or the end of the queue, forces a flush. Between
 * startFrame and finishFrame the window's clear may be held back, so that render can choose
 * between drawing everything and repainting only the areas that differ from the last recorded
 * frame. Queued commands are raw pointers; the frame holds keep what they need alive until clean.
 */
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Director.h"
#include "core/FrameScope.h"
#include "core/Log.h"
#include "platform-linux/DepthBufferUse.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/GLExtensions.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RendererEnvironment.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace ge {

namespace {

constexpr GLuint kAttribPosition = GLProgram::VERTEX_ATTRIB_POSITION;
constexpr GLuint kAttribColor = GLProgram::VERTEX_ATTRIB_COLOR;
constexpr GLuint kAttribTexCoord = GLProgram::VERTEX_ATTRIB_TEX_COORD;

// The index pattern of INDEXED_QUADS quads: 0 1 2 3 2 1, then the same four
// vertices on.
std::vector<GLushort> quadIndexPattern() {
    std::vector<GLushort> indices(static_cast<size_t>(Renderer::INDEXED_QUADS) * 6);
    for (int i = 0; i < Renderer::INDEXED_QUADS; ++i) {
        const int v = i * 4;
        GLushort* quad = &indices[static_cast<size_t>(i) * 6];
        quad[0] = static_cast<GLushort>(v + 0);
        quad[1] = static_cast<GLushort>(v + 1);
        quad[2] = static_cast<GLushort>(v + 2);
        quad[3] = static_cast<GLushort>(v + 3);
        quad[4] = static_cast<GLushort>(v + 2);
        quad[5] = static_cast<GLushort>(v + 1);
    }
    return indices;
}

// The highest index is INDEXED_QUADS * 4 - 1: 16384 quads end exactly on 65535, the last value a
// GLushort holds, and one quad more would wrap round to vertex 0.
static_assert(Renderer::INDEXED_QUADS * 4 <= 65536, "quad indices are 16-bit");
static_assert(Renderer::MAX_QUADS <= Renderer::INDEXED_QUADS, "a batch fits the index pattern");

}  // namespace

// Offsets are taken from whichever buffer is bound to GL_ARRAY_BUFFER, so the caller binds that
// first. A firstQuad of 100 makes index 0 mean vertex 400, which lets 16-bit indices reach quads
// far into a large buffer.
void Renderer::setQuadAttribPointers(int firstQuad) {
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    const size_t base = static_cast<size_t>(firstQuad) * 4 * stride;
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, texCoords)));
}

Renderer::Renderer() {
    _groupCommandManager = RefPtr<GroupCommandManager>::adopt(new GroupCommandManager(this));
    // Queue 0 is the main queue, the one render starts from. It has to exist before the first
    // addCommand, which reads the top of the group stack without testing for an empty one.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
}

Renderer::~Renderer() {
    releaseFrameHolds();
    // Group commands may outlive the renderer; they keep the manager alive.
    _groupCommandManager->detachRenderer();
    // The buffer names are generated only by initGLView, so without it there is nothing to delete
    // and perhaps no GL context to call.
    if (_glViewAssigned) {
        glDeleteBuffers(2, _quadbuffersVBO);
        if (_areaFillVBO) glDeleteBuffers(1, &_areaFillVBO);
        if (_usesVAO && _quadVAO && glExtensions().deleteVertexArraysOES) {
            glExtensions().deleteVertexArraysOES(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    // The staging array gets its size before setupBuffer, which takes the first buffer's size and
    // contents from it. A repeated call keeps an array that has already grown.
    if (_quadVerts.empty()) {
        _quadVerts.resize(VBO_SIZE);
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    const GLExtensionFunctions& procs = glExtensions();
    // Both entry points are required: a vertex array that could be created but not deleted would
    // leak when the renderer goes.
    if (renderenv::supportsShareableVAO() && procs.genVertexArraysOES && procs.deleteVertexArraysOES) {
        setupVBOAndVAO();
    } else {
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO() {
    _usesVAO = true;
    glExtensions().genVertexArraysOES(1, &_quadVAO);
    GL::bindVAO(_quadVAO);

    glGenBuffers(2, _quadbuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadVerts.size() * sizeof(V3F_C4B_T2F)),
                 _quadVerts.data(), GL_DYNAMIC_DRAW);

    glEnableVertexAttribArray(kAttribPosition);
    glEnableVertexAttribArray(kAttribColor);
    glEnableVertexAttribArray(kAttribTexCoord);
    setQuadAttribPointers(0);
    // The vertex array remembers its attribute pointers between binds. This field records which
    // quad they start at, so a later flush can tell whether they need moving.
    _vaoPointerBase = 0;

    const std::vector<GLushort> indices = quadIndexPattern();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);

    // The vertex array is unbound before the index buffer. The element array binding is part of
    // the vertex array's state, so the other order would strip the index buffer from _quadVAO.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() {
    _usesVAO = false;
    glGenBuffers(2, _quadbuffersVBO);
    mapBuffers();
}

void Renderer::mapBuffers() {
    // Without this, the index buffer bindings below would be written into whatever vertex array
    // happened to be bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_quadVerts.size() * sizeof(V3F_C4B_T2F)),
                 _quadVerts.data(), GL_DYNAMIC_DRAW);
    const std::vector<GLushort> indices = quadIndexPattern();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command, Ref* owner) {
    // The top of the stack is the queue of the innermost open group, so commands submitted between
    // pushGroup and popGroup land there without naming it.
    addCommand(command, owner, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, Ref* owner, int renderQueue) {
    if (!command) {
        return;
    }
    // Held first: a dropped command's owner lives on no longer than a queued one's.
    holdUntilRendered(owner);
    // Transparent commands skip the render groups altogether, even inside pushGroup: they share
    // one list, sorted by order and drawn after the main queue. The list's size before the push
    // serves as the arrival number that breaks ties.
    if (command->isTransparent()) {
        _transparentCommands.push_back({command->getGlobalOrder(),
                                        static_cast<uint32_t>(_transparentCommands.size()), command});
        return;
    }
    if (renderQueue < 0 || static_cast<size_t>(renderQueue) >= _renderGroups.size()) {
        ge::log("ge: Renderer: render queue %d does not exist; command dropped", renderQueue);
        return;
    }
    _renderGroups[renderQueue].push_back(command);
}

void Renderer::holdUntilRendered(Ref* object) {
    if (object) _frameHolds.objects.emplace_back(object);
}

void Renderer::addWork(float globalOrder, std::function<void()> work) {
    // The queue will keep the command's raw address. Holding it through a unique_ptr keeps that
    // address fixed when the work vector grows and moves its elements.
    auto& command = _frameHolds.work.emplace_back(std::make_unique<CustomCommand>());
    command->init(globalOrder);
    command->func = std::move(work);
    // No owner is passed because the frame holds already own the command; it is destroyed with
    // them once the queues have been cleared.
    addCommand(command.get(), nullptr);
}

void Renderer::FreeBlock::operator()(void* block) const { std::free(block); }

void Renderer::freeAfterRender(void* block) {
    if (block) _frameHolds.blocks.emplace_back(block);
}

void Renderer::freeWhenUnread(void* block) {
    if (!block) return;
    Director* director = Director::getInstance();
    Renderer* renderer = director ? director->getRenderer() : nullptr;
    // With nothing queued, no command can still read the block and it is freed at once. During a
    // render the queues stay filled until clean, so a block given up by a running command also
    // waits.
    if (renderer && renderer->hasQueuedCommands()) {
        renderer->freeAfterRender(block);
    } else {
        std::free(block);
    }
}

bool Renderer::hasQueuedCommands() const {
    if (!_transparentCommands.empty()) return true;
    for (const RenderQueue& queue : _renderGroups) {
        if (!queue.empty()) return true;
    }
    return false;
}

void Renderer::releaseFrameHolds() {
    // Moved out first: an object's end may reach the renderer (a group
    // command returns its queue id) while the holds are let go.
    FrameHolds released = std::move(_frameHolds);
    _frameHolds = FrameHolds();
    // The memory blocks go last, so work closures and objects that end here can still read them
    // while their destructors run.
    released.work.clear();
    released.objects.clear();
    released.blocks.clear();
}

void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The main queue stays at the bottom so later commands still have a home.
    if (_commandGroupStack.size() <= 1) {
        ge::log("ge: Renderer: popGroup without a matching pushGroup");
        return;
    }
    _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    // The constructor has made queue 0, so the first queue created here gets id 1. Ids are plain
    // indices into _renderGroups.
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    FrameScope scope(FrameStage::Render, "Renderer::render");
    if (!scope.entered()) return;
    _isRendering = true;
    if (_glViewAssigned) {
        bool hasCommands = !_transparentCommands.empty();
        // Every group is sorted, not just the main queue, because groups are visited by index from
        // inside the main queue's walk and are not sorted again there.
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
            hasCommands = hasCommands || !queue.empty();
        }
        bool changesOnly = false;
        if (hasCommands) {
            // The frame's first render with commands decides; anything drawn
            // whole, or drawn after that, leaves no frame to compare with.
            changesOnly = _clearPending && qualifiesForChangesOnly();
            if (!changesOnly) {
                if (_clearPending) {
                    const bool covered = firstCommandCoversWindow();
                    if (covered) ++_colourClearsSkipped;
                    clearWindow(!covered);
                }
                // The record describes a window drawn through drawChangesOnly. Once anything is
                // drawn outside that path, comparing against it would leave stale pixels, so the
                // next frame has to be drawn whole.
                _lastFrame.valid = false;
            }
            _frameDrawn = true;
        }
        // In a changes-only frame the main queue holds nothing but quad commands, so this walk
        // merely stages them and draws nothing. drawChangesOnly then decides what reaches the
        // window.
        visitRenderQueue(_renderGroups[0]);
        if (changesOnly) {
            drawChangesOnly();
        }
        // The walk ends with the last quads or mesh still pending. They must be drawn before the
        // transparent commands, which go on top of them.
        flush();

        if (!_transparentCommands.empty()) {
            // Farthest first; equal orders in order of arrival.
            std::sort(_transparentCommands.begin(), _transparentCommands.end(),
                      [](const TransparentCommand& a, const TransparentCommand& b) {
                          return a.order > b.order || (a.order == b.order && a.arrival < b.arrival);
                      });
            GL::enableDepthTest(true);
            visitTransparentQueue();
            GL::enableDepthTest(false);
        }
    }
    // Runs even when there is no GL view yet; otherwise commands and their held owners would pile
    // up from frame to frame.
    clean();
    _isRendering = false;
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    // The lists are emptied before the holds are released. The commands they point to may die with
    // their owners, and a destructor that calls freeWhenUnread then finds no queued commands and
    // frees its block directly.
    _transparentCommands.clear();
    _quadBatches.clear();
    _stagedRuns.clear();
    _batchesReordered = false;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
    releaseFrameHolds();
}

void Renderer::visitRenderQueue(const RenderQueue& queue) {
    // Commands live in their nodes, all over the heap, and were last touched
    // during the visit: the ones a few places ahead are asked for early, and
    // a quad command's quads once the command itself has arrived.
    constexpr size_t kCommandsAhead = 8;
    constexpr size_t kQuadsAhead = 4;
    const size_t size = queue.size();
    for (size_t index = 0; index < size; ++index) {
        if (index + kCommandsAhead < size) {
            const char* ahead = reinterpret_cast<const char*>(queue[index + kCommandsAhead]);
            // A prefetch is a hint that does not fault, so touching addresses beyond the end of a
            // command smaller than QuadCommand costs at most a useless load. The last byte is
            // asked for as well because a command may spill into one more cache line.
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + sizeof(QuadCommand) - 1);
        }
        if (index + kQuadsAhead < size) {
            // This one is a real read of the command. It was prefetched four places earlier, at a
            // distance of 8, so its type and quad pointer have probably arrived by now.
            const RenderCommand* ahead = queue[index + kQuadsAhead];
            if (ahead->getType() == RenderCommand::Type::QUAD_COMMAND) {
                const char* quads = reinterpret_cast<const char*>(static_cast<const QuadCommand*>(ahead)->getQuads());
                __builtin_prefetch(quads);
                __builtin_prefetch(quads + sizeof(V3F_C4B_T2F_Quad) - 1);
            }
        }
        processRenderCommand(queue[index]);
    }
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        // Only a pending mesh is ended here. Quads staged earlier stay pending, which is what lets
        // successive quad commands share a batch; the custom, batch, primitive and group cases
        // flush both kinds, since what they run draws directly.
        flushMesh();
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // Id 0 is refused because the main queue visited from within itself would recurse without
        // end. Quads left staged at the end of the group stay pending, and later commands of the
        // outer queue may join them.
        if (id > 0 && static_cast<size_t>(id) < _renderGroups.size()) {
            visitRenderQueue(_renderGroups[id]);
        }
        break;
    }
    default:
        break;
    }
}

void Renderer::processQuadCommand(QuadCommand* command) {
    int64_t remaining = command->getQuadCount();
    if (remaining <= 0 || !command->getQuads()) {
        return;
    }
    // A command larger than a batch is drawn in runs of MAX_QUADS, each a
    // batch of its own.
    const bool large = remaining > MAX_QUADS;
    int64_t first = 0;
    while (remaining > MAX_QUADS) {
        appendQuads(command, first, MAX_QUADS, true);
        first += MAX_QUADS;
        remaining -= MAX_QUADS;
    }
    appendQuads(command, first, static_cast<int>(remaining), large);
}

void Renderer::processMeshCommand(MeshCommand* command) {
    // Staged quads come earlier in the queue than this mesh, so they are drawn first. The material
    // is then forgotten because the mesh sets up GL state of its own and the next quads must apply
    // theirs again.
    drawBatchedQuads();
    _lastMaterialID = 0;
    // Meshes of one material share the pending mesh's set-up.
    if (_lastBatchedMeshCommand &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    if (_lastBatchedMeshCommand) {
        // preBatchDraw and postBatchDraw stay paired: the set-up of one mesh is undone before
        // another material's begins, and the last one is undone later by flushMesh.
        _lastBatchedMeshCommand->postBatchDraw();
    }
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
}

bool Renderer::ScreenBounds::overlaps(const ScreenBounds& other) const {
    // Areas closer than this (about half a pixel of a 4,000-pixel viewport)
    // count as overlapping, so that rounding and the rasteriser's snapping
    // of vertices never let both cover one pixel.
    constexpr float kGap = 1.0e-3f;
    // Written as a negation so that a NaN bound, for which each comparison is false, counts as
    // overlapping. With the gap, a box ending at 0.5 still overlaps one starting at 0.5005, but
    // not one starting at 0.502.
    return !(maxX + kGap < other.minX || other.maxX + kGap < minX || maxY + kGap < other.minY ||
             other.maxY + kGap < minY);
}

// The staging arrays stay as large as the largest frame: they grow by a
// quarter (not the vector's doubling, which kept up to twice the largest
// frame's vertices resident and zeroed).
void Renderer::growStaging(std::vector<V3F_C4B_T2F>* vertices, size_t needed) {
    // An array of 1000 vertices asked for 1100 grows to 1250; asked for 2000 it grows to exactly
    // 2000. Reserving first keeps resize from choosing a larger capacity by itself.
    const size_t grown = std::max(needed, vertices->size() + vertices->size() / 4);
    vertices->reserve(grown);
    vertices->resize(grown);
}

// Copies count quads to the end of the staging array, transformed by the command's model-view
// matrix. With world coordinates in the vertices, commands with different transforms can share one
// draw. The result is the area they cover in normalised device coordinates, which findEarlierBatch
// uses to judge whether drawing order matters.
Renderer::ScreenBounds Renderer::stageQuads(QuadCommand* command, int64_t first, int count) {
    const size_t needed = (static_cast<size_t>(_numberQuads) + static_cast<size_t>(count)) * 4;
    if (needed > _quadVerts.size()) growStaging(&_quadVerts, needed);
    const V3F_C4B_T2F* src = &command->getQuads()[first].tl;
    V3F_C4B_T2F* dst = &_quadVerts[static_cast<size_t>(_numberQuads) * 4];
    const float* m = command->getModelView().m;
    const int vertexCount = count * 4;
    float minX = INFINITY, minY = INFINITY, minZ = INFINITY;
    float maxX = -INFINITY, maxY = -INFINITY, maxZ = -INFINITY;
    for (int i = 0; i < vertexCount; ++i) {
        const Vec3& p = src[i].vertices;
        // The matrix is column-major with the translation in m[12] to m[14]. Its bottom row is not
        // used, so the transform is taken to be affine.
        const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        dst[i].vertices.x = x;
        dst[i].vertices.y = y;
        dst[i].vertices.z = z;
        dst[i].colors = src[i].colors;
        dst[i].texCoords = src[i].texCoords;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    _numberQuads += count;

    // The quads lie in the box's projection: the hull of its projected
    // corners while every corner is in front of the eye. Otherwise (or with
    // a NaN anywhere) the area is unknown.
    constexpr ScreenBounds kEverywhere{-INFINITY, -INFINITY, INFINITY, INFINITY};
    // An unbounded area overlaps every other, so quads whose position is unknown are never moved
    // ahead of a batch of another material.
    const Director* director = Director::getInstance();
    if (!director) {
        return kEverywhere;
    }
    const float* p = director->getMatrix(Director::MATRIX_STACK_PROJECTION).m;
    ScreenBounds bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    // Flat quads give a box without thickness, so four corners are enough. Otherwise the bits of
    // corner pick the eight combinations: 5 is binary 101 and means maxX, minY, maxZ.
    const int zCorners = minZ == maxZ ? 1 : 2;
    for (int corner = 0; corner < 4 * zCorners; ++corner) {
        const float x = (corner & 1) ? maxX : minX;
        const float y = (corner & 2) ? maxY : minY;
        const float z = (corner & 4) ? maxZ : minZ;
        const float w = p[3] * x + p[7] * y + p[11] * z + p[15];
        // The test is negated so that a NaN w is rejected too. Dividing by a w near zero or below
        // it would mirror or blow up the corner and give bounds that miss part of the quads.
        if (!(w > 1.0e-6f)) {
            return kEverywhere;
        }
        const float cx = (p[0] * x + p[4] * y + p[8] * z + p[12]) / w;
        const float cy = (p[1] * x + p[5] * y + p[9] * z + p[13]) / w;
        bounds.minX = std::min(bounds.minX, cx);
        bounds.maxX = std::max(bounds.maxX, cx);
        bounds.minY = std::min(bounds.minY, cy);
        bounds.maxY = std::max(bounds.maxY, cy);
    }
    // If every projected coordinate is NaN, min and max keep their starting infinities and the
    // bounds stay inverted. Such a box would overlap nothing, so it is replaced by the unbounded
    // one.
    if (!(bounds.minX <= bounds.maxX && bounds.minY <= bounds.maxY)) {
        return kEverywhere;
    }
    return bounds;
}

namespace {

// A material id of 0 matches nothing, not even itself, so such a command gets a batch and a
// useMaterial call of its own.
bool sameMaterial(const QuadCommand& a, const QuadCommand& b) {
    const BlendFunc blendA = a.getBlendType();
    const BlendFunc blendB = b.getBlendType();
    return a.getMaterialID() != 0 && a.getMaterialID() == b.getMaterialID() &&
           a.getTextureID() == b.getTextureID() && blendA.src == blendB.src && blendA.dst == blendB.dst;
}

}  // namespace

// Looks for a batch that can take the quads without changing the picture. With batches A, B and
// new quads of A's material, joining A draws them before B, which is allowed only if they touch
// none of B's areas. A return of -1 means a new batch is needed.
int Renderer::findEarlierBatch(const QuadCommand* command, int count, const ScreenBounds& bounds) const {
    // Walks back over the batches the quads would be drawn before; each must
    // stay clear of them, as the first earlier batch of their material must
    // have room.
    int tests = 0;
    for (int index = static_cast<int>(_quadBatches.size()) - 1; index >= 0; --index) {
        const QuadBatch& batch = _quadBatches[static_cast<size_t>(index)];
        if (sameMaterial(*batch.command, *command)) {
            // The search ends at the nearest batch of the same material even when it is full.
            // Going further back would draw the quads before that batch as well, whose areas have
            // not been compared.
            return batch.quads + count <= MAX_QUADS ? index : -1;
        }
        const std::vector<ScreenBounds>& covered = _batchBounds[static_cast<size_t>(index)];
        // The areas are counted before they are compared, so one batch with very many areas stops
        // the search without costing a long scan. The limit applies to the whole walk, not to each
        // batch.
        tests += static_cast<int>(covered.size());
        if (tests > kMaxOverlapTests) {
            return -1;
        }
        for (const ScreenBounds& area : covered) {
            if (area.overlaps(bounds)) {
                return -1;
            }
        }
    }
    return -1;
}

void Renderer::appendQuads(QuadCommand* command, int64_t first, int count, bool startBatch) {
    // Read before stageQuads advances _numberQuads: it is the position at which this run begins in
    // the staging array.
    const int firstQuad = _numberQuads;
    const ScreenBounds bounds = stageQuads(command, first, count);

    int batch = -1;
    if (!startBatch && !_quadBatches.empty()) {
        const QuadBatch& last = _quadBatches.back();
        if (sameMaterial(*last.command, *command) && last.quads + count <= MAX_QUADS) {
            batch = static_cast<int>(_quadBatches.size()) - 1;
        } else if (_joinsEarlierBatches && command->getMaterialID() != 0) {
            batch = findEarlierBatch(command, count, bounds);
            if (batch >= 0) {
                _batchesReordered = true;
            }
        }
    }
    if (batch < 0) {
        batch = static_cast<int>(_quadBatches.size());
        _quadBatches.push_back({command, command->getMaterialID(), 0, 0});
        // _batchBounds is not shortened when the batches are cleared. Its entries are emptied one
        // by one as they are reused, so the inner vectors keep their memory from flush to flush.
        if (_batchBounds.size() < _quadBatches.size()) {
            _batchBounds.emplace_back();
        }
        _batchBounds[static_cast<size_t>(batch)].clear();
    }
    _quadBatches[static_cast<size_t>(batch)].quads += count;
    _batchBounds[static_cast<size_t>(batch)].push_back(bounds);
    // Quads that join an earlier batch still lie at the end of the staging array, apart from the
    // rest of their batch. The run records where they are, so that orderStagedQuads can bring them
    // together.
    _stagedRuns.push_back({batch, firstQuad, count});
}

// Gives each batch one unbroken stretch of quads. Runs A 2, B 3, A 1 make batches A at 0 and B at
// 3, each of 3 quads; staged quads 0-1 go to 0, 2-4 go to 3 and quad 5 goes to 2. The staged data
// is left alone, so a second call, as when drawChangesOnly falls back to drawBatchedQuads, gives
// the same result.
void Renderer::orderStagedQuads() {
    int next = 0;
    for (QuadBatch& batch : _quadBatches) {
        batch.firstQuad = next;
        next += batch.quads;
    }
    if (!_batchesReordered) {
        return;  // every batch is already one stretch of the staging array
    }
    if (_orderedVerts.size() < _quadVerts.size()) growStaging(&_orderedVerts, _quadVerts.size());
    std::vector<int>& filled = _batchFill;
    filled.assign(_quadBatches.size(), 0);
    for (const StagedRun& run : _stagedRuns) {
        const size_t batch = static_cast<size_t>(run.batch);
        // filled counts the quads already copied into each batch, so runs of one batch follow each
        // other in the order they were staged and overlapping quads keep their order.
        const int to = _quadBatches[batch].firstQuad + filled[batch];
        std::memcpy(&_orderedVerts[static_cast<size_t>(to) * 4], &_quadVerts[static_cast<size_t>(run.firstQuad) * 4],
                    static_cast<size_t>(run.count) * sizeof(V3F_C4B_T2F_Quad));
        filled[batch] += run.count;
    }
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _quadBatches.empty()) {
        _quadBatches.clear();
        _stagedRuns.clear();
        _batchesReordered = false;
        _numberQuads = 0;
        return;
    }
    orderStagedQuads();
    int pointerBase = uploadStagedQuads();
    for (const QuadBatch& batch : _quadBatches) {
        drawQuadRun(batch, batch.firstQuad, batch.quads, pointerBase);
    }
    endQuadDraws(pointerBase);
}

int Renderer::uploadStagedQuads() {
    const V3F_C4B_T2F* vertices = _batchesReordered ? _orderedVerts.data() : _quadVerts.data();
    // One upload for every staged batch, into fresh storage so that nothing
    // waits for the draws of an earlier flush.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(_numberQuads) * sizeof(V3F_C4B_T2F_Quad);
    // The vertex array is bound before the buffers, because the index buffer binding belongs to
    // it. Without one, the attributes are enabled by hand.
    if (_usesVAO) {
        GL::bindVAO(_quadVAO);
    } else {
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    // Replacing the storage keeps the buffer's name, so pointers remembered by the vertex array
    // still apply. Without a vertex array nothing is remembered, and -1 makes the first
    // drawQuadRun set them.
    return _usesVAO ? _vaoPointerBase : -1;
}

// Draws count quads from firstQuad on, which may be just part of the batch. pointerBase is passed
// by reference so that a move made for one run carries over to the following runs and finally to
// endQuadDraws.
void Renderer::drawQuadRun(const QuadBatch& batch, int firstQuad, int count, int& pointerBase) {
    // Batches with the material already in use skip the set-up; id 0 identifies no material, so it
    // is applied every time.
    if (batch.materialID == 0 || batch.materialID != _lastMaterialID) {
        batch.command->useMaterial();
        _lastMaterialID = batch.materialID;
    }
    // The attribute pointers start at pointerBase; a draw whose quads reach
    // past the index pattern moves them to its own first quad.
    if (pointerBase < 0 || firstQuad < pointerBase || firstQuad + count - pointerBase > INDEXED_QUADS) {
        pointerBase = firstQuad;
        setQuadAttribPointers(pointerBase);
    }
    const int64_t indexToDraw = static_cast<int64_t>(count) * 6;
    // With a pointerBase of 0, a run of 3 quads at quad 10 draws 18 indices starting at index 60.
    // GL takes that start as a byte offset, here 120.
    const size_t firstIndex = static_cast<size_t>(firstQuad - pointerBase) * 6;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(firstIndex * sizeof(GLushort)));
    _drawnBatches += 1;
    _drawnVertices += indexToDraw;
}

void Renderer::endQuadDraws(int pointerBase) {
    // Custom commands may draw from client memory: no buffer stays bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        // Saved for the next uploadStagedQuads, since a draw may have moved the pointers that the
        // vertex array keeps.
        _vaoPointerBase = pointerBase;
        GL::bindVAO(0);
    } else {
        // Needed only without a vertex array; with one, unbinding it has already taken its index
        // buffer out of use.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _quadBatches.clear();
    _stagedRuns.clear();
    _batchesReordered = false;
    _numberQuads = 0;
}

// ------------------------------------------------------------------ frames

void Renderer::setDrawingOnlyChanges(bool on) {
    _drawsOnlyChanges = on;
    // The record may not match what the window shows at the moment of the switch, so the next
    // frame starts without one.
    _lastFrame.valid = false;
}

void Renderer::startFrame() {
    _frameDrawn = false;
    if (_drawsOnlyChanges) {
        // The clear is postponed until render knows its commands: it may clear everything, leave
        // out the colour, or repaint single areas. If no render draws, finishFrame does it.
        _clearPending = true;
    } else {
        clearWindow();
    }
}

void Renderer::finishFrame() {
    // A frame no render drew into is the clear colour alone.
    if (_clearPending) {
        clearWindow();
        _lastFrame.valid = false;
    }
    _frameDrawn = false;
}

void Renderer::clearWindow(bool colour) {
    _clearPending = false;
    const GLbitfield colourBit = colour ? GL_COLOR_BUFFER_BIT : 0;
    // When the depth buffer can hold nothing, clearing it is skipped, and with colour false as
    // well no clear is issued at all.
    if (!depthbuffer::mayHoldDepth()) {
        if (colour) glClear(colourBit);
        return;
    }
    glClear(colourBit | GL_DEPTH_BUFFER_BIT);
    // Masked depth writes or a scissor leave some or all of it as it was.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    if (depthWrites && !glIsEnabled(GL_SCISSOR_TEST)) depthbuffer::noteCleared();
}

namespace {

// Width and height of the bound framebuffer's colour renderbuffer; false for
// the window system's own framebuffer or a texture attachment.
bool boundColourBufferSize(GLint* width, GLint* height) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return false;
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint bound = 0;
    // A renderbuffer's size can be queried only while it is bound, so the current binding is saved
    // here and put back afterwards.
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    return true;
}

}  // namespace

// Tells whether the colour clear would be painted over entirely. It reads the front of the main
// queue, so it is called after sorting, when queue[0] is the command drawn first. Any doubt gives
// false, which only costs a clear.
bool Renderer::firstCommandCoversWindow() const {
    const RenderQueue& queue = _renderGroups[0];
    if (queue.empty() || !queue[0]->coversViewport()) return false;
    // The clear reaches every pixel of the framebuffer and passes no stencil
    // or depth test; the command's triangles reach only the viewport and
    // would be tested.
    if (glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_SCISSOR_TEST)) return false;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint width = 0, height = 0;
    if (!boundColourBufferSize(&width, &height)) return false;
    // Covering the viewport equals covering the window only if the two coincide: an 800 x 600
    // viewport at the origin of an 800 x 640 buffer would leave 40 rows uncleared.
    return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width && viewport[3] == height;
}

// Decides whether the picture is fully described by the staged quads and their state, so that
// comparing those finds every changed pixel. It runs before the queue is visited, so refusing
// costs no more than this check.
bool Renderer::qualifiesForChangesOnly() const {
    // An earlier render of the same frame has already changed the window, and transparent commands
    // are drawn after the comparison, where it could not see them.
    if (_frameDrawn || !_transparentCommands.empty()) return false;
    for (size_t i = 1; i < _renderGroups.size(); ++i) {
        if (!_renderGroups[i].empty()) return false;
    }
    // Only colour is redrawn by area; a scissor of someone else's would cut
    // the areas, and stencil or culling left on would decide pixels the
    // quads do not show.
    if (depthbuffer::mayHoldDepth() || glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_STENCIL_TEST) ||
        glIsEnabled(GL_CULL_FACE)) {
        return false;
    }
    const RenderQueue& queue = _renderGroups[0];
    for (size_t i = 0; i < queue.size(); ++i) {
        const RenderCommand* command = queue[i];
        // Other kinds of command draw through code of their own, and their output cannot be
        // compared from one frame to the next.
        if (command->getType() != RenderCommand::Type::QUAD_COMMAND) return false;
        const auto* quads = static_cast<const QuadCommand*>(command);
        // Batched quads have no uniforms of their own; the program may read
        // only the projection of the built-in ones (the vertices are in
        // world coordinates), nothing that moves with time.
        const GLProgramState* state = quads->getGLProgramState();
        const GLProgram* program = state ? state->getGLProgram() : nullptr;
        // A material id of 0 is turned down, and so is a missing program. drawChangesOnly relies
        // on this when it follows the program state without testing for null.
        if (quads->getMaterialID() == 0 || !program) return false;
        const GLProgram::Flags& uses = program->getFlags();
        if (uses.usesTime || uses.usesRandom || uses.usesMV || uses.usesMVP || uses.usesNormal) return false;
    }
    return true;
}

// Takes over after the visit has staged the main queue. It describes the frame as a view over the
// staging arrays, compares it with the last one, then draws everything, only the damaged areas, or
// nothing. In each case the pending clear is settled and the staged quads are used up before
// render's flush, which then finds none.
void Renderer::drawChangesOnly() {
    orderStagedQuads();
    FrameRecord::View now;
    const Director* director = Director::getInstance();
    now.valid = director != nullptr;  // else drawn whole
    glGetIntegerv(GL_VIEWPORT, now.settings.viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &now.settings.framebuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, now.settings.clearColour);
    now.settings.resources = GL::resourcesGeneration();
    now.settings.surface = EglSurface::getStorageGeneration();
    if (director) now.projection = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    now.quads = reinterpret_cast<const V3F_C4B_T2F_Quad*>(_batchesReordered ? _orderedVerts.data()
                                                                             : _quadVerts.data());
    now.quadCount = static_cast<size_t>(_numberQuads);
    _frameStates.clear();
    _frameStateOfQuad.resize(now.quadCount);
    for (const QuadBatch& batch : _quadBatches) {
        const QuadCommand& command = *batch.command;
        const BlendFunc blend = command.getBlendType();
        _frameStates.push_back({command.getGLProgramState()->getGLProgram()->getProgram(), command.getTextureID(),
                                blend.src, blend.dst});
        // Each quad gets the index of its batch's state: batches of 2 and 3 quads give 0 0 1 1 1.
        // The states hold program, texture and blending by value, so a quad can be compared
        // without looking at its command.
        std::fill_n(_frameStateOfQuad.begin() + batch.firstQuad, batch.quads,
                    static_cast<uint32_t>(_frameStates.size() - 1));
    }
    // The pointers are taken only after the loop, because adding states may move the vector's
    // storage.
    now.stateOfQuad = _frameStateOfQuad.data();
    now.states = _frameStates.data();
    now.stateCount = _frameStates.size();

    // The comparison comes before keep, which replaces the last frame with this one. The other
    // order would compare the frame with itself and find no damage.
    const bool partial = findFrameDamage(_lastFrame, now, &_damage);
    _lastFrame.keep(now);
    if (!partial) {
        clearWindow();
        drawBatchedQuads();
    } else if (!_damage.empty()) {
        _clearPending = false;  // each area is painted before it is drawn
        drawQuadsIn(now, _damage);
    } else {
        // The window already shows this frame.
        _clearPending = false;
        // Nothing is drawn, so the staged quads are dropped by hand; left in place, the flush that
        // follows in render would draw them over the finished window.
        _quadBatches.clear();
        _stagedRuns.clear();
        _batchesReordered = false;
        _numberQuads = 0;
    }
}

// Redraws the given areas: each is filled with the clear colour, then gets, through a scissor, the
// quads that reach into it. Batches and quads keep their order, so blending within an area builds
// up as in a whole draw.
void Renderer::drawQuadsIn(const FrameRecord::View& now, const std::vector<PixelRect>& areas) {
    _quadBounds.resize(now.quadCount);
    for (size_t i = 0; i < now.quadCount; ++i) {
        // A quad reaching behind the eye may cover any pixel.
        if (!quadPixelBounds(now.quads[i], now.projection, now.settings.viewport, &_quadBounds[i])) {
            // Half of INT32_MIN keeps the sum x + width large and positive: -1073741824 +
            // 2147483647 is 1073741823. Starting from INT32_MIN itself the sum would be -1, and
            // the quad would reach no area at all.
            _quadBounds[i] = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX};
        }
    }
    // Edges are half-open, so a quad spanning x 0 to 10 does not cover an area starting at 10. A
    // bounds width of zero marks a quad that touches no pixel.
    auto covers = [](const PixelRect& quad, const PixelRect& area) {
        return quad.width > 0 && quad.x < area.x + area.width && area.x < quad.x + quad.width &&
               quad.y < area.y + area.height && area.y < quad.y + quad.height;
    };
    // The areas neither overlap nor touch: each may be painted first and
    // drawn into after.
    const bool filled = fillAreasWithClearColour(areas, now.settings.viewport, now.settings.clearColour);
    int pointerBase = uploadStagedQuads();
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& area : areas) {
        glScissor(area.x, area.y, area.width, area.height);
        // The fallback when the fill could not be drawn: the scissor confines this clear to the
        // current area.
        if (!filled) glClear(GL_COLOR_BUFFER_BIT);
        for (const QuadBatch& batch : _quadBatches) {
            const int end = batch.firstQuad + batch.quads;
            // Neighbouring quads that reach the area are joined into one draw. If quads 4, 5 and 8
            // of a batch covering 4 to 9 do, the loop draws 4-5 and then 8.
            for (int quad = batch.firstQuad; quad < end;) {
                if (!covers(_quadBounds[static_cast<size_t>(quad)], area)) {
                    ++quad;
                    continue;
                }
                int last = quad + 1;
                while (last < end && covers(_quadBounds[static_cast<size_t>(last)], area)) ++last;
                drawQuadRun(batch, quad, last - quad, pointerBase);
                quad = last;
            }
        }
    }
    // qualifiesForChangesOnly accepts the frame only with the scissor test off, so disabling it
    // restores the state found.
    glDisable(GL_SCISSOR_TEST);
    endQuadDraws(pointerBase);
}

bool Renderer::fillAreasWithClearColour(const std::vector<PixelRect>& areas, const int viewport[4],
                                        const float clearColour[4]) {
    // The viewport's size is a divisor below. Returning false here or for a failed program makes
    // drawQuadsIn clear each area instead.
    if (viewport[2] <= 0 || viewport[3] <= 0) return false;
    // The program and its buffer are made on first use and kept for later frames.
    if (!_areaFillProgram) {
        GLProgram* program = GLProgram::createWithByteArrays(shaders::positionColorClipVert, shaders::positionColorFrag);
        if (!program) return false;
        _areaFillProgram = program;
        glGenBuffers(1, &_areaFillVBO);
    }
    // Each channel rounded to 8 bits as a clear stores it; the quad's
    // normalised bytes reach the framebuffer unchanged.
    auto channel = [](float value) -> GLubyte {
        // The negated test sends NaN to 0 along with negative values, as converting a NaN to an
        // integer has no defined result. In between, 0.2 becomes 51.
        if (!(value > 0.f)) return 0;
        if (value >= 1.f) return 255;
        return static_cast<GLubyte>(std::lrint(value * 255.f));
    };
    const Color4B colour(channel(clearColour[0]), channel(clearColour[1]), channel(clearColour[2]),
                         channel(clearColour[3]));
    // Two triangles per area in clip coordinates. Their edges lie on pixel
    // boundaries, half a pixel from every pixel centre, so they cover
    // exactly the area's pixels (within the viewport, outside which no quad
    // draws either) and need no scissor: one draw for every area.
    auto clipX = [&](int x) { return static_cast<float>(x - viewport[0]) * 2.f / static_cast<float>(viewport[2]) - 1.f; };
    auto clipY = [&](int y) { return static_cast<float>(y - viewport[1]) * 2.f / static_cast<float>(viewport[3]) - 1.f; };
    _areaFillVerts.clear();
    for (const PixelRect& area : areas) {
        const float x0 = clipX(area.x), x1 = clipX(area.x + area.width);
        const float y0 = clipY(area.y), y1 = clipY(area.y + area.height);
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& corner : corners) {
            V3F_C4B_T2F vertex = {};
            vertex.vertices = Vec3(corner[0], corner[1], 0.f);
            vertex.colors = colour;
            _areaFillVerts.push_back(vertex);
        }
    }
    // The fill borrows the quads' vertex format and vertex array, so the same attributes are
    // enabled; its texture coordinates stay zero.
    if (_usesVAO) {
        GL::bindVAO(_quadVAO);
    } else {
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _areaFillVBO);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_areaFillVerts.size() * sizeof(V3F_C4B_T2F)),
                 _areaFillVerts.data(), GL_STREAM_DRAW);
    setQuadAttribPointers(0);
    _vaoPointerBase = -1;  // the quad attributes point at the fill now
    _areaFillProgram->use();
    // One and zero replace the destination outright. A translucent clear colour would otherwise be
    // mixed with the old picture.
    GL::blendFunc(GL_ONE, GL_ZERO);
    // The fill has changed the program and blending, so the next quad run must apply its material
    // even if it is the one used last.
    _lastMaterialID = 0;
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_areaFillVerts.size()));
    _drawnBatches += 1;
    _drawnVertices += static_cast<int64_t>(_areaFillVerts.size());
    return true;
}

// Draws whatever is pending. Quads and a mesh are never pending together: a quad command ends the
// mesh before staging, and a mesh command draws the quads first. Their order here therefore does
// not alter the picture.
void Renderer::flush() {
    drawBatchedQuads();
    // Forgotten because the commands that run after a flush may change the program, textures or
    // blending behind the renderer's back.
    _lastMaterialID = 0;
    flushMesh();
}

void Renderer::flushMesh() {
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

// Walks the sorted list from far to near. Batching across commands is avoided here, as the result
// of blending depends on each command being drawn in its turn.
void Renderer::visitTransparentQueue() {
    for (const TransparentCommand& transparent : _transparentCommands) {
        RenderCommand* command = transparent.command;
        switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            processQuadCommand(static_cast<QuadCommand*>(command));
            drawBatchedQuads();
            break;
        case RenderCommand::Type::CUSTOM_COMMAND:
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            static_cast<PrimitiveCommand*>(command)->execute();
            break;
        case RenderCommand::Type::MESH_COMMAND:
            // The mesh draws itself completely through execute, without the batch calls, so no
            // mesh stays pending between transparent commands.
            static_cast<MeshCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
            if (id > 0 && static_cast<size_t>(id) < _renderGroups.size()) {
                visitRenderQueue(_renderGroups[id]);
            }
            // The group's last batch would otherwise never be drawn.
            flush();
            break;
        }
        default:
            break;
        }
    }
}

// Tests whether a rectangle of the given size, with its lower corner at the local origin, reaches
// into the window once transformed. The window's bounds mean nothing to another camera, so there
// everything counts as visible.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    if (renderenv::isVisitingNonDefaultCamera()) {
        return true;
    }
    const Size winSize = renderenv::winSizeInPoints();
    const float halfWinW = winSize.width / 2;
    const float halfWinH = winSize.height / 2;
    const float hx = size.width / 2;
    const float hy = size.height / 2;
    const float* m = transform.m;

    // The rectangle's centre in world coordinates; ex and ey below are half the extents of the
    // upright box around it. Taking the larger of the two diagonals covers any rotation, skew or
    // flip.
    const float wx = m[0] * hx + m[4] * hy + m[12];
    const float wy = m[1] * hx + m[5] * hy + m[13];
    const float ex = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float ey = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));

    // In a window 800 wide, a rectangle 100 wide moved to x -40 has its centre at 10: 390 - 50 is
    // 340, less than 400, so it passes. At x -100 the result is exactly 400 and it is culled,
    // since it only touches the edge.
    return (std::fabs(wx - halfWinW) - ex < halfWinW) && (std::fabs(wy - halfWinH) - ey < halfWinH);
}

}  // namespace ge
