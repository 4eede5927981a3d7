/*
 * Maps attribute locations to vertex buffers and layouts, and turns the map into GL attribute
 * state for a draw. setStream checks each layout once, so use can pass the values on unchecked.
 * Each entry's RefPtr holds the buffer between the two calls.
 */
#include "renderer/VertexIndexData.h"

#include <cstdint>

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexIndexBuffer.h"

namespace ge {

namespace {
constexpr int kMaxSemantic = 15;
}

VertexData* VertexData::create() { return createWith<VertexData>(); }

VertexData::VertexData() = default;

VertexData::~VertexData() = default;

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    // A layout GL refuses would leave the array enabled on no data at the draw.
    if (!buffer || stream._semantic < 0 || stream._semantic > kMaxSemantic || stream._offset < 0 ||
        !vertexAttribPointerFits(stream._size, static_cast<GLenum>(stream._type), buffer->getSizePerVertex())) {
        return false;
    }
    _streams[stream._semantic] = BufferAttribute{buffer, stream};
    return true;
}

void VertexData::use() {
    uint32_t flags = 0;
    for (const auto& [semantic, entry] : _streams) {
        // Streams at locations 0 and 2 give flags 1 | 4 = 5; setStream's range check keeps the
        // shift within 15.
        flags |= 1u << semantic;
    }
    GL::enableVertexAttribs(flags);
    for (const auto& [semantic, entry] : _streams) {
        const VertexStreamAttribute& attribute = entry.stream;
        // glVertexAttribPointer records the buffer bound at that moment and takes its last
        // argument as a byte offset into it, so each bind must precede its pointer call. The last
        // buffer stays bound.
        glBindBuffer(GL_ARRAY_BUFFER, entry.buffer->getVBO());
        glVertexAttribPointer(static_cast<GLuint>(semantic), attribute._size,
                              static_cast<GLenum>(attribute._type),
                              attribute._normalize ? GL_TRUE : GL_FALSE,
                              entry.buffer->getSizePerVertex(),
                              reinterpret_cast<GLvoid*>(static_cast<intptr_t>(attribute._offset)));
    }
}

}  // namespace ge
