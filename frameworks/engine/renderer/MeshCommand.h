#pragma once
// A lit 3D mesh drawn from GPU buffers. Consecutive meshes of one material
// share their set-up (textures, buffers, render state) and draw one after
// another; the renderer decides when (see Renderer).
#include <GLES2/gl2.h>

#include <cstdint>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "core/math/Vec4.h"
#include "renderer/RenderCommand.h"

namespace ge {

class GLProgramState;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Nothing is retained; the buffers are GL names owned by the mesh.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, int64_t indexCount, const Mat4& mv);

    // Hash of what the mesh's draws share; equal ids are drawn as one batch.
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       const BlendFunc& blend);
    uint32_t getMaterialID() const { return _materialID; }

    void setCullFaceEnabled(bool enable) { _cullFaceEnabled = enable; }
    void setCullFace(GLenum cullFace) { _cullFace = cullFace; }
    void setDepthTestEnabled(bool enable) { _depthTestEnabled = enable; }
    void setDepthWriteEnabled(bool enable) { _depthWriteEnabled = enable; }
    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    // The bone matrices of a skinned mesh, three Vec4 rows per bone.
    void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }
    // Lights whose flag shares no bit with the mask do not light the mesh.
    void setLightMask(unsigned int lightmask) { _lightMask = lightmask; }

    // Called by the renderer only.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    void execute();

protected:
    void buildVAO();
    void releaseVAO();
    void applyRenderState();
    void restoreRenderState();
    void setCommonUniforms();
    void setLightUniforms();
    void countDraw() const;

    GLuint _textureID = 0;
    RefPtr<GLProgramState> _glProgramState;  // held until the next init
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int64_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
    unsigned int _lightMask = ~0u;
};

}  // namespace ge
