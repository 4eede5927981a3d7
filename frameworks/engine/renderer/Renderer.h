#pragma once
// Turns one frame's render commands into GLES2 draw calls. Commands are
// sorted by global order; quad commands are transformed on the CPU into a
// staging array and gathered into batches of one material, each drawn with
// one call. A quad command joins an earlier batch of its material when
// nothing it would be moved in front of covers any of its screen area, so
// interleaved images and titles that do not overlap draw as two batches.
// The quads staged between two flushes (anything that is not a quad command
// flushes) reach GL in one upload and are drawn from it batch by batch.
// Owned by the Director; main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <GLES2/gl2.h>

#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/FrameDamage.h"
#include "renderer/RenderQueue.h"
#include "renderer/Types.h"

namespace ge {

class GLProgram;
class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class Ref;
class RenderCommand;
class CustomCommand;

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

    // Queues a command on the current group (top of the group stack), or on
    // the given queue. `owner` is what keeps the command alive (the node it
    // is a member of, with what that node's drawing reads and the `this` its
    // callbacks capture): the renderer holds it until the queue has been
    // rendered or cleaned, so a script that changes, removes or frees the
    // owner between its visit and the render leaves the command whole. Only
    // a command that its caller itself keeps past the render (a test's on
    // the stack) is queued with a null owner.
    void addCommand(RenderCommand* command, Ref* owner);
    void addCommand(RenderCommand* command, Ref* owner, int renderQueue);
    // Holds one more object until the queued commands have been rendered or
    // cleaned: something a queued command reads that its owner may let go
    // of before then (a label's glyph pages).
    void holdUntilRendered(Ref* object);
    // Queues work the renderer owns: a custom command made for it, run at
    // its place in the order like the owner's commands, and destroyed with
    // what the work captured once the queue has been rendered or cleaned
    // (run or not). One-shot work (saves, captures) captures holds of what
    // it touches, never `this` or a reference to a record.
    void addWork(float globalOrder, std::function<void()> work);
    // Frees a block (malloc) once the queued commands have been rendered or
    // cleaned: memory a queued command may still read, given up by its owner
    // (a texture atlas's quads when the atlas grows).
    void freeAfterRender(void* block);
    // The one way to give up such a block (a particle system's quads, an
    // atlas's quads): handed to the Director's renderer while commands wait
    // for its render, freed at once otherwise.
    static void freeWhenUnread(void* block);
    // Whether any command waits for the next render.
    bool hasQueuedCommands() const;
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty render queue and returns its id.
    int createRenderQueue();

    // The Director's frame. startFrame clears the window: colour, and depth
    // when it may hold any (platform-linux/DepthBufferUse.h); finishFrame
    // ends the frame. With drawing only changes on, the clear waits for the
    // frame's first render: when the frame is made only of batched quads it
    // is compared with the last such frame (FrameDamage.h) and only the
    // areas where the two differ are cleared and drawn again; any other
    // frame is cleared and drawn whole, without the colour clear when its
    // first command overwrites the whole window (RenderCommand::coversViewport).
    void startFrame();
    void finishFrame();
    void setDrawingOnlyChanges(bool on);
    bool isDrawingOnlyChanges() const { return _drawsOnlyChanges; }

    // Sorts, draws and forgets every queued command, then lets go of what
    // the queue held.
    void render();
    // Forgets every queued command and the batch state, and lets go of what
    // the queue held.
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
    // Frames not cleared to a colour because their first command covered
    // the window (drawing only changes on), since the renderer was made.
    int64_t getColourClearsSkipped() const { return _colourClearsSkipped; }
    // Vertices the quad staging array holds room for (the largest frame's).
    size_t getStagingCapacity() const { return _quadVerts.capacity(); }

    bool isRendering() const { return _isRendering; }

    // On (the default), a quad command may join an earlier batch of its
    // material past batches it does not overlap on screen; off, batches
    // follow the commands' order (the same picture, more draw calls).
    void setJoiningEarlierBatches(bool joining) { _joinsEarlierBatches = joining; }
    bool isJoiningEarlierBatches() const { return _joinsEarlierBatches; }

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
    // Screen area (normalised device coordinates) that staged quads may
    // cover; an unknown area covers everything.
    struct ScreenBounds {
        float minX, minY, maxX, maxY;
        bool overlaps(const ScreenBounds& other) const;
    };
    // Copies quads [first, first + count) of the command, in world
    // coordinates, after the quads already staged, and returns the screen
    // area they may cover.
    ScreenBounds stageQuads(QuadCommand* command, int64_t first, int count);
    static void growStaging(std::vector<V3F_C4B_T2F>* vertices, size_t needed);
    // Stages the quads and files them into a batch: the last one, an earlier
    // one of the same material they may be drawn with, or a new one
    // (always when startBatch).
    void appendQuads(QuadCommand* command, int64_t first, int count, bool startBatch);
    // The earlier batch quads of that command and area may join, or -1.
    int findEarlierBatch(const QuadCommand* command, int count, const ScreenBounds& bounds) const;
    // Uploads every staged quad and draws the batches.
    void drawBatchedQuads();
    // Uploads the staged quads in draw order and binds what draws them; the
    // returned pointer base goes to drawQuadRun and endQuadDraws.
    int uploadStagedQuads();
    void endQuadDraws(int pointerBase);
    // Colour (unless told not to), and depth when it may hold any.
    void clearWindow(bool colour = true);
    // Whether the first command of the frame's first queue overwrites the
    // whole window (RenderCommand::coversViewport) as GL stands.
    bool firstCommandCoversWindow() const;
    // Whether the queued commands make a frame that may be drawn as changes
    // to the last one.
    bool qualifiesForChangesOnly() const;
    // Draws the staged quads where they differ from the last frame's.
    void drawChangesOnly();
    void drawQuadsIn(const FrameRecord::View& now, const std::vector<PixelRect>& areas);
    // Paints the areas in the clear colour, as scissored clears would, in
    // one draw of our own: the software rasteriser turns each scissored
    // glClear into a draw with shaders and state of its own, which cost
    // several MB of its memory. False when the program could not be made
    // or the viewport is empty (the caller clears).
    bool fillAreasWithClearColour(const std::vector<PixelRect>& areas, const int viewport[4],
                                  const float clearColour[4]);
    // Copies the staged quads into draw order (batch by batch).
    void orderStagedQuads();
    void flush();
    void flushMesh();

    // Quads of one material drawn with one call; at most MAX_QUADS.
    struct QuadBatch {
        QuadCommand* command;  // the first; its material is the batch's
        uint32_t materialID;
        int quads;
        int firstQuad;  // in draw order, set when drawing
    };
    // A command's quads as staged, in arrival order.
    struct StagedRun {
        int batch;
        int firstQuad;
        int count;
    };
    // Draws quads [firstQuad, firstQuad + count) of the batch (in draw order).
    void drawQuadRun(const QuadBatch& batch, int firstQuad, int count, int& pointerBase);

    // Rectangle tests a quad command may make to join an earlier batch.
    static constexpr int kMaxOverlapTests = 2048;

    // What the queued commands touch, held until the queue is rendered or
    // cleaned: owners and their readings, the renderer's own work commands,
    // blocks to free.
    struct FreeBlock {
        void operator()(void* block) const;
    };
    struct FrameHolds {
        std::vector<RefPtr<Ref>> objects;
        std::deque<std::unique_ptr<CustomCommand>> work;
        std::vector<std::unique_ptr<void, FreeBlock>> blocks;
    };
    // Lets go of what the queue held; the objects' ends may queue nothing
    // into this frame any more.
    void releaseFrameHolds();

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    FrameHolds _frameHolds;
    struct TransparentCommand {
        float order;
        uint32_t arrival;
        RenderCommand* command;
    };
    std::vector<TransparentCommand> _transparentCommands;

    uint32_t _lastMaterialID = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<QuadBatch> _quadBatches;
    // Per batch (by index) the screen area of each of its commands; the
    // inner lists keep their capacity between flushes.
    std::vector<std::vector<ScreenBounds>> _batchBounds;
    std::vector<StagedRun> _stagedRuns;
    std::vector<int> _batchFill;  // quads copied per batch while ordering
    // Some quads joined a batch other than the last: staging order is not
    // draw order.
    bool _batchesReordered = false;
    bool _joinsEarlierBatches = true;

    // Staged vertices, four per quad, and the same in draw order when
    // batches were joined out of order; grow to the largest flush seen and
    // keep that size.
    std::vector<V3F_C4B_T2F> _quadVerts;
    std::vector<V3F_C4B_T2F> _orderedVerts;
    GLuint _quadVAO = 0;
    GLuint _quadbuffersVBO[2] = {0, 0};
    int _numberQuads = 0;  // quads staged
    // The quad the VAO's attribute pointers start at (-1: unknown).
    int _vaoPointerBase = -1;

    bool _glViewAssigned = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;
    // True while the quad VAO was made (the GL configuration allowed it).
    bool _usesVAO = false;

    RefPtr<GroupCommandManager> _groupCommandManager;

    bool _drawsOnlyChanges = false;
    bool _clearPending = false;  // the frame's clear waits for its first render
    int64_t _colourClearsSkipped = 0;
    bool _frameDrawn = false;    // a render of this frame had commands
    // The last frame drawn as quads; this frame's quads are compared where
    // they are staged and copied in once.
    FrameRecord _lastFrame;
    std::vector<QuadDrawState> _frameStates;
    std::vector<uint32_t> _frameStateOfQuad;
    std::vector<PixelRect> _damage;
    std::vector<PixelRect> _quadBounds;  // per staged quad in draw order
    // The area fill's program and its one quad (made on first use).
    RefPtr<GLProgram> _areaFillProgram;
    GLuint _areaFillVBO = 0;
    std::vector<V3F_C4B_T2F> _areaFillVerts;
};

}  // namespace ge
