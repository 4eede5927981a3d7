#pragma once
// An array of textured quads of one texture, with the matching index array
// and GL buffers, so that any run of them draws with one glDrawElements call.
// Batch nodes, atlas nodes and particle batches own one and edit it by index.
// The GL buffers are made at the first draw: many atlases (a label's letters,
// drawn through the renderer's own buffer) only hold quads and never draw.
// The indices live only in their GL buffer.
//
// Indices are 16-bit and address MAX_CAPACITY quads, which is also the most
// an atlas holds unless its owner raises the limit (setMaxCapacity): quads
// past the first MAX_CAPACITY are then drawn by moving the vertex pointers
// to the start of their block. Indexes and counts outside the atlas are
// refused with a log line.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "renderer/Types.h"

namespace ge {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // Four vertices per quad addressed by u16 indices.
    static constexpr ssize_t MAX_CAPACITY = 65536 / 4;
    // The highest limit setMaxCapacity takes (96 MiB of quads).
    static constexpr ssize_t MAX_RAISED_CAPACITY = ssize_t(1) << 20;

    // A run of quads: first index and count.
    using QuadRange = std::pair<ssize_t, ssize_t>;

    static TextureAtlas* create(const std::string& file, ssize_t capacity);
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    bool initWithFile(const std::string& file, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    std::string getDescription() const;

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    // The most quads the atlas may grow to (MAX_CAPACITY unless raised).
    ssize_t getMaxCapacity() const { return _maxCapacity; }
    // Raises (or lowers, not below the capacity) the limit; false, with a
    // log line, outside capacity ... MAX_RAISED_CAPACITY.
    bool setMaxCapacity(ssize_t maxCapacity);
    Texture2D* getTexture() const { return _texture.get(); }
    void setTexture(Texture2D* texture);
    // Marks the atlas dirty: callers write into the array.
    V3F_C4B_T2F_Quad* getQuads();
    void setQuads(V3F_C4B_T2F_Quad* quads) = delete;
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    void insertQuadFromIndex(ssize_t fromIndex, ssize_t newIndex);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    void increaseTotalQuadsWith(ssize_t amount);
    // Moves `amount` quads from oldIndex so that they start at newIndex.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves the quads from index to the end so that they start at newIndex.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    // False (and an empty atlas) when memory runs out or the capacity is
    // above the limit (then the atlas is left as it was).
    bool resizeCapacity(ssize_t newCapacity);

    // For a large atlas drawn a part at a time (a tile map layer): the
    // vertices are read from the atlas's own array at each draw, so GL keeps
    // no second copy of the whole array and an edit uploads nothing; only the
    // drawn quads travel. Set before the first draw.
    void setDrawnFromClientMemory(bool fromClient);
    bool isDrawnFromClientMemory() const { return _fromClient; }

    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);
    // Draws the runs in the given order (ascending, not overlapping, for
    // the atlas's own drawing order); runs outside the atlas are refused.
    void drawQuadRanges(const std::vector<QuadRange>& ranges);

private:
    // Makes the buffers and uploads the quads and indices; false when GL
    // gave no buffer.
    bool setupVBOandVAO();
    // Fills the bound element buffer with the indices of indexedQuads().
    void uploadIndices();
    void mapBuffers();
    // Quads the index array addresses: the capacity up to MAX_CAPACITY.
    ssize_t indexedQuads() const;
    // Uploads the quads when dirty and binds what a draw needs; false when
    // there is nothing to draw from.
    bool beginDraw();
    void drawRun(ssize_t start, ssize_t count, ssize_t* pointedBlock);
    void endDraw(ssize_t pointedBlock);
    bool inRange(ssize_t index, ssize_t amount, ssize_t limit, const char* operation) const;

    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    ssize_t _maxCapacity = MAX_CAPACITY;
    RefPtr<Texture2D> _texture;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    bool _usesVAO = false;
    bool _fromClient = false;
};

}  // namespace ge
