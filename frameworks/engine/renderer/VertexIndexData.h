#pragma once
// A set of vertex streams, each one attribute read from a vertex buffer.
#include <GLES2/gl2.h>

#include <map>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class VertexBuffer;

struct VertexStreamAttribute {
    bool _normalize = false;
    int _offset = 0;    // bytes from the start of a vertex
    int _semantic = 0;  // vertex attribute location, 0 .. 15
    int _type = 0;      // GL component type, e.g. GL_FLOAT
    int _size = 0;      // component count

    VertexStreamAttribute() = default;
    VertexStreamAttribute(int offset, int semantic, int type, int size, bool normalize = false)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size) {}
};

class VertexData : public Ref {
public:
    static VertexData* create();

    // Stores the stream under the attribute's semantic, replacing (and
    // releasing) the one there. False for a null buffer or a semantic
    // outside 0 .. 15.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    int getStreamCount() const { return static_cast<int>(_streams.size()); }

    // Enables exactly the attributes of the streams and points each at its
    // buffer.
    void use();

    VertexData();
    ~VertexData() override;

protected:
    struct BufferAttribute {
        RefPtr<VertexBuffer> buffer;
        VertexStreamAttribute stream;
    };
    std::map<int, BufferAttribute> _streams;
};

}  // namespace ge
