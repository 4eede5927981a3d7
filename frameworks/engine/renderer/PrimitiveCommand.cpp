/*
 * Sets texture, blend function and program state, then lets the Primitive draw itself and reports
 * the draw to the current renderer, if there is one. init must run before execute and replaces
 * what the previous init stored.
 */
#include "renderer/PrimitiveCommand.h"

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Primitive.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"

namespace ge {

PrimitiveCommand::PrimitiveCommand() {
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv) {
    _globalOrder = globalOrder;
    _coversViewport = false;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
    // Checked only after the material is set, so a command without a primitive still changes the
    // GL state.
    if (!_primitive) {
        return;
    }
    _primitive->draw();
    if (Renderer* renderer = renderenv::currentRenderer()) {
        renderer->addDrawnBatches(1);
        // For indexed geometry this adds the index count, not the number of distinct vertices.
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

}  // namespace ge
