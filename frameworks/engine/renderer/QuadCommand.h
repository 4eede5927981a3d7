#pragma once
// A run of quads drawn with one texture, blend function and program state.
// Consecutive quad commands with equal material ids share one draw call.
#include <cstdint>

#include <GLES2/gl2.h>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "renderer/RenderCommand.h"
#include "renderer/Types.h"

namespace ge {

class GLProgramState;
class Texture2D;

class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    // The quads stay owned by the caller and must live until the frame is
    // rendered. The material id is rehashed only when the texture, blend or
    // program state changed since the last init.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
              const Mat4& mv);
    // The same with the texture's GL name (0 for no texture).
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, int64_t quadCount,
              const Mat4& mv);

    void generateMaterialID();
    // Binds the texture, sets the blend function and applies the program
    // state with this command's model-view.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    BlendFunc getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    int64_t getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mv; }

protected:
    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    // Held: a node may switch its program state between its visit and the render.
    RefPtr<GLProgramState> _glProgramState;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    V3F_C4B_T2F_Quad* _quads = nullptr;
    int64_t _quadsCount = 0;
    Mat4 _mv;
};

}  // namespace ge
