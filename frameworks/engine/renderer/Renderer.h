#pragma once
// Turns one frame's render commands into GLES2 draw calls. Commands are
// sorted by global order; consecutive quad commands of one material are
// transformed on the CPU into a staging array and drawn with one call. The
// quads staged between two flushes (anything that is not a quad command
// flushes) reach GL in one upload and are drawn from it batch by batch.
// Owned by the Director; main thread only.
#include <cstdint>
#include <vector>

#include <GLES2/gl2.h>

#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/RenderQueue.h"
#include "renderer/Types.h"

namespace ge {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;

class Renderer {
public:
    static constexpr int VBO_SIZE = 2048;        // vertices of one batch
    static constexpr int INDEX_VBO_SIZE = 3072;  // indices of one batch
    static constexpr int MAX_QUADS = 512;        // quads drawn per batch
    // Quads the shared index pattern covers (the reach of 16-bit indices):
    // batches within that many quads of each other are drawn without moving
    // the attribute pointers.
    static constexpr int INDEXED_QUADS = 16384;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers; render draws nothing before this.
    void initGLView();

    // Queues a command on the current group (top of the group stack). The
    // command must stay alive until the end of render.
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int renderQueue);
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty render queue and returns its id.
    int createRenderQueue();

    // Sorts, draws and forgets every queued command.
    void render();
    // Forgets every queued command and the batch state.
    void clean();

    // False when a node of that transform and content size lies wholly
    // outside the window (always true while a non-default camera visits).
    bool checkVisibility(const Mat4& transform, const Size& size);

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager.get(); }

    void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }
    int64_t getDrawnBatches() const { return _drawnBatches; }
    // Indices, not vertices, submitted since the last clear.
    int64_t getDrawnVertices() const { return _drawnVertices; }
    // For commands that issue their own draw calls.
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }

    bool isRendering() const { return _isRendering; }

protected:
    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();
    void mapBuffers();
    // Points the quad attributes at the staged vertices from that quad on.
    void setQuadAttribPointers(int firstQuad);

    void visitRenderQueue(const RenderQueue& queue);
    void visitTransparentQueue();
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    void processMeshCommand(MeshCommand* command);
    // Copies quads [first, first + count) of the command, in world
    // coordinates, after the quads already staged.
    void appendQuads(QuadCommand* command, int64_t first, int count);
    // Ends the open batch: the quads staged after it start a new draw call.
    void closeBatch();
    // Uploads every staged quad and draws the batches.
    void drawBatchedQuads();
    void flush();
    void flushMesh();

    struct BatchedQuads {
        QuadCommand* command;  // null marks the end of a batch
        uint32_t materialID;   // the command's, read while it is at hand
        int count;             // quads of the command staged
    };

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    struct TransparentCommand {
        float order;
        uint32_t arrival;
        RenderCommand* command;
    };
    std::vector<TransparentCommand> _transparentCommands;

    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchedQuads> _batchedQuadCommands;

    // Staged vertices, four per quad; grows to the largest flush seen and
    // keeps that size.
    std::vector<V3F_C4B_T2F> _quadVerts;
    GLuint _quadVAO = 0;
    GLuint _quadbuffersVBO[2] = {0, 0};
    int _numberQuads = 0;  // quads staged
    int _batchStart = 0;   // first staged quad of the open batch
    // The quad the VAO's attribute pointers start at (-1: unknown).
    int _vaoPointerBase = -1;

    bool _glViewAssigned = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;
    // True while the quad VAO was made (the GL configuration allowed it).
    bool _usesVAO = false;

    RefPtr<GroupCommandManager> _groupCommandManager;
};

}  // namespace ge
