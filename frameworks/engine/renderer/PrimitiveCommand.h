#pragma once
// Draws a Primitive (GPU-resident geometry) with a program state, texture
// and blend function.
#include <GLES2/gl2.h>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "renderer/RenderCommand.h"

namespace ge {

class GLProgramState;
class Primitive;

class PrimitiveCommand : public RenderCommand {
public:
    PrimitiveCommand();
    ~PrimitiveCommand() override;

    // Nothing is retained: the owner keeps the program state and primitive
    // alive until the frame is rendered.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, Primitive* primitive, const Mat4& mv);

    void execute() const;

    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    BlendFunc getBlendType() const { return _blendType; }
    Primitive* getPrimitive() const { return _primitive.get(); }
    const Mat4& getModelView() const { return _mv; }

protected:
    uint32_t _materialID = 0;  // not used
    GLuint _textureID = 0;
    // Held until the next init: what the render reads.
    RefPtr<GLProgramState> _glProgramState;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    RefPtr<Primitive> _primitive;
    Mat4 _mv;
};

}  // namespace ge
