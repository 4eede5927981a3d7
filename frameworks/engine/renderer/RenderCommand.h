#pragma once
// The record a drawable node fills during the visit and hands to the
// renderer. Nodes own their commands; the renderer keeps pointers to them,
// and holds their owners, until the queue has been rendered or cleaned.
#include <cstdint>

#include "core/math/Mat4.h"

namespace ge {

class RenderCommand {
public:
    enum class Type : uint32_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
    };

    // Node flag: the node is drawn as 3D, so its depth in the visiting
    // camera's view is recorded.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand();

    // Stores the global order; with FLAGS_RENDER_AS_3D and a visiting camera
    // also the depth of the transform in that camera's view.
    void init(float globalZOrder, const Mat4& transform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

    // Set by the node after each init (which clears it): drawn with the GL
    // state the frame starts with, the command overwrites every pixel of the
    // viewport whatever was there (no blending, no discard). A frame whose
    // first command says so is not cleared to a colour first.
    void setCoversViewport(bool covers) { _coversViewport = covers; }
    bool coversViewport() const { return _coversViewport; }

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = false;
    bool _is3D = false;
    float _depth = 0.0f;
    bool _coversViewport = false;
};

}  // namespace ge
