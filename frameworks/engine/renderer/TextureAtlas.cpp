/*
 * Keeps an array of textured quads in memory and draws runs of them with one texture as indexed
 * triangles. Edits work on the array, and a dirty flag tells the next draw to refresh the vertex
 * buffer. The GL buffers are made at the first draw, so an atlas can be filled and resized before
 * that. A draw runs beginDraw, then drawRun for each run, then endDraw. Vertices come from one of
 * three sources: client memory, a vertex array object with a mapped buffer, or plain buffers
 * pointed at anew for each draw.
 */
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform-linux/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadIndices.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge {

namespace {
constexpr size_t QUAD_BYTES = sizeof(V3F_C4B_T2F_Quad);
// Two triangles of three two-byte indices make 12 bytes a quad, so the indices of quad 5 start at
// byte 60.
constexpr size_t QUAD_INDEX_BYTES = 6 * sizeof(GLushort);

// The quads from `firstQuad` on are vertices 0, 1, 2 ... of the next draw;
// `array` is the client array drawn from, or null for the bound buffer.
void pointAttributesAtQuads(ssize_t firstQuad = 0, const V3F_C4B_T2F_Quad* array = nullptr) {
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    // Done in integers because GL reads the pointer argument as a byte offset when an array buffer
    // is bound and as an address when none is. With a null array the base is just the offset of
    // the first quad.
    const auto base = reinterpret_cast<uintptr_t>(array) + static_cast<uintptr_t>(firstQuad) * QUAD_BYTES;
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalizes the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords)));
}
}  // namespace

TextureAtlas* TextureAtlas::create(const std::string& file, ssize_t capacity) {
    return createWith<TextureAtlas>(&TextureAtlas::initWithFile, file, capacity);
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createWith<TextureAtlas>(&TextureAtlas::initWithTexture, texture, capacity);
}

TextureAtlas::~TextureAtlas() {
    std::free(_quads);
    if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
    if (_VAOname) {
        if (glExtensions().deleteVertexArraysOES) glExtensions().deleteVertexArraysOES(1, &_VAOname);
        // Leaves no deleted array object as the current one.
        GL::bindVAO(0);
    }
}

bool TextureAtlas::initWithFile(const std::string& file, ssize_t capacity) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    if (!texture) {
        log("ge: TextureAtlas: could not open file: %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // A refused capacity returns before any member changes.
    if (capacity < 0 || capacity > _maxCapacity) {
        log("ge: TextureAtlas: capacity %zd outside 0 ... %zd", capacity, _maxCapacity);
        return false;
    }
    _capacity = capacity;
    _totalQuads = 0;
    _texture = texture;

    // The extra slot keeps the request non-empty for a capacity of 0, where calloc may return null
    // and look like a failure. Zeroed memory makes the unused quads empty.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(_capacity) + 1, QUAD_BYTES));
    if (!_quads) {
        _texture = nullptr;
        return false;
    }
    _dirty = true;
    return true;
}

std::string TextureAtlas::getDescription() const {
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

void TextureAtlas::setTexture(Texture2D* texture) {
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    // The caller may write through the pointer, so the array counts as changed. The flag is set
    // only at this call: after a draw has cleared it, ask for the pointer again before writing
    // more. resizeCapacity can move the array and make an older pointer invalid.
    _dirty = true;
    return _quads;
}

// Sixteen-bit indices tell apart 65536 vertices, or 16384 quads of four, so the index buffer stops
// growing at a fixed number of quads. drawRun reaches the quads beyond by moving the vertex
// pointers.
ssize_t TextureAtlas::indexedQuads() const { return std::min(_capacity, MAX_CAPACITY); }

bool TextureAtlas::setMaxCapacity(ssize_t maxCapacity) {
    // The limit can't fall below the present capacity: with 100 quads allocated, 50 is refused and
    // 100 accepted. Nothing is reallocated here; the limit only bounds later inits and resizes.
    if (maxCapacity < _capacity || maxCapacity > MAX_RAISED_CAPACITY) {
        log("ge: TextureAtlas: limit %zd outside %zd ... %zd", maxCapacity, _capacity, MAX_RAISED_CAPACITY);
        return false;
    }
    _maxCapacity = maxCapacity;
    return true;
}

// Fills whichever element buffer is bound, so the caller binds it first. The pattern depends on
// the capacity alone, hence it is uploaded at setup and after a resize, not when quads change.
void TextureAtlas::uploadIndices() {
    std::vector<GLushort> indices(static_cast<size_t>(indexedQuads()) * 6);
    writeQuadIndices(indices.data(), static_cast<size_t>(indexedQuads()));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
}

void TextureAtlas::mapBuffers() {
    // The element buffer binding belongs to the bound array object, so none may be bound here or
    // its index buffer would be replaced.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sized for the whole capacity, since the glBufferSubData in beginDraw can't enlarge the
    // store. After a resize the buffer names stay the same, so an array object that refers to them
    // remains valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    uploadIndices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool TextureAtlas::setupVBOandVAO() {
    const GLExtensionFunctions& procs = glExtensions();
    // Mapping is required along with array objects because beginDraw refreshes the vertices of
    // that route through a mapped buffer.
    _usesVAO = renderenv::supportsShareableVAO() && procs.genVertexArraysOES && procs.bindVertexArrayOES &&
               procs.mapBufferOES && procs.unmapBufferOES;
    glGenBuffers(2, _buffersVBO);
    if (!_buffersVBO[0] || !_buffersVBO[1]) {
        log("ge: TextureAtlas: no GL buffers");
        if (_buffersVBO[0] || _buffersVBO[1]) glDeleteBuffers(2, _buffersVBO);
        // Zero names make the next draw try the setup again.
        _buffersVBO[0] = _buffersVBO[1] = 0;
        return false;
    }
    _dirty = true;
    if (_fromClient) {
        // Client-memory drawing needs only the index buffer; the vertices are read from the array
        // at each draw.
        _usesVAO = false;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        uploadIndices();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return true;
    }
    if (!_usesVAO) {
        mapBuffers();
        return true;
    }
    procs.genVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // The pointers and the enabled attributes are recorded in the bound array object, so later
    // draws only have to bind it.
    pointAttributesAtQuads();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    uploadIndices();
    // Must come before the element buffer is unbound, or the array object would record the
    // unbinding and lose its indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool TextureAtlas::inRange(ssize_t index, ssize_t amount, ssize_t limit, const char* operation) const {
    // Subtracting instead of adding keeps huge values from overflowing, and index <= limit is
    // tested first so the difference isn't negative. With a limit of 10, index 8 and amount 5 fail
    // because 5 > 2. Index 10 passes with amount 0, which lets insertQuad append.
    if (index >= 0 && amount >= 0 && index <= limit && amount <= limit - index) return true;
    log("ge: TextureAtlas::%s: index %zd, amount %zd outside the %zd quads", operation, index, amount, limit);
    return false;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (!quad || !inRange(index, 1, _capacity, "updateQuad")) return;
    // Writing past the end extends the count: with 3 quads, index 6 makes it 7, and slots 3 to 5
    // are drawn with whatever they hold.
    if (index + 1 > _totalQuads) _totalQuads = index + 1;
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (!quad || _totalQuads >= _capacity || !inRange(index, 0, _totalQuads, "insertQuad")) {
        if (quad && _totalQuads >= _capacity) log("ge: TextureAtlas::insertQuad: the atlas is full");
        return;
    }
    ++_totalQuads;
    // With 5 quads and index 2 the count is now 6 and remaining is 3: quads 2 to 4 shift to 3 to
    // 5. Appending leaves nothing to shift.
    const ssize_t remaining = (_totalQuads - 1) - index;
    if (remaining > 0) std::memmove(&_quads[index + 1], &_quads[index], QUAD_BYTES * remaining);
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuadFromIndex(ssize_t oldIndex, ssize_t newIndex) {
    if (oldIndex == newIndex) return;
    if (!inRange(oldIndex, 1, _totalQuads, "insertQuadFromIndex") ||
        !inRange(newIndex, 1, _totalQuads, "insertQuadFromIndex")) {
        return;
    }
    moveQuadsFromIndex(oldIndex, 1, newIndex);
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (!inRange(index, 1, _totalQuads, "removeQuadAtIndex")) return;
    const ssize_t remaining = (_totalQuads - 1) - index;
    if (remaining) std::memmove(&_quads[index], &_quads[index + 1], QUAD_BYTES * remaining);
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    if (!inRange(index, amount, _totalQuads, "removeQuadsAtIndex")) return;
    // Of 10 quads, removing 3 at index 2 leaves 5 behind the gap, and these move down from index 5
    // to index 2.
    const ssize_t remaining = _totalQuads - (index + amount);
    _totalQuads -= amount;
    if (remaining) std::memmove(&_quads[index], &_quads[index + amount], QUAD_BYTES * remaining);
    _dirty = true;
}

// Counts quads already written into the array, for example through getQuads. The refresh in
// beginDraw copies only the counted ones.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    if (!inRange(_totalQuads, amount, _capacity, "increaseTotalQuadsWith")) return;
    _totalQuads += amount;
}

// Moves a block within the counted quads and closes the gap it leaves; the count doesn't change.
// newIndex is where the block starts afterwards.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
    if (oldIndex == newIndex) return;
    if (!inRange(oldIndex, amount, _totalQuads, "moveQuadsFromIndex") ||
        !inRange(newIndex, amount, _totalQuads, "moveQuadsFromIndex")) {
        return;
    }
    // At least one quad is requested, so that an amount of 0 can't yield a null that reads as out
    // of memory.
    auto* block = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(QUAD_BYTES * (amount > 0 ? amount : 1)));
    if (!block) return;
    std::memcpy(block, &_quads[oldIndex], QUAD_BYTES * amount);
    if (newIndex < oldIndex) {
        // Moving 2 quads from 5 to 1 shifts quads 1 to 4 up to 3 to 6, then the block lands in 1
        // and 2.
        std::memmove(&_quads[newIndex + amount], &_quads[newIndex], QUAD_BYTES * (oldIndex - newIndex));
    } else {
        // Moving 2 quads from 1 to 5 shifts quads 3 to 6 down to 1 to 4, then the block lands in 5
        // and 6.
        std::memmove(&_quads[oldIndex], &_quads[oldIndex + amount], QUAD_BYTES * (newIndex - oldIndex));
    }
    std::memcpy(&_quads[newIndex], block, QUAD_BYTES * amount);
    std::free(block);
    _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
    // Takes the whole tail from index on. An index past the count gives a negative amount, which
    // inRange refuses.
    const ssize_t amount = _totalQuads - index;
    if (!inRange(index, amount, _totalQuads, "moveQuadsFromIndex") ||
        !inRange(newIndex, amount, _capacity, "moveQuadsFromIndex")) {
        return;
    }
    // The target may reach up to the capacity while the count stays: of 10 quads, moving index 4
    // to 7 fills slots 7 to 12. The ranges may overlap, hence memmove.
    std::memmove(&_quads[newIndex], &_quads[index], QUAD_BYTES * amount);
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
    if (!inRange(index, amount, _capacity, "fillWithEmptyQuadsFromIndex")) return;
    std::fill(_quads + index, _quads + index + amount, V3F_C4B_T2F_Quad{});
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (newCapacity == _capacity) return true;
    if (newCapacity < 0 || newCapacity > _maxCapacity) {
        log("ge: TextureAtlas: capacity %zd outside 0 ... %zd", newCapacity, _maxCapacity);
        return false;
    }
    const ssize_t oldCapacity = _capacity;
    // Shrinking drops the quads past the new end.
    if (_totalQuads > newCapacity) _totalQuads = newCapacity;
    _capacity = newCapacity;

    // One extra slot keeps the allocations non-empty for a capacity of 0.
    // A queued command may still read the old quads (a label changed after
    // its visit): then they move to a new block and the old one is freed
    // once the queue has been rendered.
    Renderer* renderer = Director::getInstance() ? Director::getInstance()->getRenderer() : nullptr;
    const bool queued = renderer && renderer->hasQueuedCommands();
    V3F_C4B_T2F_Quad* quads = nullptr;
    if (queued) {
        quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(QUAD_BYTES * (_capacity + 1)));
        if (quads) {
            // Copies only what both blocks hold: growing from 100 to 150 copies 101 slots, the old
            // extra one included.
            std::memcpy(quads, _quads, QUAD_BYTES * static_cast<size_t>(std::min(oldCapacity, _capacity) + 1));
        }
    } else {
        quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, QUAD_BYTES * (_capacity + 1)));
    }
    if (queued) renderer->freeAfterRender(_quads);
    if (!quads) {
        log("ge: TextureAtlas: not enough memory");
        // A failed realloc leaves the old block allocated, so it is freed here; in the queued case
        // the renderer already has it. The atlas ends up empty, and beginDraw refuses to draw
        // without an array.
        if (!queued) std::free(_quads);
        _quads = nullptr;
        _capacity = _totalQuads = 0;
        return false;
    }
    _quads = quads;
    if (_capacity > oldCapacity) {
        // realloc and malloc leave the added memory undefined, so the new slots are cleared.
        std::fill(_quads + oldCapacity, _quads + _capacity, V3F_C4B_T2F_Quad{});
    }
    // Without buffers there is nothing to resize: the first draw creates them at the current
    // capacity.
    if (_buffersVBO[0] && _fromClient) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        uploadIndices();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (_buffersVBO[0]) {
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads == 0) return;
    if (!inRange(start, numberOfQuads, _capacity, "drawNumberOfQuads") || !beginDraw()) return;
    // beginDraw leaves the vertex pointers at block 0, and this variable follows them from there.
    ssize_t pointedBlock = 0;
    drawRun(start, numberOfQuads, &pointedBlock);
    endDraw(pointedBlock);
}

void TextureAtlas::drawQuadRanges(const std::vector<QuadRange>& ranges) {
    bool begun = false;
    ssize_t pointedBlock = 0;
    for (const auto& [start, count] : ranges) {
        if (count == 0 || !inRange(start, count, _capacity, "drawQuadRanges")) continue;
        // The state is set up once, at the first range that can be drawn. If all are empty or out
        // of range, GL isn't touched and endDraw is skipped.
        if (!begun && !beginDraw()) return;
        begun = true;
        drawRun(start, count, &pointedBlock);
    }
    if (begun) endDraw(pointedBlock);
}

void TextureAtlas::setDrawnFromClientMemory(bool fromClient) {
    // setupVBOandVAO picks its buffers by this choice, so it is fixed once they exist.
    if (_buffersVBO[0]) {
        log("ge: TextureAtlas: the drawing source is set before the first draw");
        return;
    }
    _fromClient = fromClient;
}

bool TextureAtlas::beginDraw() {
    if (!_quads || (!_buffersVBO[0] && !setupVBOandVAO())) return false;
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    if (_fromClient) {
        GL::bindVAO(0);
        // With an array buffer bound, GL would take the address of the quads for an offset into
        // it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        pointAttributesAtQuads(0, _quads);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        // There is no vertex buffer to refresh; GL reads the array itself when drawing.
        _dirty = false;
        return true;
    }
    if (_usesVAO) {
        if (_dirty) {
            const GLExtensionFunctions& procs = glExtensions();
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Passing null gives the buffer fresh storage, so the driver needn't wait for earlier
            // draws that still read the old contents.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), nullptr, GL_DYNAMIC_DRAW);
            void* buffer = procs.mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (buffer) std::memcpy(buffer, _quads, QUAD_BYTES * _totalQuads);
            procs.unmapBufferOES(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(QUAD_BYTES * _totalQuads), _quads);
            _dirty = false;
        }
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // Uses the array buffer bound above: glVertexAttribPointer takes the binding at the time
        // of the call.
        pointAttributesAtQuads();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }
    return true;
}

// The indices reach MAX_CAPACITY quads: a run is drawn block by block, the
// vertex pointers moved to the start of each block past the first.
void TextureAtlas::drawRun(ssize_t start, ssize_t count, ssize_t* pointedBlock) {
    Renderer* renderer = renderenv::currentRenderer();
    while (count > 0) {
        // A run starting 10 quads before the end of block 0 with a count of 30 takes two draws: 10
        // quads there, then 20 from the start of block 1.
        const ssize_t block = start / MAX_CAPACITY;
        const ssize_t first = start - block * MAX_CAPACITY;
        const ssize_t drawn = std::min(count, MAX_CAPACITY - first);
        if (block != *pointedBlock) {
            if (_fromClient) {
                pointAttributesAtQuads(block * MAX_CAPACITY, _quads);
            } else {
                // In the array object route beginDraw doesn't leave the vertex buffer bound, so it
                // is bound again before the pointers move.
                glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
                pointAttributesAtQuads(block * MAX_CAPACITY);
            }
            *pointedBlock = block;
        }
        const auto indexOffset = reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * QUAD_INDEX_BYTES);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(drawn * 6), GL_UNSIGNED_SHORT, indexOffset);
        if (renderer) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(drawn * 6);
        }
        start += drawn;
        count -= drawn;
    }
}

void TextureAtlas::endDraw(ssize_t pointedBlock) {
    if (_usesVAO) {
        // The array object keeps the pointers: they go back to the first block.
        if (pointedBlock != 0) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            pointAttributesAtQuads();
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        GL::bindVAO(0);
    } else {
        // Unbound so that later code drawing from client memory doesn't have its pointers read as
        // buffer offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

}  // namespace ge
