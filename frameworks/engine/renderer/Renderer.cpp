#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "platform-linux/GLExtensions.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RendererEnvironment.h"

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

static_assert(Renderer::INDEXED_QUADS * 4 <= 65536, "quad indices are 16-bit");
static_assert(Renderer::MAX_QUADS <= Renderer::INDEXED_QUADS, "a batch fits the index pattern");

}  // namespace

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
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
}

Renderer::~Renderer() {
    // Group commands may outlive the renderer; they keep the manager alive.
    _groupCommandManager->detachRenderer();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _quadbuffersVBO);
        if (_usesVAO && _quadVAO && glExtensions().deleteVertexArraysOES) {
            glExtensions().deleteVertexArraysOES(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    if (_quadVerts.empty()) {
        _quadVerts.resize(VBO_SIZE);
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    const GLExtensionFunctions& procs = glExtensions();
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
    _vaoPointerBase = 0;

    const std::vector<GLushort> indices = quadIndexPattern();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);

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

void Renderer::addCommand(RenderCommand* command) {
    addCommand(command, _commandGroupStack.back());
}

void Renderer::addCommand(RenderCommand* command, int renderQueue) {
    if (!command) {
        return;
    }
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
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(_renderGroups[0]);
        flush();

        if (!_transparentCommands.empty()) {
            // Farthest first; equal orders in order of arrival.
            std::sort(_transparentCommands.begin(), _transparentCommands.end(),
                      [](const TransparentCommand& a, const TransparentCommand& b) {
                          return a.order > b.order || (a.order == b.order && a.arrival < b.arrival);
                      });
            glEnable(GL_DEPTH_TEST);
            visitTransparentQueue();
            glDisable(GL_DEPTH_TEST);
        }
    }
    clean();
    _isRendering = false;
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _transparentCommands.clear();
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    _batchStart = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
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
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + sizeof(QuadCommand) - 1);
        }
        if (index + kQuadsAhead < size) {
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
    if (_numberQuads - _batchStart + remaining > MAX_QUADS) {
        closeBatch();
    }
    // A command larger than a batch is drawn in runs of MAX_QUADS.
    int64_t first = 0;
    while (remaining > MAX_QUADS) {
        appendQuads(command, first, MAX_QUADS);
        closeBatch();
        first += MAX_QUADS;
        remaining -= MAX_QUADS;
    }
    appendQuads(command, first, static_cast<int>(remaining));
}

void Renderer::closeBatch() {
    if (_numberQuads > _batchStart) {
        _batchedQuadCommands.push_back({nullptr, 0, 0});
        _batchStart = _numberQuads;
    }
}

void Renderer::processMeshCommand(MeshCommand* command) {
    drawBatchedQuads();
    _lastMaterialID = 0;
    // Meshes of one material share the pending mesh's set-up.
    if (_lastBatchedMeshCommand &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
    }
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
}

void Renderer::appendQuads(QuadCommand* command, int64_t first, int count) {
    _batchedQuadCommands.push_back({command, command->getMaterialID(), count});

    const size_t needed = (static_cast<size_t>(_numberQuads) + static_cast<size_t>(count)) * 4;
    if (needed > _quadVerts.size()) {
        _quadVerts.resize(std::max(needed, _quadVerts.size() * 2));
    }
    const V3F_C4B_T2F* src = &command->getQuads()[first].tl;
    V3F_C4B_T2F* dst = &_quadVerts[static_cast<size_t>(_numberQuads) * 4];
    const float* m = command->getModelView().m;
    const int vertexCount = count * 4;
    for (int i = 0; i < vertexCount; ++i) {
        const Vec3& p = src[i].vertices;
        dst[i].vertices.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        dst[i].vertices.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        dst[i].vertices.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        dst[i].colors = src[i].colors;
        dst[i].texCoords = src[i].texCoords;
    }
    _numberQuads += count;
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedQuadCommands.empty()) {
        _batchedQuadCommands.clear();
        _numberQuads = 0;
        _batchStart = 0;
        return;
    }

    // One upload for every staged batch, into fresh storage so that nothing
    // waits for the draws of an earlier flush.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(_numberQuads) * sizeof(V3F_C4B_T2F_Quad);
    if (_usesVAO) {
        GL::bindVAO(_quadVAO);
    } else {
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _quadbuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, _quadVerts.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]);

    // The attribute pointers start at pointerBase; a draw whose quads reach
    // past the index pattern moves them to its own first quad.
    int pointerBase = _usesVAO ? _vaoPointerBase : -1;
    int runStart = 0;  // first staged quad of the pending draw
    int runQuads = 0;
    auto drawRun = [&] {
        if (runQuads <= 0) {
            return;
        }
        if (pointerBase < 0 || runStart < pointerBase || runStart + runQuads - pointerBase > INDEXED_QUADS) {
            pointerBase = runStart;
            setQuadAttribPointers(pointerBase);
        }
        const int64_t indexToDraw = static_cast<int64_t>(runQuads) * 6;
        const size_t firstIndex = static_cast<size_t>(runStart - pointerBase) * 6;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                       reinterpret_cast<GLvoid*>(firstIndex * sizeof(GLushort)));
        _drawnBatches += 1;
        _drawnVertices += indexToDraw;
        runStart += runQuads;
        runQuads = 0;
    };
    for (const BatchedQuads& batched : _batchedQuadCommands) {
        if (!batched.command) {
            drawRun();  // the end of a batch
            continue;
        }
        const uint32_t materialID = batched.materialID;
        if (materialID == 0 || materialID != _lastMaterialID) {
            drawRun();
            batched.command->useMaterial();
            _lastMaterialID = materialID;
        }
        runQuads += batched.count;
    }
    drawRun();

    // Custom commands may draw from client memory: no buffer stays bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_usesVAO) {
        _vaoPointerBase = pointerBase;
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    _batchStart = 0;
}

void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialID = 0;
    flushMesh();
}

void Renderer::flushMesh() {
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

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

    const float wx = m[0] * hx + m[4] * hy + m[12];
    const float wy = m[1] * hx + m[5] * hy + m[13];
    const float ex = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float ey = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));

    return (std::fabs(wx - halfWinW) - ex < halfWinW) && (std::fabs(wy - halfWinH) - ey < halfWinH);
}

}  // namespace ge
