/*
 * Stores a run of quads with its material and derives an id by which equal materials can be
 * recognized. It issues no draw call itself: useMaterial only prepares the GL state.
 */
#include "renderer/QuadCommand.h"

#include <xxhash.h>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace ge {

QuadCommand::QuadCommand() {
    _type = Type::QUAD_COMMAND;
}

QuadCommand::~QuadCommand() = default;

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                       const Mat4& mv) {
    _globalOrder = globalOrder;
    _quads = quads;
    _quadsCount = quadCount;
    _mv = mv;
    // Quads, matrix and order are not part of the id, so changing them alone costs no hash. Only
    // the state's address is compared; a change inside the same state goes unnoticed here.
    if (_textureID != textureID || _blendType.src != blendType.src ||
        _blendType.dst != blendType.dst || _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
                       const Mat4& mv) {
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, quads, quadCount, mv);
}

void QuadCommand::generateMaterialID() {
    // A program with its own uniform values cannot share a draw call.
    if (_glProgramState && _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
        return;
    }
    // The GL program name is hashed, not the state's address, so two states without own uniform
    // values that use one program get equal ids. Four 32-bit values leave no padding in the key.
    const GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    const uint32_t key[4] = {
        program ? static_cast<uint32_t>(program->getProgram()) : 0u,
        static_cast<uint32_t>(_textureID),
        _blendType.src,
        _blendType.dst,
    };
    _materialID = XXH32(key, sizeof(key), 0);
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
}


}  // namespace ge
